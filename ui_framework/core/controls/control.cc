/*
 * Gives a UI element its geometry, visibility, focus, input handling, skinning and peer links,
 * inside a tree whose root may own a real window. Messages enter through HandleMessage, which
 * routes them to the On... virtuals; the defaults here do little beyond calling a stored handler.
 * Changes to bounds, text or visibility go through Invalidate, which climbs parent_ and converts
 * the dirty area into the coordinates of the nearest host. Focus and capture are kept by the host
 * at the root, so a detached control has neither. bounds_ is relative to the parent, while input
 * and painting use a local rectangle that starts at 0,0.
 */
#include "ui_framework/core/controls/control.h"

#include <algorithm>
#include <map>

#include "ui_framework/core/base/rect_util.h"
#include "ui_framework/core/base/ui_messages.h"
#include "ui_framework/core/base/ui_thread.h"
#include "ui_framework/core/controls/container.h"
#include "ui_framework/core/controls/control_host.h"
#include "ui_framework/core/input/key_event.h"
#include "ui_framework/core/input/message_params.h"
#include "ui_framework/core/input/mouse_event.h"
#include "ui_framework/core/skin/skin_attribute.h"
#include "ui_framework/core/skin/skin_item.h"
#include "ui_framework/core/skin/skin_manager.h"

namespace velk_ui {

namespace {

const int kCursorIds[] = {0x7F00, 0x7F01, 0x7F02, 0x7F03, 0x7F04,
                          0x7F82, 0x7F83, 0x7F84, 0x7F85, 0x7F86,
                          0x7F88, 0x7F89, 0x7F8A, 0x7F8B};

// The map is never deleted, so lookups stay valid even while static objects are being destroyed at
// exit.
std::map<int, HCURSOR>& CursorTable() {
  // Cursors are shared system objects, loaded once for the process.
  static std::map<int, HCURSOR>* table = new std::map<int, HCURSOR>;
  return *table;
}

void FillCursorTable() {
  std::map<int, HCURSOR>& table = CursorTable();
  // A filled table means the work is done, so the constructor and CursorFor can both call this
  // freely.
  if (!table.empty())
    return;
  for (int id : kCursorIds)
    table[id] = LoadCursorW(nullptr, MAKEINTRESOURCEW(id));
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right &&
         a.bottom == b.bottom;
}

}  // namespace

Control::Control() {
  DCHECK_ON_UI_THREAD();
  FillCursorTable();
}

// Handlers are cleared first so that the detaching below cannot call them. Virtual calls made from
// here reach Control's own versions, because the derived part is already gone.
Control::~Control() {
  DCHECK_ON_UI_THREAD();
  mouse_enter_ = nullptr;
  mouse_leave_ = nullptr;
  focus_ = nullptr;
  bounds_function_ = nullptr;
  if (SkinManager* manager = SkinManager::global())
    manager->UnbindControl(this);
  SetParent(nullptr);
  // Each pass removes the front entry from links_, so the loop ends. It also takes this control
  // out of the peer's list, which would otherwise keep a dangling pointer.
  while (!links_.empty())
    Unlink(links_.front(), this);
}

HRESULT Control::QueryInterface(REFIID iid, void** out) {
  if (!out)
    return E_POINTER;
  // Only IUnknown is answered. The cast goes through IDropTarget to pick one fixed base, so
  // repeated queries return the same identity pointer, as COM requires.
  if (!IsEqualGUID(iid, IID_IUnknown)) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  *out = static_cast<IUnknown*>(static_cast<IDropTarget*>(this));
  return S_OK;
}

// There is no reference count: holding a COM reference does not keep the control alive, and
// Release never deletes it. The control must outlive anything that holds its interface.
ULONG Control::AddRef() {
  return 1;
}

ULONG Control::Release() {
  return 1;
}

// By default a control refuses drops: it reports success but sets the effect to DROPEFFECT_NONE. A
// derived class overrides these methods to accept data.
HRESULT Control::DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) {
  if (!data || !effect)
    return E_INVALIDARG;
  *effect = DROPEFFECT_NONE;
  return S_OK;
}

