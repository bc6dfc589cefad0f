// The in-process class table behind CoCreateInstance and CoGetClassObject.

#include <pthread.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/window_backend.h"
#include "platform/class_prepare.h"
#include "platform/com.h"
#include "platform/com/apartment.h"
#include "platform/modules.h"
#include "platform/start_trace.h"
#include "platform/user.h"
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
const size_t kModuleClassCount =
    sizeof(kModuleClasses) / sizeof(kModuleClasses[0]);

// The export a module may have to prepare itself away from the thread that
// will create its objects.
typedef HRESULT (*PrepareFunction)();

// Holds of the preparations (PlatformHoldClassPreparations) not yet ended.
std::atomic<int> g_preparation_holds{0};

// One module-served class's load: done at once on the creating thread, or
// beforehand on a thread of its own (PlatformPrepareClass). The module
// stays loaded: toolkits it brings cannot be unloaded.
class ModuleLoad {
 public:
  explicit ModuleLoad(const ModuleClass& entry) : entry_(entry) {}
  // The process's end waits for a preparation under way: it runs code of
  // libraries the end is taking apart.
  ~ModuleLoad() { JoinPreparation(); }

  bool Usable() const {
    return !entry_.needs_display ||
           std::string(platform::backend::CurrentWindowBackend().name()) ==
               "x11";
  }

  // True when the preparation started, is under way or waits for the
  // holds to end: |message| goes to |hwnd| when it ends.
  bool Prepare(HWND hwnd, UINT message) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (loaded_)
      return false;
    waiters_.push_back({hwnd, message});
    if (!preparing_) {
      preparing_ = true;
      requester_ = GetCurrentThreadId();
      // Read under the lock after the count changes, so a hold's end either
      // is seen here or finds the preparation deferred.
      if (g_preparation_holds.load() > 0)
        deferred_ = true;
      else
        StartPreparation();
    }
    return true;
  }

  // The holds ended: a preparation asked for meanwhile starts.
  void StartDeferred() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!deferred_)
      return;
    deferred_ = false;
    StartPreparation();
  }

  // Loads the module on this thread unless done or under way (then waits).
  LPFNGETCLASSOBJECT ClassObjectFunction() {
    JoinPreparation();
    std::vector<Waiter> waiters;
    LPFNGETCLASSOBJECT get_class_object;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (!loaded_) {
        get_class_object_ = Load(nullptr);
        loaded_ = true;
        // A preparation held back is not needed any more: its askers may
        // create now.
        if (deferred_) {
          deferred_ = false;
          waiters.swap(waiters_);
        }
      }
      get_class_object = get_class_object_;
    }
    Notify(waiters);
    return get_class_object;
  }

 private:
  struct Waiter {
    HWND hwnd;
    UINT message;
  };

  // With |mutex_| held.
  void StartPreparation() {
    preparation_ = std::thread([this] { RunPreparation(); });
  }

  static void Notify(const std::vector<Waiter>& waiters) {
    for (const Waiter& waiter : waiters)
      PostMessageW(waiter.hwnd, waiter.message, 0, 0);
  }

  LPFNGETCLASSOBJECT Load(PrepareFunction* prepare) {
    PlatformMarkStartStage("class_module_loading");
    HMODULE module = LoadLibraryW(entry_.module);
    PlatformMarkStartStage("class_module_loaded");
    if (!module)
      return nullptr;
    auto get_class_object = reinterpret_cast<LPFNGETCLASSOBJECT>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    if (!get_class_object) {
      FreeLibrary(module);
      return nullptr;
    }
    if (prepare) {
      *prepare = reinterpret_cast<PrepareFunction>(
          reinterpret_cast<void*>(GetProcAddress(module, "DllPrepare")));
    }
    return get_class_object;
  }

  void RunPreparation() {
    pthread_setname_np(pthread_self(), "ModulePrepare");
    PrepareFunction prepare = nullptr;
    LPFNGETCLASSOBJECT get_class_object = Load(&prepare);
    if (get_class_object && prepare)
      prepare();
    std::vector<Waiter> waiters;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      get_class_object_ = get_class_object;
      loaded_ = true;
      waiters.swap(waiters_);
    }
    Notify(waiters);
  }

 public:
  // The thread that started the preparation; 0 before.
  DWORD requester() {
    std::lock_guard<std::mutex> hold(mutex_);
    return requester_;
  }

  // Waits for a preparation under way.
  void JoinPreparation() {
    std::thread preparation;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      preparation.swap(preparation_);
    }
    if (preparation.joinable())
      preparation.join();
  }

 private:
  const ModuleClass& entry_;
  std::mutex mutex_;
  bool loaded_ = false;
  bool preparing_ = false;
  // Asked for while held: starts when the holds end.
  bool deferred_ = false;
  DWORD requester_ = 0;
  LPFNGETCLASSOBJECT get_class_object_ = nullptr;
  std::vector<Waiter> waiters_;
  std::thread preparation_;
};

