/*
 * Loads a module by path, has its class factory make an object, and ties the module's stay in
 * memory to that object. The AutoUnloadFilter is made first, because an object can only be
 * aggregated at its creation. CreateModuleObject then returns a module reference and the inner
 * object, and the wrapper takes over both. Until that hand-over, each failure path gives back what
 * it has acquired.
 */
#include "kestrel/engine/modules/filter_module_loader.h"

#include <vector>

#include "kestrel/engine/modules/auto_unload_filter.h"
#include "kestrel/foundation/global_player_config.h"
#include "platform/kernel.h"
#include "platform/modules.h"

const char kSetPlayerConfigDelegateExport[] = "QVSetPlayerConfigDelegate";

namespace {

std::wstring ModuleFileName(HMODULE module) {
  // Grown as needed: a cut path would name the wrong folder.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD length = GetModuleFileNameW(module, buffer.data(), size);
    if (length == 0)
      return std::wstring();
    // A length equal to the buffer size means the path was cut, so the buffer doubles, from 260 to
    // 520 characters and so on.
    if (length < size)
      return std::wstring(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::wstring GetCoreModuleDirectory() {
  // Neither this call nor the lookup by address adds a module reference, so there is nothing to
  // free.
  HMODULE module = GetModuleHandleW(L"kestrel");
  // The core's code linked into a program (the unit tests) has no module of
  // its own: take the module that holds this function.
  if (!module &&
      !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&GetCoreModuleDirectory),
                          &module)) {
    return std::wstring();
  }
  std::wstring path = ModuleFileName(module);
  // Either slash counts: C:/app/kestrel.dll gives C:/app.
  const size_t separator = path.find_last_of(L"/\\");
  return separator == std::wstring::npos ? std::wstring()
                                         : path.substr(0, separator);
}

HRESULT CreateModuleObject(const wchar_t* path,
                           REFCLSID clsid,
                           IUnknown* outer,
                           HMODULE* module,
                           IUnknown** out) {
  if (!path || !module || !out)
    return E_POINTER;
  *module = nullptr;
  *out = nullptr;

  HMODULE library = LoadLibraryW(path);
  if (!library)
    return E_FAIL;
  auto get_class_object = reinterpret_cast<LPFNGETCLASSOBJECT>(
      reinterpret_cast<void*>(GetProcAddress(library, "DllGetClassObject")));
  auto can_unload_now = reinterpret_cast<LPFNCANUNLOADNOW>(
      reinterpret_cast<void*>(GetProcAddress(library, "DllCanUnloadNow")));
  // DllCanUnloadNow is not called here, but without it UnloadModuleIfUnused would never free the
  // module.
  if (!get_class_object || !can_unload_now) {
    FreeLibrary(library);
    return E_FAIL;
  }

  IClassFactory* factory = nullptr;
  HRESULT hr = get_class_object(clsid, IID_IClassFactory,
                                reinterpret_cast<void**>(&factory));
  // A module may report success and still hand back nothing; that counts as a failure, here and
  // for the object below.
  if (SUCCEEDED(hr) && !factory)
    hr = E_UNEXPECTED;
  if (SUCCEEDED(hr)) {
    // COM allows an aggregated object to be asked for IID_IUnknown only; the result is its
    // non-delegating unknown, as Attach expects.
    hr = factory->CreateInstance(outer, IID_IUnknown,
                                 reinterpret_cast<void**>(out));
    if (SUCCEEDED(hr) && !*out)
      hr = E_UNEXPECTED;
  }

  // The module gets the settings even when it does not know the class.
  auto set_config = reinterpret_cast<QVSetPlayerConfigDelegateFunction>(
      reinterpret_cast<void*>(
          GetProcAddress(library, kSetPlayerConfigDelegateExport)));
  if (set_config)
    set_config(GlobalPlayerConfig::GetInstance());

  // The factory's code lives in the module, so it is released before any FreeLibrary; the same
  // goes for the object below.
  if (factory)
    factory->Release();
  if (FAILED(hr)) {
    if (*out) {
      (*out)->Release();
      *out = nullptr;
    }
    FreeLibrary(library);
    return hr;
  }
  *module = library;
  return hr;
}

HRESULT LoadFilterFromModule(const wchar_t* path,
                             REFCLSID clsid,
                             IBaseFilter** out) {
  if (!out)
    return E_POINTER;
  *out = nullptr;
  AutoUnloadFilter* wrapper = new AutoUnloadFilter;
  ComPtr<IUnknown> wrapper_unknown(wrapper->GetNonDelegatingUnknown());

  HMODULE module = nullptr;
  IUnknown* inner = nullptr;
  HRESULT hr =
      CreateModuleObject(path, clsid, wrapper->GetOwner(), &module, &inner);
  // Nothing is attached yet, so the wrapper goes away without posting an unload.
  if (FAILED(hr))
    return hr;
  // From here on the wrapper owns both: if the query below fails, its destructor drops the object
  // and posts the unload.
  wrapper->Attach(module, inner);
  return wrapper_unknown->QueryInterface(IID_IBaseFilter,
                                         reinterpret_cast<void**>(out));
}