HRESULT Control::DragOver(DWORD, POINTL, DWORD* effect) {
  if (!effect)
    return E_INVALIDARG;
  *effect = DROPEFFECT_NONE;
  return S_OK;
}

HRESULT Control::DragLeave() {
  return S_OK;
}

HRESULT Control::Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) {
  if (!data || !effect)
    return E_INVALIDARG;
  *effect = DROPEFFECT_NONE;
  return S_OK;
}

HRESULT Control::QueryContinueDrag(BOOL escape_pressed, DWORD key_state) {
  // Escape is tested before the button, so it cancels even if the button was released at the same
  // moment.
  if (escape_pressed) {
    OnDragCancel();
    return DRAGDROP_S_CANCEL;
  }
  // The drag goes on for as long as the left button is down; letting go of it is what triggers the
  // drop.
  if (key_state & MK_LBUTTON)
    return S_OK;
  POINT cursor = {0, 0};
  GetCursorPos(&cursor);
  // The source is told, in screen coordinates, before DRAGDROP_S_DROP is returned, and so before
  // OLE calls Drop on the target.
  OnDragDrop(&cursor);
  return DRAGDROP_S_DROP;
}

HRESULT Control::GiveFeedback(DWORD) {
  return DRAGDROP_S_USEDEFAULTCURSORS;
}

void Control::OnDragCancel() {}

void Control::OnDragDrop(POINT*) {}

// static
HCURSOR Control::CursorFor(int id) {
  FillCursorTable();
  auto found = CursorTable().find(id);
  // An unknown id gives null. Passed on to ::SetCursor, as WM_SETCURSOR handling does, null
  // removes the pointer from the screen.
  return found == CursorTable().end() ? nullptr : found->second;
}

int Control::GetLeft() const {
  return bounds_.left;
}

int Control::GetTop() const {
  return bounds_.top;
}

int Control::GetWidth() const {
  return bounds_.right - bounds_.left;
}

int Control::GetHeight() const {
  return bounds_.bottom - bounds_.top;
}

RECT Control::GetBounds() const {
  return bounds_;
}

// A null rect means an empty one at 0,0. The constraints are applied before the comparison, so a
// request that clamps to the current bounds does nothing.
void Control::SetBounds(const RECT* rect) {
  DCHECK_ON_UI_THREAD();
  RECT wanted = rect ? *rect : RECT{0, 0, 0, 0};
  ApplyConstraints(&wanted);
  if (SameRect(wanted, bounds_))
    return;
  const bool window = AsWindowContainer() != nullptr;
  // Records the full old rectangle in dirty_area_ while bounds_ still holds it. The second call,
  // after the move, then repaints both the old place and the new one.
  if (!window)
    Invalidate(nullptr);
  RECT old = bounds_;
  bounds_ = wanted;
  OnBoundsChanged(&old, true);
  if (!window)
    Invalidate(nullptr);
}

bool Control::IsVisible() const {
  return visible_;
}

void Control::SetVisible(bool visible) {
  DCHECK_ON_UI_THREAD();
  if (visible == visible_)
    return;
  // Invalidate ignores hidden controls, so hiding must repaint before the flag changes and showing
  // must repaint after it.
  if (visible_)
    Invalidate(nullptr);
  visible_ = visible;
  if (!visible) {
    // A hidden control must not stay referenced by the window, for example as its focused or
    // capturing control.
    if (ControlHost* window = GetControlHost())
      window->ReleaseControlRefs(this, true);
  } else {
    Invalidate(nullptr);
  }
}

// With include_ancestors, one disabled ancestor is enough to disable the control. Without it, only
// the control's own flag counts, which is also what CanFocus looks at.
bool Control::IsEnabled(bool include_ancestors) const {
  if (!enabled_)
    return false;
  if (include_ancestors && parent_)
    return parent_->IsEnabled(true);
  return true;
}

void Control::SetEnabled(bool enabled) {
  DCHECK_ON_UI_THREAD();
  if (enabled == enabled_)
    return;
  enabled_ = enabled;
  Invalidate(nullptr);
}

bool Control::CanFocus() const {
  return visible_ && enabled_ && !no_focus_;
}

