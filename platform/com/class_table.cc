// The in-process class table behind CoCreateInstance and CoGetClassObject.

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "platform/backend/window_backend.h"
#include "platform/com.h"
#include "platform/com/apartment.h"
#include "platform/modules.h"
#include "platform/web_browser.h"

namespace {

class ClassTable {
 public:
  static ClassTable& Get() {
    // Built on first use: registrars of other units run during library load
    // in no particular order.
    static ClassTable* table = new ClassTable();
    return *table;
  }

  void Register(REFCLSID clsid, PlatformCreateInstanceFunction create) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_[clsid] = create;
  }

  bool Unregister(REFCLSID clsid) {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.erase(clsid) > 0;
  }

  PlatformCreateInstanceFunction Find(REFCLSID clsid) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(clsid);
    return it == entries_.end() ? nullptr : it->second;
  }

 private:
  std::mutex mutex_;
  std::map<CLSID, PlatformCreateInstanceFunction> entries_;
};

// The class object handed out by CoGetClassObject for a registered class.
class ClassFactory final : public IClassFactory {
 public:
  explicit ClassFactory(PlatformCreateInstanceFunction create)
      : create_(create) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object)
      return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = --references_;
    if (left == 0)
      delete this;
    return left;
  }
  STDMETHODIMP CreateInstance(IUnknown* outer,
                              REFIID riid,
                              void** object) override {
    if (!object)
      return E_POINTER;
    *object = nullptr;
    // An aggregated object can only hand its non-delegating unknown out.
    if (outer && riid != IID_IUnknown)
      return CLASS_E_NOAGGREGATION;
    return create_(outer, riid, object);
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  PlatformCreateInstanceFunction create_;
  std::atomic<ULONG> references_{1};
};

bool InProcess(DWORD context) {
  return (context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)) != 0;
}

// Classes served by a module of their own, loaded at their first creation
// so that a process that never creates one never maps the module (and what
// it links). A module that needs a display is not loaded without one.
struct ModuleClass {
  const CLSID* clsid;
  const wchar_t* module;
  bool needs_display;
};

const ModuleClass kModuleClasses[] = {
    {&CLSID_WebBrowser, L"webbrowser.dll", true},
};

// The class object of a module-served class; null when there is none. The
// module stays loaded: toolkits it brings cannot be unloaded.
IClassFactory* ModuleClassObject(REFCLSID clsid) {
  static std::mutex mutex;
  static LPFNGETCLASSOBJECT
      loaded[sizeof(kModuleClasses) / sizeof(kModuleClasses[0])] = {};
  for (size_t i = 0; i < sizeof(kModuleClasses) / sizeof(kModuleClasses[0]);
       ++i) {
    const ModuleClass& entry = kModuleClasses[i];
    if (*entry.clsid != clsid)
      continue;
    if (entry.needs_display &&
        std::string(platform::backend::CurrentWindowBackend().name()) !=
            "x11") {
      return nullptr;
    }
    LPFNGETCLASSOBJECT get_class_object = nullptr;
    {
      std::lock_guard<std::mutex> hold(mutex);
      if (!loaded[i]) {
        if (HMODULE module = LoadLibraryW(entry.module)) {
          loaded[i] =
              reinterpret_cast<LPFNGETCLASSOBJECT>(reinterpret_cast<void*>(
                  GetProcAddress(module, "DllGetClassObject")));
          if (!loaded[i])
            FreeLibrary(module);
        }
      }
      get_class_object = loaded[i];
    }
    IClassFactory* factory = nullptr;
    if (!get_class_object ||
        FAILED(get_class_object(clsid, IID_IClassFactory,
                                reinterpret_cast<void**>(&factory)))) {
      return nullptr;
    }
    return factory;
  }
  return nullptr;
}

}  // namespace

extern "C" {

HRESULT PlatformRegisterClass(REFCLSID clsid,
                              PlatformCreateInstanceFunction create) {
  if (!create)
    return E_POINTER;
  ClassTable::Get().Register(clsid, create);
  return S_OK;
}

HRESULT PlatformUnregisterClass(REFCLSID clsid) {
  return ClassTable::Get().Unregister(clsid) ? S_OK : REGDB_E_CLASSNOTREG;
}

HRESULT WINAPI CoGetClassObject(REFCLSID rclsid,
                                DWORD dwClsContext,
                                LPVOID pvReserved,
                                REFIID riid,
                                LPVOID* ppv) {
  if (!ppv)
    return E_INVALIDARG;
  *ppv = nullptr;
  if (!platform::com::IsComUsableOnThisThread())
    return CO_E_NOTINITIALIZED;
  PlatformCreateInstanceFunction create = ClassTable::Get().Find(rclsid);
  if (!create && InProcess(dwClsContext)) {
    if (IClassFactory* module_factory = ModuleClassObject(rclsid)) {
      HRESULT hr = module_factory->QueryInterface(riid, ppv);
      module_factory->Release();
      return hr;
    }
  }
  if (!create || !InProcess(dwClsContext))
    return REGDB_E_CLASSNOTREG;
  ClassFactory* factory = new ClassFactory(create);
  HRESULT hr = factory->QueryInterface(riid, ppv);
  factory->Release();
  return hr;
}

HRESULT WINAPI CoCreateInstance(REFCLSID rclsid,
                                LPUNKNOWN pUnkOuter,
                                DWORD dwClsContext,
                                REFIID riid,
                                LPVOID* ppv) {
  if (!ppv)
    return E_POINTER;
  *ppv = nullptr;
  if (!platform::com::IsComUsableOnThisThread())
    return CO_E_NOTINITIALIZED;
  PlatformCreateInstanceFunction create = ClassTable::Get().Find(rclsid);
  if (!create && InProcess(dwClsContext)) {
    if (IClassFactory* module_factory = ModuleClassObject(rclsid)) {
      HRESULT hr = module_factory->CreateInstance(pUnkOuter, riid, ppv);
      module_factory->Release();
      if (FAILED(hr))
        *ppv = nullptr;
      return hr;
    }
  }
  if (!create || !InProcess(dwClsContext))
    return REGDB_E_CLASSNOTREG;
  if (pUnkOuter && riid != IID_IUnknown)
    return CLASS_E_NOAGGREGATION;
  HRESULT hr = create(pUnkOuter, riid, ppv);
  if (FAILED(hr))
    *ppv = nullptr;
  return hr;
}

}  // extern "C"
