/*
 * Gets an engine object out of decoder.dll by calling its DllGetClassObject directly. ModulePath
 * picks the folder, a ScopedModule keeps the DLL loaded while the factory works, and module and
 * engine pass to the caller together at the end.
 */
#include "kestrel/engine/encoders/encoder_engine_loader.h"

#include "base/synchronization/lock.h"
#include "kestrel/engine/modules/filter_module_loader.h"

namespace {

constexpr wchar_t kModuleName[] = L"decoder.dll";

// Built on first use and never destroyed: no static constructor or
// destructor of the module touches the layer.
base::Lock& FolderLock() {
  static base::Lock* const lock = new base::Lock;
  return *lock;
}

std::wstring* g_folder_for_testing = nullptr;

std::wstring ModulePath() {
  std::wstring folder;
  {
    // The string is copied under the lock because the setter may delete it as soon as the lock is
    // free.
    base::AutoLock hold(FolderLock());
    if (g_folder_for_testing)
      folder = *g_folder_for_testing;
  }
  if (folder.empty())
    folder = GetCoreModuleDirectory();
  return folder + L"/" + kModuleName;
}

}  // namespace

void ScopedModule::Reset(HMODULE module) {
  if (module_ && module_ != module)
    FreeLibrary(module_);
  module_ = module;
}

HMODULE ScopedModule::Release() {
  HMODULE module = module_;
  module_ = nullptr;
  return module;
}

bool LoadEncoderEngine(REFCLSID clsid,
                       ScopedModule* module,
                       ComPtr<IAudioEncoderEngine>* engine) {
  // Frees the DLL on each early return below; only the Release at the end takes the handle out.
  ScopedModule loaded(LoadLibraryW(ModulePath().c_str()));
  if (!loaded.get())
    return false;
  auto get_class_object =
      reinterpret_cast<LPFNGETCLASSOBJECT>(reinterpret_cast<void*>(
          GetProcAddress(loaded.get(), "DllGetClassObject")));
  if (!get_class_object)
    return false;
  IClassFactory* factory = nullptr;
  if (FAILED(get_class_object(clsid, IID_IClassFactory,
                              reinterpret_cast<void**>(&factory))) ||
      !factory) {
    return false;
  }
  IAudioEncoderEngine* created = nullptr;
  const HRESULT hr = factory->CreateInstance(
      nullptr, IID_IAudioEncoderEngine, reinterpret_cast<void**>(&created));
  // Must come before |loaded| can free the DLL, since the factory's code lives in it.
  factory->Release();
  if (FAILED(hr) || !created)
    return false;
  *engine = ComPtr<IAudioEncoderEngine>(created, false);
  // Done after |engine| is assigned, so that a previous engine is gone before the module it came
  // from is unloaded.
  module->Reset(loaded.Release());
  return true;
}

void SetEncoderModuleFolderForTesting(const std::wstring& folder) {
  base::AutoLock hold(FolderLock());
  delete g_folder_for_testing;
  // Empty is stored as null, which makes ModulePath fall back to the core directory.
  g_folder_for_testing = folder.empty() ? nullptr : new std::wstring(folder);
}