bool Control::HasFocus() const {
  ControlHost* window = const_cast<Control*>(this)->GetControlHost();
  return CanFocus() && window && window->focused_control() == this;
}

// Returns whether the requested state was reached. Without a window, giving up focus trivially
// succeeds and taking it fails. Passing false clears the window's focus whichever control holds
// it.
bool Control::SetFocus(bool focus) {
  DCHECK_ON_UI_THREAD();
  ControlHost* window = GetControlHost();
  if (!window)
    return !focus;
  if (focus)
    return window->SetFocusedControl(this) == this;
  window->SetFocusedControl(nullptr);
  return window->focused_control() == nullptr;
}

std::wstring Control::GetTooltipText(int, int, bool*) {
  return tooltip_;
}

bool Control::WantsTabKey() const {
  return false;
}

bool Control::WantsReturnKey() const {
  return false;
}

bool Control::WantsEscapeKey() const {
  return false;
}

void Control::SetTabIndex(int index) {
  // The tab order belongs to the parent, so without one the index is dropped and not remembered.
  if (parent_)
    parent_->SetChildIndex(this, Container::kTabOrder, index);
}

const char* Control::GetTypeName() const {
  return "Control";
}

void Control::SetText(const wchar_t* text) {
  DCHECK_ON_UI_THREAD();
  std::wstring value = text ? text : L"";
  if (value == text_)
    return;
  text_ = value;
  Invalidate(nullptr);
}

void Control::SetParent(Container* parent) {
  DCHECK_ON_UI_THREAD();
  if (parent == parent_)
    return;
  if (Container* old = parent_) {
    old->RemoveChild(this);
    if (visible_) {
      // dirty_area_ is already in the old parent's coordinates, so it can be passed to that parent
      // as a local rectangle to repaint the spot being left.
      RECT area = dirty_area_;
      old->Invalidate(&area);
    }
    clear_dirty_area();
  }
  // Set before AddChild and Invalidate: Invalidate climbs through parent_, and a nested SetParent
  // with the same parent returns at the equality test.
  parent_ = parent;
  if (parent) {
    parent->AddChild(this);
    if (visible_)
      Invalidate(nullptr);
  }
}

bool Control::ClipsToBounds() const {
  return true;
}

// Takes a rectangle in local coordinates, or null for the whole control. Example: a 100 by 50
// control at 10,20 gives 10,20,110,70 in its parent; if that parent is a plain container at 5,5
// inside the host, the host receives 15,25,115,75.
void Control::Invalidate(const RECT* rect) {
  DCHECK_ON_UI_THREAD();
  if (!visible_)
    return;
  // The last area is kept so that a control that moved also repaints the place it left.
  RECT previous = dirty_area_;
  RECT local = GetLocalRect();
  RECT area = rect ? *rect : local;
  // A control that does not clip may dirty pixels outside its own bounds, so its rectangle is left
  // uncut.
  if (rect && ClipsToBounds())
    area = IntersectRects(area, local);
  area = OffsetRectBy(area, bounds_.left, bounds_.top);
  dirty_area_ = area;
  Control* node = parent_;
  while (node) {
    if (!node->IsVisible())
      break;
    if (node->AsControlHost()) {
      RECT whole = node->GetLocalRect();
      // Equal areas need only one request, so the old one is sent only when it differs.
      if (!SameRect(previous, area)) {
        RECT old_part = IntersectRects(previous, whole);
        if (!IsRectEmpty(old_part))
          node->Invalidate(&old_part);
      }
      RECT new_part = IntersectRects(area, whole);
      if (!IsRectEmpty(new_part))
        node->Invalidate(&new_part);
      return;
    }
    // Both areas move up one level together, so that they are in the same coordinates when the
    // host compares them.
    area = OffsetRectBy(area, node->GetLeft(), node->GetTop());
    previous = OffsetRectBy(previous, node->GetLeft(), node->GetTop());
    node = node->parent();
  }
  // No window above, or a hidden ancestor: nothing will paint.
  clear_dirty_area();
}

WindowContainer* Control::GetWindowContainer() {
  Control* root = this;
  while (root->parent_)
    root = root->parent_;
  return root->AsWindowContainer();
}

