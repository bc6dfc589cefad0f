/*
 * Turns raw window messages into typed mouse and key calls, and OLE drag calls into questions to
 * the view tree. HandleMessage lets the container act first, then packs a mouse or key message
 * into a MSG that DispatchEvent hands to at most one virtual handler; the handlers' bodies here do
 * nothing or answer false, for derived views to override. The drop methods share drag_data_, a
 * counted reference taken in DragEnter and given up in DragLeave, Drop or the destructor. No
 * target is stored in between, so DragOver looks for it anew.
 */
#include "ui_framework/widgets/menu/pseudo_view.h"

#include "platform/drag_image.h"
#include "ui_framework/core/base/ui_messages.h"
#include "ui_framework/core/input/event_flags.h"
#include "ui_framework/core/input/key_event.h"
#include "ui_framework/core/input/mouse_event.h"
#include "ui_framework/core/windows/window_container.h"

namespace velk_ui {
namespace internal {

namespace {

// Created on first use and kept: the shell's drag pictures.
IDropTargetHelper* g_drag_image = nullptr;
// Set before the first attempt, so a failed creation is not tried again on later drags.
bool g_drag_image_tried = false;

bool IsMouse(UINT message) {
  return (message >= WM_MOUSEFIRST && message <= 0x20E) ||
         message == UIM_MOUSELEAVE;
}

bool IsKey(UINT message) {
  return message >= WM_KEYFIRST && message <= WM_KEYLAST;
}

// The views' numbers are not the system's: move is 1 here but DROPEFFECT_MOVE is 2, and copy is 2
// against DROPEFFECT_COPY's 1. A plain cast would swap the two. Combined or unknown values give no
// effect.
DWORD EffectOf(int operation) {
  switch (operation) {
    case 1:
      return DROPEFFECT_MOVE;
    case 2:
      return DROPEFFECT_COPY;
    case 4:
      return DROPEFFECT_LINK;
    default:
      return DROPEFFECT_NONE;
  }
}

}  // namespace

PseudoView::PseudoView() {
  // Unlike a plain container, a view takes the mouse itself.
  SetMouseTransparent(false);
}

PseudoView::~PseudoView() {
  if (drag_data_)
    drag_data_->Release();
}

// Adds up the left and top of this view and its parents, stopping before the window container. A
// view at (5, 10) in a parent at (20, 30) directly under the window gives (25, 40).
POINT PseudoView::OffsetInWindow() const {
  POINT offset = {0, 0};
  for (Control* node = const_cast<PseudoView*>(this);
       node && !node->AsWindowContainer(); node = node->parent()) {
    offset.x += node->GetLeft();
    offset.y += node->GetTop();
  }
  return offset;
}

Control* PseudoView::GetEventHandlerForPoint(POINT point) {
  WindowContainer* window = GetWindowContainer();
  if (!window)
    return this;
  const POINT offset = OffsetInWindow();
  Control* hit =
      window->HitTest(point.x + offset.x, point.y + offset.y, true, true);
  if (hit && (hit == this || IsDescendantOf(this, hit)))
    return this;
  return hit;
}

RECT PseudoView::GetInsets() const {
  return RECT{0, 0, 0, 0};
}

SIZE PseudoView::GetPreferredSize() {
  return SIZE{GetWidth(), GetHeight()};
}

// Scrolls nothing by itself: it restates the rectangle in the parent's coordinates and passes it
// up, until an override acts or a parent is no PseudoView. A top of 10 in a view placed at 40
// reaches the parent as 50.
void PseudoView::ScrollRectToVisible(const RECT& rect) {
  PseudoView* parent_view = dynamic_cast<PseudoView*>(GetParentView());
  if (!parent_view)
    return;
  RECT moved = rect;
  OffsetRect(&moved, GetLeft(), GetTop());
  parent_view->ScrollRectToVisible(moved);
}

bool PseudoView::CanDrop(IDataObject*) {
  return false;
}

Container* PseudoView::GetParentView() {
  return parent();
}

void PseudoView::Layout(const RECT&) {}

void PseudoView::OnDragEntered(IDataObject*, const MouseEvent*) {}

void PseudoView::OnDragExited() {}

int PseudoView::OnDragUpdated(IDataObject*, const MouseEvent*) {
  return 0;
}

bool PseudoView::OnMouseDoubleClick(const MouseEvent&) {
  return false;
}

bool PseudoView::OnKeyPressed(const KeyEvent&) {
  return false;
}

bool PseudoView::OnKeyReleased(const KeyEvent&) {
  return false;
}

void PseudoView::OnMouseExited(const MouseEvent&) {}

bool PseudoView::OnMouseMoved(const MouseEvent&) {
  return false;
}

bool PseudoView::OnMousePressed(const MouseEvent&) {
  return false;
}

bool PseudoView::OnMouseReleased(const MouseEvent&) {
  return false;
}

bool PseudoView::OnMouseWheel(const MouseEvent&) {
  return false;
}

int PseudoView::OnPerformDrop(IDataObject*, const MouseEvent*, int) {
  return 0;
}

// Layout runs on each call, even with unchanged bounds, and gets them as the base class stored
// them, so the base call must come first.
void PseudoView::SetBounds(const RECT* rect) {
  Container::SetBounds(rect);
  Layout(GetBounds());
}

bool PseudoView::HandleMessage(UINT message,
                               WPARAM wparam,
                               LPARAM lparam,
                               LRESULT* result) {
  bool handled = Container::HandleMessage(message, wparam, lparam, result);
  if (mouse_transparent() || (!IsMouse(message) && !IsKey(message)))
    return handled;
  MSG msg = {};
  msg.message = message;
  msg.wParam = wparam;
  msg.lParam = lparam;
  if (WindowContainer* window = GetWindowContainer())
    msg.hwnd = window->GetHwnd();
  // DispatchEvent stands first so that the typed handler runs even when the container has already
  // handled the message.
  return DispatchEvent(msg) || handled;
}

bool PseudoView::DispatchEvent(const MSG& msg) {
  if (IsKey(msg.message)) {
    KeyEvent event(msg);
    if (msg.message == WM_KEYDOWN)
      return OnKeyPressed(event);
    if (msg.message == WM_KEYUP)
      return OnKeyReleased(event);
    return false;
  }
  MouseEvent event(msg);
  switch (msg.message) {
    case WM_MOUSEMOVE:
      return OnMouseMoved(event);
    case WM_LBUTTONDOWN:
      view_pressed_ = OnMousePressed(event);
      return view_pressed_;
    case WM_LBUTTONUP: {
      const bool was_pressed = view_pressed_;
      view_pressed_ = false;
      // A release without an accepted press counts as handled but does not reach OnMouseReleased.
      // The flag is cleared before the call, so the handler already sees view_pressed() false.
      return was_pressed ? OnMouseReleased(event) : true;
    }
    case WM_RBUTTONUP:
      return OnMouseReleased(event);
    case WM_LBUTTONDBLCLK:
      return OnMouseDoubleClick(event);
    case WM_RBUTTONDOWN:
      return OnMousePressed(event);
    case UIM_MOUSELEAVE:
      // Leaving cancels the press: a later left button-up over the view is swallowed instead of
      // reported.
      view_pressed_ = false;
      OnMouseExited(event);
      return false;
    default:
      return false;
  }
}

// Needs COM ready on the thread at the first call, because that one result, null included, serves
// every view from then on.
IDropTargetHelper* PseudoView::DragImage() {
  if (!g_drag_image_tried) {
    g_drag_image_tried = true;
    if (FAILED(CoCreateInstance(CLSID_DragDropHelper, nullptr,
                                CLSCTX_INPROC_SERVER, IID_IDropTargetHelper,
                                reinterpret_cast<void**>(&g_drag_image)))) {
      g_drag_image = nullptr;
    }
  }
  return g_drag_image;
}

PseudoView* PseudoView::FindDropTarget(Control* from, IDataObject* data) {
  for (Control* node = from; node; node = node->parent()) {
    PseudoView* view = dynamic_cast<PseudoView*>(node);
    if (view && view->CanDrop(data))
      return view;
  }
  return nullptr;
}

bool PseudoView::ContainsScreenPoint(POINTL point, POINT* local) {
  POINT p = {point.x, point.y};
  if (!ScreenToClient(&p))
    return false;
  *local = p;
  // Right and bottom are exclusive: in a view 100 wide, x 99 is inside and 100 is not. |local| is
  // already set even for a point outside.
  return p.x >= 0 && p.y >= 0 && p.x < GetWidth() && p.y < GetHeight();
}

HRESULT PseudoView::DragEnter(IDataObject* data,
                              DWORD,
                              POINTL point,
                              DWORD* effect) {
  if (drag_data_)
    drag_data_->Release();
  drag_data_ = data;
  if (drag_data_)
    drag_data_->AddRef();
  POINT screen = {point.x, point.y};
  WindowContainer* window = GetWindowContainer();
  // The helper is given the incoming *effect, so it is called before that is reset to
  // DROPEFFECT_NONE.
  if (IDropTargetHelper* image = DragImage()) {
    image->DragEnter(window ? window->GetHwnd() : nullptr, data, &screen,
                     *effect);
  }
  *effect = DROPEFFECT_NONE;
  POINT local;
  if (ContainsScreenPoint(point, &local)) {
    // Asks from this view upwards, not from the control under the point, and reports copy for any
    // nonzero operation; DragOver then gives the effect of the view under the point.
    if (PseudoView* target = FindDropTarget(this, data)) {
      target->OnDragEntered(data, nullptr);
      if (target->OnDragUpdated(data, nullptr) != 0)
        *effect = DROPEFFECT_COPY;
    }
  }
  return S_OK;
}

HRESULT PseudoView::DragOver(DWORD, POINTL point, DWORD* effect) {
  POINT screen = {point.x, point.y};
  if (IDropTargetHelper* image = DragImage())
    image->DragOver(&screen, *effect);
  *effect = DROPEFFECT_NONE;
  POINT local;
  if (ContainsScreenPoint(point, &local)) {
    if (PseudoView* target =
            FindDropTarget(GetEventHandlerForPoint(local), drag_data_)) {
      *effect = EffectOf(target->OnDragUpdated(drag_data_, nullptr));
    }
  }
  return S_OK;
}

HRESULT PseudoView::DragLeave() {
  if (IDropTargetHelper* image = DragImage())
    image->DragLeave();
  // The target is looked up before the release, since CanDrop is given the data object.
  if (PseudoView* target = FindDropTarget(this, drag_data_))
    target->OnDragExited();
  if (drag_data_)
    drag_data_->Release();
  drag_data_ = nullptr;
  return S_OK;
}

HRESULT PseudoView::Drop(IDataObject* data,
                         DWORD,
                         POINTL point,
                         DWORD* effect) {
  POINT screen = {point.x, point.y};
  if (IDropTargetHelper* image = DragImage())
    image->Drop(data, &screen, *effect);
  *effect = DROPEFFECT_NONE;
  POINT local;
  if (ContainsScreenPoint(point, &local)) {
    if (PseudoView* target =
            FindDropTarget(GetEventHandlerForPoint(local), data)) {
      // The operation is asked for once more at the drop, but the answer of OnPerformDrop is what
      // the source gets as the effect.
      const int operation = target->OnDragUpdated(data, nullptr);
      *effect = EffectOf(target->OnPerformDrop(data, nullptr, operation));
    }
  }
  if (drag_data_)
    drag_data_->Release();
  drag_data_ = nullptr;
  return S_OK;
}

}  // namespace internal
}  // namespace velk_ui
