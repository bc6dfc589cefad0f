// A control hosted in place in an ActivexWindow: creates the control by
// class id, gives it the container's sites (client, control and in-place
// site; the site's IDispatch is the event sink), advises its event
// interface, activates it in place and keeps its rectangles on the
// window's client area. The host supplies no ambient properties.
//
// The object's COM references are counted for the control's sake but do
// not own it: its owner (a shared pointer) does, and the control is closed
// and released before the object goes.

#ifndef APPUI_CONTENTPANEL_ACTIVEX_CONTROL_H_
#define APPUI_CONTENTPANEL_ACTIVEX_CONTROL_H_

#include <atomic>

#include "AppUI/ContentPanel/activex_window.h"
#include "platform/ole_embedding.h"

class ActiveXControl : public ActivexWindow,
                       public IDispatch,
                       public IOleClientSite,
                       public IOleControlSite,
                       public IOleInPlaceSite {
 public:
  ActiveXControl(const CLSID& clsid, const IID& event_iid);
  ~ActiveXControl() override;

  // Creates the window, then the control, and activates it in place; the
  // control comes later (OnControlReady) when its module loads meanwhile.
  bool Create(HWND parent) override;
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override;
  virtual void OnCreate() {}
  virtual void OnDestroy() {}
  virtual void OnControlCreated() {}
  // The control's class could not make one (|hr| from the creation).
  virtual void OnControlFailed(HRESULT hr) {}
  // The control made and activated in place.
  virtual void OnControlReady() {}
  virtual void OnControlReleasing() {}

  bool created() const { return created_; }
  IOleObject* control() const { return control_; }

  // IUnknown, for every face.
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override { return --references_; }

  // IDispatch: the event sink; ambient properties are not supplied.
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP Invoke(DISPID,
                      REFIID,
                      LCID,
                      WORD,
                      DISPPARAMS*,
                      VARIANT*,
                      EXCEPINFO*,
                      UINT*) override {
    return E_NOTIMPL;
  }

  // IOleClientSite.
  STDMETHODIMP SaveObject() override { return S_OK; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP GetContainer(IOleContainer**) override { return E_NOINTERFACE; }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override;

  // IOleControlSite.
  STDMETHODIMP OnControlInfoChanged() override { return E_NOTIMPL; }
  STDMETHODIMP LockInPlaceActive(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP GetExtendedControl(IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP TransformCoords(POINTL* himetric,
                               POINTF* container,
                               DWORD flags) override;
  STDMETHODIMP TranslateAccelerator(MSG*, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP OnFocus(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP ShowPropertyFrame() override { return E_NOTIMPL; }

  // IOleInPlaceSite.
  STDMETHODIMP GetWindow(HWND* window) override;
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return S_OK; }
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override;
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame,
                                IOleInPlaceUIWindow** document,
                                LPRECT position,
                                LPRECT clip,
                                LPOLEINPLACEFRAMEINFO info) override;
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override;
  STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
  STDMETHODIMP DeactivateAndUndo() override;
  STDMETHODIMP OnPosRectChange(LPCRECT position) override;

  // MulDiv with the screen's DPI of each axis, read on every call.
  static SIZEL PixelsToHimetric(SIZEL pixels);
  static SIZEL HimetricToPixels(SIZEL himetric);

 protected:
  bool CreateControl();
  void InPlaceActivate();
  bool SetObjectRects(const RECT& rect);
  void ReleaseControl();

 private:
  // Posted by the layer when the control's module is ready.
  static const UINT kClassReadyMessage = WM_APP + 0x41;

  // Creates the control and activates it in place.
  void MakeControl();
  RECT ClientRect() const;

  CLSID clsid_;
  IID event_iid_;
  IOleObject* control_ = nullptr;
  IOleInPlaceObject* in_place_ = nullptr;
  IConnectionPoint* connection_ = nullptr;
  DWORD misc_status_ = 0;
  DWORD cookie_ = 0;
  bool created_ = false;
  std::atomic<ULONG> references_{0};
};

#endif  // APPUI_CONTENTPANEL_ACTIVEX_CONTROL_H_