const char* Control::GetSkinElementName() const {
  return element_name_;
}

SkinTarget* Control::GetSkinParent() {
  return parent_;
}

std::vector<SkinTarget*> Control::GetSkinChildren() {
  return {};
}

LRESULT Control::SendSkinMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  return SendMessage(message, wparam, lparam);
}

ControlHost* Control::GetControlHost() {
  Control* root = this;
  while (root->parent_)
    root = root->parent_;
  return root->AsControlHost();
}

// Adds offsets up to the root but not the root's own position, which the window accounts for.
// Local 3,4 in a control at 10,20 inside a panel at 5,5 becomes 18,29 before the system call. On
// failure the point has already been changed.
bool Control::ClientToScreen(POINT* point) {
  Control* node = this;
  while (node->parent_) {
    point->x += node->GetLeft();
    point->y += node->GetTop();
    node = node->parent_;
  }
  ControlHost* window = node->AsControlHost();
  if (!window || !window->GetHwnd())
    return false;
  return ::ClientToScreen(window->GetHwnd(), point) != FALSE;
}

bool Control::ScreenToClient(POINT* point) {
  Control* node = this;
  int dx = 0, dy = 0;
  while (node->parent_) {
    dx += node->GetLeft();
    dy += node->GetTop();
    node = node->parent_;
  }
  ControlHost* window = node->AsControlHost();
  bool found =
      window && window->GetHwnd() && ::ScreenToClient(window->GetHwnd(), point);
  // The offsets are subtracted even when no window was found, so callers must check the return
  // value before using the point.
  point->x -= dx;
  point->y -= dy;
  return found;
}

int Control::GetKindId() const {
  return 0;
}

void Control::BringToFront() {
  if (parent_) {
    // The highest z-order index is the front, so a parent with 4 children moves this one to index
    // 3.
    parent_->SetChildIndex(this, Container::kZOrder,
                           static_cast<int>(parent_->children().size()) - 1);
  }
}

void Control::SetMouseTransparent(bool transparent) {
  mouse_transparent_ = transparent;
}

// Clamps in place by moving only the right and bottom edges. With a minimum width of 50, left 10
// and right 30 become 10 and 60. The maximum is applied after the minimum, so it wins if the two
// conflict.
RECT* Control::ApplyConstraints(RECT* rect) {
  // The unclamped request is kept, since the rectangle itself is overwritten below.
  requested_bounds_ = *rect;
  if (rect->right - rect->left < min_width_)
    rect->right = rect->left + min_width_;
  if (rect->right - rect->left > max_width_)
    rect->right = rect->left + max_width_;
  if (rect->bottom - rect->top < min_height_)
    rect->bottom = rect->top + min_height_;
  if (rect->bottom - rect->top > max_height_)
    rect->bottom = rect->top + max_height_;
  return rect;
}

void Control::OnBoundsChanged(const RECT*, bool) {}

