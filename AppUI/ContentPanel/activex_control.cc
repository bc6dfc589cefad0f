/*
 * Hosts one COM control in a window: makes it, gives it its sites, connects its events, activates
 * it in place and takes it apart again. Create makes the window first and the control second,
 * either at once through MakeControl or later, when kClassReadyMessage reaches HandleMessage. The
 * control calls back into this same object while DoVerb runs, so in_place_ is filled by
 * OnInPlaceActivate and not by InPlaceActivate. control_, in_place_ and connection_ each hold a
 * reference, and ReleaseControl gives them back in a fixed order.
 */
#include "AppUI/ContentPanel/activex_control.h"

#include "platform/class_prepare.h"
#include "platform/com.h"
#include "platform/gdi.h"
#include "platform/window_manager.h"

namespace {

void ScreenDpi(int* x, int* y) {
  HDC screen = GetDC(nullptr);
  *x = GetDeviceCaps(screen, LOGPIXELSX);
  *y = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
}

}  // namespace

ActiveXControl::ActiveXControl(const CLSID& clsid, const IID& event_iid)
    : clsid_(clsid), event_iid_(event_iid) {}

ActiveXControl::~ActiveXControl() {
  // The derived part is already destroyed here, so OnControlReleasing runs as this class's empty
  // version. A derived class that needs the hook has to call ReleaseControl in its own destructor.
  ReleaseControl();
}

SIZEL ActiveXControl::PixelsToHimetric(SIZEL pixels) {
  int dpi_x = 96, dpi_y = 96;
  ScreenDpi(&dpi_x, &dpi_y);
  // An inch is 2540 HIMETRIC units, and MulDiv rounds to the nearest: at 96 DPI, 100 pixels give
  // 2645.83, so 2646. HimetricToPixels turns 2646 back into 100.
  return {MulDiv(2540, pixels.cx, dpi_x), MulDiv(2540, pixels.cy, dpi_y)};
}

SIZEL ActiveXControl::HimetricToPixels(SIZEL himetric) {
  int dpi_x = 96, dpi_y = 96;
  ScreenDpi(&dpi_x, &dpi_y);
  return {MulDiv(dpi_x, himetric.cx, 2540), MulDiv(dpi_y, himetric.cy, 2540)};
}

STDMETHODIMP ActiveXControl::QueryInterface(REFIID riid, void** object) {
  if (!object)
    return E_POINTER;
  *object = nullptr;
  // Several bases derive from IUnknown, so one of them has to stand for it each time: COM compares
  // IUnknown pointers to tell whether two interfaces belong to one object.
  if (riid == IID_IUnknown || riid == IID_IOleClientSite)
    *object = static_cast<IOleClientSite*>(this);
  else if (riid == IID_IDispatch)
    *object = static_cast<IDispatch*>(this);
  else if (riid == IID_IOleControlSite)
    *object = static_cast<IOleControlSite*>(this);
  else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite)
    *object = static_cast<IOleInPlaceSite*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

bool ActiveXControl::Create(HWND parent) {
  if (!ActivexWindow::Create(parent))
    return false;
  // A class whose module is large (a web engine and its toolkit) loads on a
  // thread of the layer's: the window's thread goes on answering, and the
  // control is made when the module is ready.
  if (PlatformPrepareClass(clsid_, hwnd_, kClassReadyMessage) == S_OK)
    return true;
  // Reached on any answer but S_OK, so the control is made before Create returns. The result
  // speaks for the window alone; created() tells whether there is a control.
  MakeControl();
  return true;
}

void ActiveXControl::MakeControl() {
  if (!CreateControl())
    return;  // A window without a control.
  // Set before the activation, so created() is already true in callbacks made from DoVerb, but
  // still false in OnControlCreated.
  created_ = true;
  InPlaceActivate();
  OnControlReady();
}

