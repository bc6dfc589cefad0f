// An outside module for the layer's tests: plain exports, one export by
// ordinal, and a class served through DllGetClassObject that supports
// aggregation.

#include "platform/test_modules/test_com_module.h"

#include <atomic>

#include "platform/modules.h"

namespace {

// Serves one COM class to the tests and keeps count of what is alive. DllGetClassObject makes a
// Factory, whose CreateInstance makes a TestObject; both raise g_live_objects when built and lower
// it when destroyed, and DllCanUnloadNow and TestModuleLiveObjects read that one count. New
// objects start with zero references, so the code that makes one takes a reference, queries for
// the wanted interface, then drops its own and leaves the caller's.
std::atomic<LONG> g_live_objects{0};

// The object's own (non-delegating) unknown is a separate face, so that an
// aggregating outer can hold it while ITestValue delegates to the outer.
class TestObject final : public ITestValue {
 public:
  // Keeps outer as a plain pointer without a reference, as COM aggregation requires: the outer
  // holds this object, and two counted pointers would keep each other alive. With no outer, inner_
  // takes its place, so the delegating calls need no null test.
  explicit TestObject(IUnknown* outer)
      : outer_(outer ? outer : &inner_), inner_(this) {
    ++g_live_objects;
  }
  ~TestObject() { --g_live_objects; }

  IUnknown* inner() { return &inner_; }

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    return outer_->QueryInterface(riid, object);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return outer_->AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return outer_->Release(); }
  STDMETHODIMP GetValue(LONG* value) override {
    if (!value)
      return E_POINTER;
    *value = 1234;
    return S_OK;
  }

 private:
  class Inner : public IUnknown {
   public:
    explicit Inner(TestObject* owner) : owner_(owner) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
      if (!object)
        return E_POINTER;
      if (riid == IID_IUnknown) {
        *object = static_cast<IUnknown*>(this);
      } else if (riid == IID_ITestValue) {
        *object = static_cast<ITestValue*>(owner_);
      } else {
        *object = nullptr;
        return E_NOINTERFACE;
      }
      // Counts through the pointer being returned: the IUnknown face raises references_, while
      // ITestValue goes by way of outer_ and so counts on the outer when there is one.
      static_cast<IUnknown*>(*object)->AddRef();
      return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override {
      // Kept in a local because deleting owner_ destroys this Inner too, references_ included.
      ULONG left = --references_;
      if (left == 0)
        delete owner_;
      return left;
    }

   private:
    TestObject* owner_;
    std::atomic<ULONG> references_{0};
  };

  IUnknown* outer_;
  Inner inner_;
};

class Factory final : public IClassFactory {
 public:
  Factory() { ++g_live_objects; }
  ~Factory() { --g_live_objects; }
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object)
      return E_POINTER;
    if (riid != IID_IUnknown && riid != IID_IClassFactory) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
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
    // An aggregating outer must ask for IUnknown, the one face that does not delegate back to it.
    if (outer && riid != IID_IUnknown)
      return CLASS_E_NOAGGREGATION;
    TestObject* created = new TestObject(outer);
    IUnknown* inner = created->inner();
    // Held across the query: on success the count goes 1, 2, 1; for an unknown riid it goes 1, 0
    // and the Release deletes the object.
    inner->AddRef();
    HRESULT hr = inner->QueryInterface(riid, object);
    inner->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  std::atomic<ULONG> references_{0};
};

}  // namespace

extern "C" PLATFORM_EXPORT int TestModuleAnswer() {
  return 42;
}

extern "C" PLATFORM_EXPORT int TestModuleByOrdinal() {
  return 7;
}
PLATFORM_EXPORT_ORDINAL(3, TestModuleByOrdinal);

extern "C" PLATFORM_EXPORT LONG TestModuleLiveObjects() {
  return g_live_objects.load();
}

extern "C" PLATFORM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid,
                                                     REFIID riid,
                                                     void** object) {
  if (!object)
    return E_POINTER;
  *object = nullptr;
  if (clsid != CLSID_TestComObject)
    return CLASS_E_CLASSNOTAVAILABLE;
  Factory* factory = new Factory();
  factory->AddRef();
  HRESULT hr = factory->QueryInterface(riid, object);
  factory->Release();
  return hr;
}

extern "C" PLATFORM_EXPORT HRESULT DllCanUnloadNow() {
  return g_live_objects.load() == 0 ? S_OK : S_FALSE;
}
