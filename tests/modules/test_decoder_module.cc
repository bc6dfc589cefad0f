// A stand-in for the outside codec module: one aggregatable filter object
// whose IBaseFilter does nothing, the class object that makes it, and the
// module's unload answer.

#include <atomic>

#include "platform/com.h"
#include "platform/dshow/dshow.h"
#include "platform/kernel.h"
#include "tests/modules/test_decoder_module.h"

namespace {

// Counts filters only; the static class object is left out, so it never keeps the module loaded.
std::atomic<LONG> g_live_objects{0};
// The pointer is kept, not a copy, so the test's structure must stay alive until the hooks are
// cleared or replaced.
const TestModuleHooks* g_hooks = nullptr;

// The filter's own identity, whose calls are not passed to an outer object. It is a member of the
// filter and shares its count, so it holds no reference to its owner.
class InnerUnknown : public IUnknown {
 public:
  explicit InnerUnknown(class TestFilter* owner) : owner_(owner) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

 private:
  TestFilter* const owner_;
};

// Calls on the IBaseFilter face go to outer_, while refs_ changes only through the NonDelegating
// methods. This split lets an outer object own the filter and answer for all its interfaces.
class TestFilter : public IBaseFilter {
 public:
  // Without an outer object outer_ points at the filter's own inner_, so calls on the face come
  // back to refs_ and the filter behaves like a plain COM object.
  explicit TestFilter(IUnknown* outer)
      : inner_(this), outer_(outer ? outer : &inner_) {
    ++g_live_objects;
  }
  virtual ~TestFilter() { --g_live_objects; }

  IUnknown* inner() { return &inner_; }

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (!out)
      return E_POINTER;
    // IUnknown must give inner_, not the face: an outer object that got the face would have its
    // queries sent straight back to itself.
    if (IsEqualIID(iid, IID_IUnknown)) {
      *out = &inner_;
      inner_.AddRef();
      return S_OK;
    }
    // IBaseFilter derives from IMediaFilter, and that from IPersist, so one pointer serves all
    // three.
    if (IsEqualIID(iid, IID_IBaseFilter) || IsEqualIID(iid, IID_IMediaFilter) ||
        IsEqualIID(iid, IID_IPersist)) {
      *out = static_cast<IBaseFilter*>(this);
      // Counted through outer_, because the Release on this face will go there too. Counting on
      // refs_ would leave the two out of balance.
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG NonDelegatingAddRef() { return ++refs_; }
  ULONG NonDelegatingRelease() {
    // Read into a local first, since refs_ is gone after the delete.
    const ULONG count = --refs_;
    if (count == 0)
      delete this;
    return count;
  }

  // Faces reach the outer unknown.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    return outer_->QueryInterface(iid, out);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return outer_->AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return outer_->Release(); }

  STDMETHODIMP GetClassID(CLSID* clsid) override {
    if (!clsid)
      return E_POINTER;
    *clsid = CLSID_TestModuleFilter;
    return S_OK;
  }
  STDMETHODIMP Stop() override { return S_OK; }
  STDMETHODIMP Pause() override { return S_OK; }
  STDMETHODIMP Run(REFERENCE_TIME start) override { return S_OK; }
  // Run and Pause keep no state, so the answer is State_Stopped whatever was called before.
  STDMETHODIMP GetState(DWORD timeout, FILTER_STATE* state) override {
    if (!state)
      return E_POINTER;
    *state = State_Stopped;
    return S_OK;
  }
  STDMETHODIMP SetSyncSource(IReferenceClock* clock) override { return S_OK; }
  STDMETHODIMP GetSyncSource(IReferenceClock** clock) override {
    if (!clock)
      return E_POINTER;
    *clock = nullptr;
    return S_OK;
  }
  STDMETHODIMP EnumPins(IEnumPins** pins) override { return E_NOTIMPL; }
  STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override {
    return VFW_E_NOT_FOUND;
  }
  STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override { return E_NOTIMPL; }
  STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override {
    return S_OK;
  }
  STDMETHODIMP QueryVendorInfo(LPWSTR* info) override { return E_NOTIMPL; }

 private:
  std::atomic<ULONG> refs_{0};
  InnerUnknown inner_;
  IUnknown* const outer_;
};

// These three are defined down here because they need the full TestFilter class.
STDMETHODIMP InnerUnknown::QueryInterface(REFIID iid, void** out) {
  return owner_->NonDelegatingQueryInterface(iid, out);
}
STDMETHODIMP_(ULONG) InnerUnknown::AddRef() {
  return owner_->NonDelegatingAddRef();
}
STDMETHODIMP_(ULONG) InnerUnknown::Release() {
  return owner_->NonDelegatingRelease();
}

// Static: lives as long as the module.
class ClassFactory : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Constant counts, because the object is static and Release must never delete it.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer,
                              REFIID iid,
                              void** out) override {
    if (!out)
      return E_POINTER;
    *out = nullptr;
    // An aggregating caller has to ask for IUnknown, the only interface that gives it the inner
    // object.
    if (outer && !IsEqualIID(iid, IID_IUnknown))
      return CLASS_E_NOAGGREGATION;
    TestFilter* filter = new TestFilter(outer);
    // Keeps the filter alive during the query. On success the count goes 1, 2 and back to 1, the
    // caller's; on failure it goes 1, then 0, and the filter deletes itself.
    filter->inner()->AddRef();
    HRESULT hr = filter->NonDelegatingQueryInterface(iid, out);
    filter->inner()->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL lock) override { return S_OK; }
};

ClassFactory g_factory;

}  // namespace

extern "C" PLATFORM_EXPORT HRESULT STDAPICALLTYPE
DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out)
    return E_POINTER;
  *out = nullptr;
  if (!IsEqualCLSID(clsid, CLSID_TestModuleFilter))
    return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(iid, out);
}

extern "C" PLATFORM_EXPORT HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  // The hook runs before the answer is worked out and gets the calling thread's id, so a test can
  // check which thread asks.
  if (g_hooks && g_hooks->can_unload_asked)
    g_hooks->can_unload_asked(GetCurrentThreadId());
#if defined(TEST_MODULE_STICKY)
  // This build refuses to be unloaded even with no filter alive.
  return S_FALSE;
#else
  return g_live_objects == 0 ? S_OK : S_FALSE;
#endif
}

#if !defined(TEST_MODULE_STICKY)
extern "C" PLATFORM_EXPORT void STDAPICALLTYPE
QVSetPlayerConfigDelegate(void* config) {
  // The pointer is handed on unread; without a hook the call does nothing.
  if (g_hooks && g_hooks->config_received)
    g_hooks->config_received(config);
}
#endif

extern "C" PLATFORM_EXPORT void TestModuleSetHooks(
    const TestModuleHooks* hooks) {
  g_hooks = hooks;
}

extern "C" PLATFORM_EXPORT LONG TestModuleLiveObjects() {
  return g_live_objects;
}