bool ActiveXControl::CreateControl() {
  ReleaseControl();
  const HRESULT made =
      CoCreateInstance(clsid_, nullptr, CLSCTX_ALL, IID_IOleObject,
                       reinterpret_cast<void**>(&control_));
  if (FAILED(made)) {
    control_ = nullptr;
    OnControlFailed(made);
    return false;
  }
  control_->GetMiscStatus(DVASPECT_CONTENT, &misc_status_);
  // A control with this flag needs its site before InitNew; the others get it after their state is
  // initialized.
  if (misc_status_ & OLEMISC_SETCLIENTSITEFIRST)
    control_->SetClientSite(this);
  IPersistStreamInit* persist = nullptr;
  if (SUCCEEDED(control_->QueryInterface(IID_IPersistStreamInit,
                                         reinterpret_cast<void**>(&persist)))) {
    HRESULT hr = persist->InitNew();
    persist->Release();
    if (FAILED(hr))
      return false;
  }
  if (!(misc_status_ & OLEMISC_SETCLIENTSITEFIRST))
    control_->SetClientSite(this);
  IConnectionPointContainer* points = nullptr;
  if (SUCCEEDED(control_->QueryInterface(IID_IConnectionPointContainer,
                                         reinterpret_cast<void**>(&points)))) {
    // Events are optional: a control without this connection point is still hosted. connection_
    // stays set only if Advise succeeded, so in ReleaseControl a non-null connection_ means that
    // cookie_ is valid.
    if (SUCCEEDED(points->FindConnectionPoint(event_iid_, &connection_)) &&
        FAILED(connection_->Advise(static_cast<IDispatch*>(this), &cookie_))) {
      connection_->Release();
      connection_ = nullptr;
    }
    points->Release();
  }
  OnControlCreated();
  SetObjectRects(ClientRect());
  RequestNewObjectLayout();
  return true;
}

void ActiveXControl::InPlaceActivate() {
  // in_place_ doubles as the mark of an active control, so a second call does nothing.
  if (in_place_ || !control_)
    return;
  RECT rect = ClientRect();
  control_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr,
                   static_cast<IOleClientSite*>(this), 0, hwnd_, &rect);
}

bool ActiveXControl::SetObjectRects(const RECT& rect) {
  bool extent_set = true;
  // The result reports SetExtent only: it stays true when there is no control or the flag rules
  // the call out.
  if (control_ && !(misc_status_ & OLEMISC_RECOMPOSEONRESIZE)) {
    SIZEL size =
        PixelsToHimetric({rect.right - rect.left, rect.bottom - rect.top});
    extent_set = SUCCEEDED(control_->SetExtent(DVASPECT_CONTENT, &size));
  }
  if (in_place_) {
    // Only the size of the rectangle counts, as the control is kept at the window's origin: {10,
    // 20, 110, 70} becomes {0, 0, 100, 50}.
    RECT moved = {0, 0, rect.right - rect.left, rect.bottom - rect.top};
    in_place_->SetObjectRects(&moved, &moved);
  }
  return extent_set;
}

void ActiveXControl::ReleaseControl() {
  // The hook comes first, while the control still works. Events are disconnected before Close, so
  // that closing sends none to the sink, and in_place_ is cleared before it, so that an
  // OnInPlaceDeactivate arriving meanwhile has nothing to release twice. Each block tests its
  // pointer, which makes repeated calls harmless.
  if (control_)
    OnControlReleasing();
  if (connection_) {
    connection_->Unadvise(cookie_);
    connection_->Release();
    connection_ = nullptr;
    cookie_ = 0;
  }
  if (in_place_) {
    in_place_->Release();
    in_place_ = nullptr;
  }
  if (control_) {
    control_->Close(OLECLOSE_NOSAVE);
    // The control may outlive this host (a reference held elsewhere): it
    // must not keep a site that is about to go.
    control_->SetClientSite(nullptr);
    control_->Release();
    control_ = nullptr;
  }
  created_ = false;
}

RECT ActiveXControl::ClientRect() const {
  RECT rect = {};
  if (hwnd_)
    GetClientRect(hwnd_, &rect);
  return rect;
}