// Every module-served class's load, destroyed at the process's end after
// waiting for their preparations.
std::vector<std::unique_ptr<ModuleLoad>>& ModuleLoads() {
  struct All {
    All() {
      for (const ModuleClass& entry : kModuleClasses)
        loads.push_back(std::make_unique<ModuleLoad>(entry));
    }
    std::vector<std::unique_ptr<ModuleLoad>> loads;
  };
  static All all;
  return all.loads;
}

// The load of |clsid|'s module; null when no module serves it.
ModuleLoad* ModuleLoadOf(REFCLSID clsid) {
  for (size_t i = 0; i < kModuleClassCount; ++i) {
    if (*kModuleClasses[i].clsid == clsid)
      return ModuleLoads()[i].get();
  }
  return nullptr;
}

// The class object of a module-served class; null when there is none, and
// then |unloadable| tells whether the class has a module to be loaded here
// that did not load (or serve it).
IClassFactory* ModuleClassObject(REFCLSID clsid, bool* unloadable) {
  *unloadable = false;
  ModuleLoad* load = ModuleLoadOf(clsid);
  if (!load || !load->Usable())
    return nullptr;
  LPFNGETCLASSOBJECT get_class_object = load->ClassObjectFunction();
  IClassFactory* factory = nullptr;
  if (!get_class_object ||
      FAILED(get_class_object(clsid, IID_IClassFactory,
                              reinterpret_cast<void**>(&factory)))) {
    *unloadable = true;
    return nullptr;
  }
  return factory;
}

// What a creation of a class no one serves answers: a class whose module
// did not load says so, apart from a class that is not there at all.
HRESULT NotServed(bool unloadable) {
  return unloadable ? HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)
                    : REGDB_E_CLASSNOTREG;
}

}  // namespace

namespace platform {
namespace com {

void WaitForClassPreparations() {
  for (const std::unique_ptr<ModuleLoad>& load : ModuleLoads()) {
    if (load->requester() == GetCurrentThreadId())
      load->JoinPreparation();
  }
}

}  // namespace com
}  // namespace platform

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

void PlatformHoldClassPreparations() {
  ++g_preparation_holds;
}

void PlatformReleaseClassPreparations() {
  if (--g_preparation_holds > 0)
    return;
  for (const std::unique_ptr<ModuleLoad>& load : ModuleLoads())
    load->StartDeferred();
}

HRESULT PlatformPrepareClass(REFCLSID clsid, HWND hwnd, UINT message) {
  if (ClassTable::Get().Find(clsid))
    return S_FALSE;
  ModuleLoad* load = ModuleLoadOf(clsid);
  if (!load || !load->Usable())
    return S_FALSE;
  return load->Prepare(hwnd, message) ? S_OK : S_FALSE;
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
  bool unloadable = false;
  if (!create && InProcess(dwClsContext)) {
    if (IClassFactory* module_factory =
            ModuleClassObject(rclsid, &unloadable)) {
      HRESULT hr = module_factory->QueryInterface(riid, ppv);
      module_factory->Release();
      return hr;
    }
  }
  if (!create || !InProcess(dwClsContext))
    return NotServed(unloadable);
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
  bool unloadable = false;
  if (!create && InProcess(dwClsContext)) {
    if (IClassFactory* module_factory =
            ModuleClassObject(rclsid, &unloadable)) {
      HRESULT hr = module_factory->CreateInstance(pUnkOuter, riid, ppv);
      module_factory->Release();
      if (FAILED(hr))
        *ppv = nullptr;
      return hr;
    }
  }
  if (!create || !InProcess(dwClsContext))
    return NotServed(unloadable);
  if (pUnkOuter && riid != IID_IUnknown)
    return CLASS_E_NOAGGREGATION;
  HRESULT hr = create(pUnkOuter, riid, ppv);
  if (FAILED(hr))
    *ppv = nullptr;
  return hr;
}

}  // extern "C"