// Returns true if the message was handled. Only some cases write *result, so the caller must
// initialise it, as SendMessage does with 0.
bool Control::HandleMessage(UINT message,
                            WPARAM wparam,
                            LPARAM lparam,
                            LRESULT* result) {
  DCHECK_ON_UI_THREAD();
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Invalidate(nullptr);
      if (focus_)
        focus_(this, message == WM_SETFOCUS);
      return false;
    case WM_PAINT: {
      // wparam carries a Canvas pointer here, not a device context as in the system's own
      // WM_PAINT.
      Canvas* canvas = reinterpret_cast<Canvas*>(wparam);
      if (!canvas || !visible_)
        return false;
      Paint(canvas);
      return true;
    }
    case WM_SETCURSOR:
      ::SetCursor(enabled_ ? CursorFor(cursor_id_) : CursorFor(0x7F00));
      return true;
    case WM_KEYDOWN:
      *result = 0;
      return OnKeyDown(KeyEvent(message, wparam, lparam));
    case WM_KEYUP:
      *result = 0;
      return OnKeyUp(KeyEvent(message, wparam, lparam));
    case WM_CHAR:
      *result = 0;
      return OnChar(KeyEvent(message, wparam, lparam));
    case WM_MOUSEMOVE:
      if (mouse_transparent_)
        return false;
      *result = 0;
      return OnMouseMove(MouseEvent(message, wparam, lparam));
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
      if (mouse_transparent_)
        return false;
      return HandlePress(message, wparam, lparam, result);
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_XBUTTONUP:
      if (mouse_transparent_)
        return false;
      return HandleRelease(message, wparam, lparam, result);
    case WM_LBUTTONDBLCLK:
      HandleDoubleClick(message, wparam, lparam);
      return true;
    case WM_MOUSEWHEEL:
      *result = 0;
      return OnMouseWheel(MouseEvent(message, wparam, lparam));
    case WM_MOUSEHWHEEL:
      *result = 0;
      return OnMouseHWheel(MouseEvent(message, wparam, lparam));
    case UIM_MOUSEENTER:
      OnMouseEnter(SignedLow(lparam), SignedHigh(lparam));
      return true;
    case UIM_MOUSELEAVE:
      OnMouseLeave();
      return true;
    case UIM_APPLYSKIN:
      // Values set before the exception stay in place, so a skin may end up partly applied.
      try {
        ApplySkin(wparam != 0, reinterpret_cast<SkinItem*>(lparam));
      } catch (const SkinAttributeError&) {
        // A malformed attribute skips the rest of this control's skin.
      }
      return false;
    case UIM_WINDOWCREATED:
      OnWindowCreated();
      return false;
    case UIM_WINDOWDESTROYED:
      OnWindowDestroyed();
      return false;
    case UIM_SKINCHANGED:
      OnSkinChanged();
      return false;
    default:
      return false;
  }
}

bool Control::HandlePress(UINT message,
                          WPARAM wparam,
                          LPARAM lparam,
                          LRESULT* result) {
  ControlHost* window = GetControlHost();
  if (capture_on_press_ && window)
    window->SetCaptureControl(this);
  // Tests the button state, not the message, so a right press with the left button up clears any
  // pending click.
  pressed_ = (wparam & MK_LBUTTON) != 0;
  if (pressed_ && focus_on_click_ && !no_focus_)
    SetFocus(true);
  else
    DropWindowFocus();
  *result = 0;
  return OnMouseDown(MouseEvent(message, wparam, lparam));
}

bool Control::HandleRelease(UINT message,
                            WPARAM wparam,
                            LPARAM lparam,
                            LRESULT* result) {
  // The system leaves the released button out of wparam. It is added back so that OnMouseUp can
  // see which button the event is about.
  if (message == WM_LBUTTONUP)
    wparam |= MK_LBUTTON;
  else if (message == WM_RBUTTONUP)
    wparam |= MK_RBUTTON;
  ControlHost* window = GetControlHost();
  // Capture is given up before any handler runs, so OnMouseUp and OnClick execute without it.
  if (capture_on_press_ && window)
    window->SetCaptureControl(nullptr);
  const MouseEvent event(message, wparam, lparam);
  *result = 0;
  bool handled = OnMouseUp(event);
  const int x = event.x();
  const int y = event.y();
  if (pressed_) {
    // Cleared before OnClick, so messages handled inside a click handler do not find the press
    // still pending.
    pressed_ = false;
    // A press that is dragged off the control and released outside it makes no click.
    if (RectContains(GetLocalRect(), x, y))
      OnClick(x, y);
  } else if (message == WM_RBUTTONUP) {
    // Reached only when no left press is pending, and without the bounds test that a click has to
    // pass.
    OnRightClick(x, y);
  }
  return handled;
}

void Control::HandleDoubleClick(UINT, WPARAM, LPARAM lparam) {
  ControlHost* window = GetControlHost();
  // Decided once, so that the release at the end matches the capture taken here even if
  // OnDoubleClick changes a flag.
  bool capture = !mouse_transparent_ && capture_on_press_ && window;
  if (capture)
    window->SetCaptureControl(this);
  POINT point = {SignedLow(lparam), SignedHigh(lparam)};
  // Going to the screen and back turns the local point into window client coordinates. For a
  // control at 10,20 directly in the host, local 3,4 arrives as 13,24. Without a usable window the
  // point is 0,0.
  if (window && window->GetHwnd() && ClientToScreen(&point)) {
    ::ScreenToClient(window->GetHwnd(), &point);
  } else {
    point = POINT{0, 0};
  }
  OnDoubleClick(point.x, point.y);
  if (capture)
    window->SetCaptureControl(nullptr);
}