bool ActiveXControl::HandleMessage(UINT message,
                                   WPARAM,
                                   LPARAM,
                                   LRESULT* result) {
  switch (message) {
    case WM_CREATE:
      OnCreate();
      *result = 1;
      return true;
    case WM_ERASEBKGND:
      *result = 1;  // The control covers the window.
      return true;
    case WM_DESTROY:
      OnDestroy();
      return false;
    case WM_WINDOWPOSCHANGED:
      // Returning false leaves the message to default processing, which is what produces WM_SIZE
      // and WM_MOVE.
      SetObjectRects(ClientRect());
      return false;
    case kClassReadyMessage:
      if (!control_)
        MakeControl();
      *result = 0;
      return true;
    default:
      return false;
  }
}

STDMETHODIMP ActiveXControl::RequestNewObjectLayout() {
  SIZEL extent = {};
  if (control_ && SUCCEEDED(control_->GetExtent(DVASPECT_CONTENT, &extent)))
    HimetricToPixels(extent);
  return S_OK;
}

STDMETHODIMP ActiveXControl::TransformCoords(POINTL* himetric,
                                             POINTF* container,
                                             DWORD flags) {
  if (!himetric || !container)
    return E_POINTER;
  // The flag picks the direction. Positions and sizes convert alike, as only the scale differs: at
  // 96 DPI, 1270 HIMETRIC are 48 pixels. On the way back the fraction is cut off first, so 48.9
  // counts as 48 and gives 1270.
  if (flags & XFORMCOORDS_HIMETRICTOCONTAINER) {
    SIZEL pixels = HimetricToPixels({himetric->x, himetric->y});
    container->x = static_cast<FLOAT>(pixels.cx);
    container->y = static_cast<FLOAT>(pixels.cy);
  } else {
    int dpi_x = 96, dpi_y = 96;
    ScreenDpi(&dpi_x, &dpi_y);
    himetric->x = MulDiv(2540, static_cast<int>(container->x), dpi_x);
    himetric->y = MulDiv(2540, static_cast<int>(container->y), dpi_y);
  }
  return S_OK;
}

STDMETHODIMP ActiveXControl::GetWindow(HWND* window) {
  if (!window)
    return E_POINTER;
  *window = hwnd_;
  return S_OK;
}

STDMETHODIMP ActiveXControl::OnInPlaceActivate() {
  // A repeated activation must not leak the reference taken by the one before.
  if (in_place_) {
    in_place_->Release();
    in_place_ = nullptr;
  }
  if (control_ &&
      FAILED(control_->QueryInterface(IID_IOleInPlaceObject,
                                      reinterpret_cast<void**>(&in_place_)))) {
    in_place_ = nullptr;
  }
  // With in_place_ now set, this passes the position as well as the extent.
  SetObjectRects(ClientRect());
  return S_OK;
}

STDMETHODIMP ActiveXControl::GetWindowContext(IOleInPlaceFrame** frame,
                                              IOleInPlaceUIWindow** document,
                                              LPRECT position,
                                              LPRECT clip,
                                              LPOLEINPLACEFRAMEINFO info) {
  if (frame)
    *frame = nullptr;
  if (document)
    *document = nullptr;
  if (position)
    *position = ClientRect();
  // A clip this large leaves the control uncut at any usual window size.
  if (clip)
    *clip = {0, 0, 0x7FFF, 0x7FFF};
  if (info) {
    info->cb = 20;
    info->fMDIApp = FALSE;
    info->hwndFrame = hwnd_;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
  }
  return S_OK;
}

STDMETHODIMP ActiveXControl::OnInPlaceDeactivate() {
  // Clearing in_place_ also lets InPlaceActivate activate the control again.
  if (in_place_) {
    in_place_->Release();
    in_place_ = nullptr;
  }
  return S_OK;
}

STDMETHODIMP ActiveXControl::DeactivateAndUndo() {
  // Ends only the UI activation; the control stays active in place, so in_place_ is kept.
  if (in_place_)
    in_place_->UIDeactivate();
  return S_OK;
}

STDMETHODIMP ActiveXControl::OnPosRectChange(LPCRECT position) {
  if (position)
    SetObjectRects(*position);
  return S_OK;
}
