// CLSID_DragDropHelper: accepts every call and draws nothing (drag pictures
// are not shown on this platform; platform/include/platform/drag_image.h).

#include <atomic>

#include "platform/drag_image.h"

namespace {

// The object keeps no drag state, so one instance can serve any sequence of calls, and its only
// data is the reference count. The constructor is private, which leaves Create as the way in.
class DragImageHelper final : public IDropTargetHelper {
 public:
  static HRESULT Create(IUnknown* outer, REFIID iid, void** object) {
    if (outer)
      return CLASS_E_NOAGGREGATION;
    // The new object already holds one reference. A successful QueryInterface raises the count to
    // 2 and Release brings it back to 1, the caller's. For an unsupported iid the count goes from
    // 1 to 0, so Release deletes the object and the caller gets null with E_NOINTERFACE.
    DragImageHelper* helper = new DragImageHelper();
    HRESULT hr = helper->QueryInterface(iid, object);
    helper->Release();
    return hr;
  }

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object)
      return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDropTargetHelper) {
      *object = static_cast<IDropTargetHelper*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override {
    // The decision uses the value the atomic decrement returned; reading references_ again could
    // see another thread's change.
    ULONG left = --references_;
    if (left == 0)
      delete this;
    return left;
  }

  STDMETHODIMP DragEnter(HWND, IDataObject*, POINT*, DWORD) override {
    return S_OK;
  }
  STDMETHODIMP DragLeave() override { return S_OK; }
  STDMETHODIMP DragOver(POINT*, DWORD) override { return S_OK; }
  STDMETHODIMP Drop(IDataObject*, POINT*, DWORD) override { return S_OK; }
  STDMETHODIMP Show(BOOL) override { return S_OK; }

 private:
  DragImageHelper() = default;
  std::atomic<ULONG> references_{1};
};

PlatformClassRegistrar drag_image_registrar(CLSID_DragDropHelper,
                                            &DragImageHelper::Create);

}  // namespace