void Control::OnClick(int, int) {
  if (click_)
    click_(this);
}

void Control::OnRightClick(int, int) {
  if (right_click_)
    right_click_(this);
}

void Control::OnDoubleClick(int, int) {}

void Control::Paint(Canvas*) {}

// Button, move and key defaults report the event as handled, while the wheel defaults further down
// do not.
bool Control::OnMouseDown(const MouseEvent&) {
  return true;
}

bool Control::OnMouseMove(const MouseEvent&) {
  return true;
}

bool Control::OnMouseUp(const MouseEvent&) {
  return true;
}

bool Control::OnMouseWheel(const MouseEvent&) {
  return false;
}

bool Control::OnMouseHWheel(const MouseEvent&) {
  return false;
}

bool Control::OnKeyDown(const KeyEvent&) {
  return true;
}

bool Control::OnKeyUp(const KeyEvent&) {
  return true;
}

bool Control::OnChar(const KeyEvent&) {
  return true;
}

void Control::OnMouseEnter(int, int) {
  if (mouse_enter_)
    mouse_enter_(this);
}

void Control::OnMouseLeave() {
  if (mouse_leave_)
    mouse_leave_(this);
}

void Control::ApplySkin(bool layout, SkinItem* item) {
  DCHECK_ON_UI_THREAD();
  // The custom handler runs first, even with a null item, so skin values read below override what
  // it set.
  if (skin_)
    skin_(layout, item);
  if (layout) {
    if (!item)
      return;
    // The order is minimum width, minimum height, maximum width, maximum height. A missing
    // attribute asks for 0 and kMaxSize.
    const int32_t* constraints = item->GetRect("Constraints");
    int min_w = constraints ? constraints[0] : 0;
    int min_h = constraints ? constraints[1] : 0;
    int max_w = constraints ? constraints[2] : kMaxSize;
    int max_h = constraints ? constraints[3] : kMaxSize;
    // A limit that would cross its opposite is ignored, which keeps minimum at or below maximum.
    // From a range of 0 to 1000, a skin asking for 250 to 200 sets the minimum to 250 and leaves
    // the maximum at 1000.
    if (min_w <= max_width_)
      min_width_ = min_w;
    if (max_w >= min_width_)
      max_width_ = max_w;
    if (min_h <= max_height_)
      min_height_ = min_h;
    if (max_h >= min_height_)
      max_height_ = max_h;
    const uint32_t* anchors = item->GetAnchors();
    anchors_ =
        static_cast<uint8_t>(anchors ? *anchors : kAnchorLeft | kAnchorTop);
    if (position_from_skin_) {
      const int32_t* position = item->GetRect("Position");
      skin_position_ =
          position ? RECT{position[0], position[1], position[2], position[3]}
                   : RECT{0, 0, 0, 0};
      RECT bounds = skin_position_;
      // Must follow the constraints above, because SetBounds clamps against them.
      SetBounds(&bounds);
    }
    // With neither side anchored, the distance from the parent's middle to the left edge is
    // stored. A parent 400 wide and a left of 150 give 50. This needs the final bounds, so it
    // comes after SetBounds.
    if (!(anchors_ & (kAnchorLeft | kAnchorRight))) {
      center_offset_x_ = parent_ ? parent_->GetWidth() / 2 - GetLeft() : 0;
    }
    if (!(anchors_ & (kAnchorTop | kAnchorBottom))) {
      center_offset_y_ = parent_ ? parent_->GetHeight() / 2 - GetTop() : 0;
    }
  }
  // Text attributes apply on non-layout passes too, and a missing one keeps its current value.
  if (item) {
    if (const uint32_t* size = item->GetInt("TextSize"))
      text_size_ = static_cast<int>(*size);
    if (const uint32_t* color = item->GetColor("TextColor"))
      text_color_ = *color;
  }
}

