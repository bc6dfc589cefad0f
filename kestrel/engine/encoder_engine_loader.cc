/*
 * Creates an encoder engine straight from decoder.dll, without COM registration. The folder is the
 * one set for tests or else that of the binary holding this code. The DLL's class factory makes
 * the instance, and the caller's holders change only after each step has succeeded.
 */
#include "kestrel/engine/encoder_engine_loader.h"

#include <mutex>

namespace {

constexpr wchar_t kModuleName[] = L"decoder.dll";

std::mutex g_folder_lock;
std::wstring* g_folder_for_testing = nullptr;

std::wstring CoreLibraryFolder() {
  HMODULE self = nullptr;
  // Looks up the module that contains this function's address, whether a DLL or the program
  // itself. The reference count is unchanged, so the handle must not be freed.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&LoadEncoderEngine),
                          &self)) {
    return std::wstring();
  }
  wchar_t path[4096];
  const DWORD length = GetModuleFileNameW(self, path, 4096);
  // A result equal to the buffer size means the path was cut off, so it is rejected like a
  // failure.
  if (length == 0 || length >= 4096)
    return std::wstring();
  std::wstring folder(path, length);
  const size_t slash = folder.find_last_of(L"/\\");
  // "C:\app\core.dll" becomes "C:\app", without the slash.
  return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash);
}

std::wstring ModulePath() {
  std::wstring folder;
  {
    std::lock_guard<std::mutex> hold(g_folder_lock);
    if (g_folder_for_testing)
      folder = *g_folder_for_testing;
  }
  if (folder.empty())
    folder = CoreLibraryFolder();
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
  // The factory is needed for one instance only and is released whether or not that succeeded.
  factory->Release();
  if (FAILED(hr) || !created)
    return false;
  *engine = ComPtr<IAudioEncoderEngine>(created, false);
  // |engine| was replaced first, so an engine it held from the old module is released before Reset
  // frees that module.
  module->Reset(loaded.Release());
  return true;
}

void SetEncoderModuleFolderForTesting(const std::wstring& folder) {
  std::lock_guard<std::mutex> hold(g_folder_lock);
  delete g_folder_for_testing;
  g_folder_for_testing = folder.empty() ? nullptr : new std::wstring(folder);
}