void Control::OnSkinChanged() {}
void Control::OnLinkedControlDestroyed(Control*) {}
void Control::OnWindowCreated() {}
void Control::OnWindowDestroyed() {}

// Delivers directly to this control, without the system queue. An unhandled message returns 0, the
// same as a handled one that leaves the result alone.
LRESULT Control::SendMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  HandleMessage(message, wparam, lparam, &result);
  return result;
}

RECT Control::GetLocalRect() const {
  return RECT{0, 0, GetWidth(), GetHeight()};
}

RectF Control::GetLocalRectF() const {
  return RectF{0, 0, static_cast<float>(GetWidth()),
               static_cast<float>(GetHeight())};
}

// Both levels must agree: the system capture must be on the host's window, and the host must name
// this control as its capturing one.
bool Control::HasCapture() const {
  ControlHost* window = const_cast<Control*>(this)->GetControlHost();
  return window && window->GetHwnd() && GetCapture() == window->GetHwnd() &&
         window->capture_control() == this;
}

void Control::DropWindowFocus() {
  ControlHost* window = GetControlHost();
  if (!window)
    return;
  Control* focused = window->focused_control();
  if (focused && focused != this) {
    // The old control is notified while the window still names it as focused; only then is the
    // focus cleared.
    focused->SendMessage(WM_KILLFOCUS, 0, 0);
    window->SetFocusedControl(nullptr);
  }
}

// static
bool Control::IsDescendantOf(const Control* control, const Control* ancestor) {
  if (!control || !ancestor)
    return false;
  // Starts at the parent, so a control is not its own descendant.
  for (const Control* node = control->parent_; node; node = node->parent_) {
    if (node == ancestor)
      return true;
  }
  return false;
}

// static
void Control::Link(Control* a, Control* b) {
  if (!a || !b || a == b)
    return;
  if (std::find(a->links_.begin(), a->links_.end(), b) == a->links_.end())
    a->links_.push_back(b);
  if (std::find(b->links_.begin(), b->links_.end(), a) == b->links_.end())
    b->links_.push_back(a);
}

// static
void Control::Unlink(Control* a, Control* b) {
  if (!a || !b)
    return;
  auto in_b = std::find(b->links_.begin(), b->links_.end(), a);
  if (in_b != b->links_.end()) {
    // Erased before the callback, so the callback sees a list that no longer contains the other
    // control.
    b->links_.erase(in_b);
    b->OnLinkedControlDestroyed(a);
  }
  // Looked up only after the first callback, since that callback may change the list and
  // invalidate an earlier iterator.
  auto in_a = std::find(a->links_.begin(), a->links_.end(), b);
  if (in_a != a->links_.end()) {
    a->links_.erase(in_a);
    a->OnLinkedControlDestroyed(b);
  }
}

// Changes only the limits; the current bounds stay as they are until the next SetBounds.
void Control::SetMinSize(int width, int height) {
  min_width_ = width;
  min_height_ = height;
}

void Control::SetMaxSize(int width, int height) {
  max_width_ = width;
  max_height_ = height;
}

void Control::ClearEventFunctions() {
  mouse_enter_ = nullptr;
  mouse_leave_ = nullptr;
  focus_ = nullptr;
  bounds_function_ = nullptr;
}

// Each event holds a single function, so setting one replaces the last. An empty function turns
// the event off, because callers test it first.
void Control::SetMouseEnterHandler(ControlFunction function) {
  mouse_enter_ = std::move(function);
}

void Control::SetMouseLeaveHandler(ControlFunction function) {
  mouse_leave_ = std::move(function);
}

void Control::SetSkinHandler(SkinFunction function) {
  skin_ = std::move(function);
}

void Control::SetFocusHandler(FocusFunction function) {
  focus_ = std::move(function);
}

void Control::SetClickHandler(ControlFunction function) {
  click_ = std::move(function);
}

void Control::SetRightClickHandler(ControlFunction function) {
  right_click_ = std::move(function);
}

void Control::SetBoundsHandler(BoundsFunction function) {
  bounds_function_ = std::move(function);
}

}  // namespace velk_ui
