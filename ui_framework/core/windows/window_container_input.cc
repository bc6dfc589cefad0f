// WindowContainer: input routing (hover, capture, focus, tooltips, the
// cursor, mouse, wheel and keys) and the drags dropped on the window.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/window_manager.h"
#include "ui_framework/core/base/ui_messages.h"
#include "ui_framework/core/controls/window_control.h"
#include "ui_framework/core/input/message_params.h"
#include "ui_framework/core/windows/click_listeners.h"
#include "ui_framework/core/windows/hint_window.h"
#include "ui_framework/core/windows/window_container.h"

namespace velk_ui {

namespace {

// The framework window that last had the mouse.
HWND g_last_mouse_window = nullptr;
// True only while PreTranslateMessage sends a wheel message on. SendMessageW returns after the
// receiving window is done, so a container of this process that would forward the same wheel again
// finds the flag set and swallows it; without it two windows could pass one message back and forth
// forever.
bool g_forwarding_wheel = false;

// |hwnd| is a hosted foreign window or lies inside one; such a window may
// belong to another process and still takes the wheel from its host.
bool InsideHostedWindow(HWND hwnd) {
  for (HWND hosted : WindowControl::HostedWindows()) {
    // IsChild matches descendants at any depth but not the window itself, hence the separate
    // comparison.
    if (hwnd == hosted || IsChild(hosted, hwnd))
      return true;
  }
  return false;
}

// What the click listeners hear of: a press in the window, or its
// activation by the user.
bool IsClickOrActivation(UINT message, WPARAM wparam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
      return true;
    case WM_ACTIVATE:
      // The high word of wparam holds the minimized state, so only the low word tells whether the
      // window is activated.
      return LOWORD(wparam) != WA_INACTIVE;
    default:
      return false;
  }
}

}  // namespace

// Moves the keyboard focus inside this window and returns the control that now has it. A refusal
// returns null and leaves focused_ alone; a null argument clears the focus and also returns null.
Control* WindowContainer::SetFocusedControl(Control* control) {
  if (control && control->CanFocus()) {
    // One hidden or disabled ancestor is enough to refuse.
    for (Control* node = control->parent(); node; node = node->parent()) {
      if (!node->IsVisible() || !node->IsEnabled(false))
        return nullptr;
    }
  }
  if (control == focused_)
    return control;
  Control* old = focused_;
  // Stored before any message goes out, so a WM_KILLFOCUS handler that asks for the focus already
  // finds the new control.
  focused_ = control;
  if (old)
    old->SendMessage(WM_KILLFOCUS, 0, 0);
  if (!control)
    return nullptr;
  if (control->OwnsNativeWindow()) {
    // If this window had the native focus, ::SetFocus makes it receive WM_KILLFOCUS. HandleTabKey
    // then finds the child among the window controls and sees that focused_ already names it, so
    // the new control isn't told that it lost the focus.
    HWND native = static_cast<WindowControl*>(control)->GetHwnd();
    if (native)
      ::SetFocus(native);
  } else {
    // A control without its own window gets its keys through this one, so this one needs the
    // native focus.
    if (hwnd_ && GetFocus() != hwnd_)
      ::SetFocus(hwnd_);
    control->SendMessage(WM_SETFOCUS, 0, 0);
  }
  return control;
}

// While capture_ is set, RouteMouse gives it the mouse messages wherever the cursor is, and a
// disabled target no longer stops them. Null ends the capture.
void WindowContainer::SetCaptureControl(Control* control) {
  capture_ = control;
  if (control) {
    if (hwnd_ && GetCapture() != hwnd_)
      SetCapture(hwnd_);
    // The hover moves to the capturing control at once, reported at the control's own origin and
    // not at the cursor. From then on capture_ equals hover_, which makes TrackHover leave the
    // hover alone.
    POINT origin = {0, 0};
    control->ClientToScreen(&origin);
    SetHoverControl(control, origin.x, origin.y);
  } else if (hwnd_ && GetCapture() == hwnd_) {
    // Reached only if this window holds the native capture, so the capture of another window
    // stays.
    ReleaseCapture();
  }
}

// Sends the enter and leave messages for a change of hover. A parent counts as still entered while
// the mouse is over its descendant: going from a panel to a button in it sends only the button's
// enter, going back only the button's leave, and going between siblings sends both.
void WindowContainer::SetHoverControl(Control* control,
                                      int screen_x,
                                      int screen_y) {
  if (control == hover_)
    return;
  Control* old = hover_;
  if (old && old != this && !Control::IsDescendantOf(control, old)) {
    POINT point = {screen_x, screen_y};
    old->ScreenToClient(&point);
    old->SendMessage(UIM_MOUSELEAVE, 0, PackPoint(point.x, point.y));
  }
  // Null means that the mouse left the window, so the window itself hears of it after the old
  // control. hover_ still names the old control while both messages run.
  if (!control) {
    SendMessage(UIM_MOUSELEAVE, 0, 0);
    if (g_last_mouse_window == hwnd_)
      g_last_mouse_window = nullptr;
    hover_ = nullptr;
    return;
  }
  // The mouse comes from elsewhere. The earlier window gets a posted WM_MOUSELEAVE and clears its
  // own hover later; by then g_last_mouse_window names this window, so the comparison above keeps
  // that late leave from wiping it.
  if (g_last_mouse_window != hwnd_) {
    if (g_last_mouse_window && IsWindow(g_last_mouse_window))
      PostMessageW(g_last_mouse_window, WM_MOUSELEAVE, 0, 0);
    g_last_mouse_window = hwnd_;
    POINT point = {screen_x, screen_y};
    ScreenToClient(&point);
    SendMessage(UIM_MOUSEENTER, 0, PackPoint(point.x, point.y));
  }
  if (control != this && !Control::IsDescendantOf(old, control)) {
    POINT point = {screen_x, screen_y};
    control->ScreenToClient(&point);
    control->SendMessage(UIM_MOUSEENTER, 0, PackPoint(point.x, point.y));
  }
  hover_ = control;
}

// Drops the pointers this window keeps to a control and, children first, to its whole subtree.
// With |hiding| the cancel control stays registered, since a hidden control can be shown again.
void WindowContainer::ReleaseControlRefs(Control* control, bool hiding) {
  if (!control)
    return;
  if (Container* container = control->AsContainer()) {
    // A copy, so the loop stays valid if a handler called below changes the child list.
    std::vector<Control*> children = container->children();
    for (Control* child : children)
      ReleaseControlRefs(child, hiding);
  }
  if (!hiding && cancel_ == control)
    cancel_ = nullptr;
  if (focused_ == control) {
    // Cleared before the message, so a focus that the handler sets itself isn't wiped afterwards.
    focused_ = nullptr;
    control->SendMessage(WM_KILLFOCUS, 0, 0);
  }
  if (capture_ == control) {
    capture_ = nullptr;
    if (hwnd_ && GetCapture() == hwnd_)
      ReleaseCapture();
  }
  // The window forgets the mouse altogether here; the next mouse message sets the hover anew and
  // sends the enter messages again.
  if (hover_ == control) {
    POINT cursor = {0, 0};
    GetCursorPos(&cursor);
    SetHoverControl(nullptr, cursor.x, cursor.y);
  }
  if (pressed_control_ == control)
    pressed_control_ = nullptr;
  if (drop_control_ == control)
    drop_control_ = nullptr;
}

Control* WindowContainer::DropControlAt(POINTL point) {
  POINT client = {point.x, point.y};
  if (!hwnd_ || !::ScreenToClient(hwnd_, &client))
    return nullptr;
  return HitTest(client.x, client.y, false, true);
}

// Leaves the old control before entering the new one, so two controls never hold the drag at once.
// |control| must not be null, and drag_data_ must be set because the new control is given it.
HRESULT WindowContainer::SwitchDropControl(Control* control,
                                           DWORD keys,
                                           POINTL point,
                                           DWORD* effect) {
  if (drop_control_)
    drop_control_->DragLeave();
  drop_control_ = control;
  return control->DragEnter(drag_data_, keys, point, effect);
}

// Starts a drag. A non-null drag_data_ marks one in progress: DragOver, DragLeave and Drop do
// nothing without it, so a drag that a disabled window turned away here stays ignored until it
// enters again.
HRESULT WindowContainer::DragEnter(IDataObject* data,
                                   DWORD keys,
                                   POINTL point,
                                   DWORD* effect) {
  if (!hwnd_ || !IsWindowEnabled(hwnd_))
    return S_OK;
  HRESULT hr = Control::DragEnter(data, keys, point, effect);
  if (FAILED(hr))
    return hr;
  // A DragEnter without the DragLeave of an earlier drag ends that one.
  DragLeave();
  drag_data_ = data;
  // DragOver is given no data object, yet a control reached later needs one for its DragEnter. The
  // reference is held for that and released in DragLeave.
  drag_data_->AddRef();
  Control* control = DropControlAt(point);
  if (!control)
    return hr;
  return SwitchDropControl(control, keys, point, effect);
}

HRESULT WindowContainer::DragOver(DWORD keys, POINTL point, DWORD* effect) {
  if (!drag_data_)
    return S_OK;
  if (!effect)
    return E_INVALIDARG;
  Control* control = DropControlAt(point);
  if (!control) {
    // Off every control: the one it was over is left.
    if (drop_control_)
      drop_control_->DragLeave();
    drop_control_ = nullptr;
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  // A newly reached control answers this call through its DragEnter and gets DragOver from the
  // next call on.
  if (control != drop_control_)
    return SwitchDropControl(control, keys, point, effect);
  return control->DragOver(keys, point, effect);
}

// Ends the drag for each way out: a real leave, a drop, and a new DragEnter. A second call finds
// drag_data_ null and does nothing.
HRESULT WindowContainer::DragLeave() {
  if (!drag_data_)
    return S_OK;
  if (drop_control_)
    drop_control_->DragLeave();
  drop_control_ = nullptr;
  IDataObject* data = drag_data_;
  // The members are cleared before Release, so a call that comes back in from there sees no drag.
  drag_data_ = nullptr;
  data->Release();
  return S_OK;
}

HRESULT WindowContainer::Drop(IDataObject* data,
                              DWORD keys,
                              POINTL point,
                              DWORD* effect) {
  if (!drag_data_)
    return S_OK;
  if (!data || !effect)
    return E_INVALIDARG;
  Control* control = DropControlAt(point);
  if (!control) {
    DragLeave();
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  if (control != drop_control_) {
    // The drop can land on a control that the last DragOver did not reach, so that control is
    // entered first. It works on a copy of the effect, which leaves the caller's value untouched
    // for the Drop below.
    DWORD entered = *effect;
    SwitchDropControl(control, keys, point, &entered);
  }
  // The window's drag state is gone before the control's Drop runs, which may take long or start
  // another drag. The control therefore sees DragLeave and then Drop; |data| is the caller's and
  // outlives the reference released here.
  DragLeave();
  return control->Drop(data, keys, point, effect);
}

// Takes a message through the stages below in a fixed order; the first one that returns true
// consumes it. False leaves it to the caller's normal handling. |result| is not written on every
// true path.
bool WindowContainer::PreTranslateMessage(UINT message,
                                          WPARAM wparam,
                                          LPARAM lparam,
                                          LRESULT* result) {
  if (IsClickOrActivation(message, wparam))
    NotifyClickListeners(hwnd_);
  Control* target = nullptr;
  if (IsMouseMessage(message)) {
    // Read as signed, since coordinates are negative left of or above the origin. Wheel messages
    // carry screen coordinates and other client mouse messages carry client ones, so only the
    // wheel is converted.
    POINT point = {SignedLow(lparam), SignedHigh(lparam)};
    if (IsWheel(message))
      ScreenToClient(&point);
    target = HitTest(point.x, point.y, true, true);
  }
  if (!target)
    target = this;
  // Comes before the check for disabled targets, so a disabled control can still show its tooltip.
  TrackTooltip(message, lparam);
  if (IsWheel(message)) {
    POINT screen = {SignedLow(lparam), SignedHigh(lparam)};
    HWND under = WindowFromPoint(screen);
    DWORD process = 0;
    if (under)
      GetWindowThreadProcessId(under, &process);
    if (under && under != hwnd_ &&
        (process == GetCurrentProcessId() || InsideHostedWindow(under))) {
      // A window that would pass a forwarded wheel on again drops it
      // instead; the window under the cursor routes it as its own.
      if (g_forwarding_wheel)
        return true;
      g_forwarding_wheel = true;
      SendMessageW(under, message, wparam, lparam);
      g_forwarding_wheel = false;
      return true;
    }
  }
  // Only input obeys a disabled target; painting and life-cycle messages
  // of a disabled window keep flowing.
  const bool input = IsMouseMessage(message) || IsKeyMessage(message);
  // Key messages have no hit control, so for them |target| is the window itself. With a capture
  // the message goes to capture_, and the state of whatever lies under the cursor doesn't matter.
  if (input && !target->IsEnabled(true) && !capture_)
    return true;
  if (message == WM_SETCURSOR && UpdateCursor(lparam))
    return true;
  if (TrackHover(message, lparam, target))
    return true;
  if (RouteMouse(target, message, wparam, lparam, result))
    return true;
  if (HandleTabKey(message, wparam, lparam, result))
    return true;
  if (HandleKeyboard(message, wparam, lparam, result))
    return true;
  NotifyActivation(message, wparam);
  return false;
}

void WindowContainer::TrackTooltip(UINT message, LPARAM lparam) {
  HintWindow* hint = HintWindow::Instance();
  if (message == WM_MOUSEMOVE) {
    int x = SignedLow(lparam);
    int y = SignedHigh(lparam);
    Control* control = HitTest(x, y, false, false);
    std::wstring text;
    bool reset = false;
    if (control) {
      // The control is asked in its own coordinates, reached by way of the screen, while the hint
      // is placed in screen coordinates.
      POINT local = {x, y};
      ::ClientToScreen(hwnd_, &local);
      control->ScreenToClient(&local);
      text = control->GetTooltipText(local.x, local.y, &reset);
    }
    POINT screen = {x, y};
    ::ClientToScreen(hwnd_, &screen);
    if (reset)
      hint->Update(std::wstring(), screen, nullptr);
    hint->Update(text, screen, text.empty() ? nullptr : control);
    return;
  }
  if (message == WM_MOUSELEAVE || message == WM_NCMOUSELEAVE) {
    hint->Update(std::wstring(), POINT{0, 0}, nullptr);
    return;
  }
  if (IsKeyMessage(message) || message == WM_NCMOUSEMOVE ||
      message == WM_COMMAND || message == WM_SYSCOMMAND ||
      (message >= WM_LBUTTONDOWN && message <= 0x20E) ||
      message == UIM_WINDOWACTIVATED) {
    hint->Hide();
  }
}

bool WindowContainer::UpdateCursor(LPARAM lparam) {
  // The low word is the hit-test code. Borders and caption return false and so keep their system
  // cursors.
  if (LOWORD(lparam) != HTCLIENT)
    return false;
  // WM_SETCURSOR carries no position, so the cursor is asked for it.
  POINT cursor;
  if (!GetCursorPos(&cursor))
    return false;
  ScreenToClient(&cursor);
  Control* control = HitTest(cursor.x, cursor.y, true, true);
  if (!control || !control->IsEnabled(true))
    return false;
  LRESULT ignored = 0;
  return control->HandleMessage(WM_SETCURSOR, 0, lparam, &ignored);
}

bool WindowContainer::TrackHover(UINT message, LPARAM lparam, Control* target) {
  if (message == WM_MOUSELEAVE) {
    // TrackMouseEvent reports one leave per request. The flag tells whether a request is pending;
    // if one fails it stays false, and the next mouse message tries again.
    leave_tracking_ = false;
  } else if (IsMouseMessage(message) && !IsWheel(message) && !leave_tracking_ &&
             hwnd_) {
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, hwnd_, 0};
    leave_tracking_ = TrackMouseEvent(&track) != FALSE;
  }
  if (capture_ && capture_ == hover_)
    return false;
  // False even after a change of hover: the same message still has to reach RouteMouse.
  if (IsMouseMessage(message) && !IsWheel(message)) {
    POINT point = {SignedLow(lparam), SignedHigh(lparam)};
    ::ClientToScreen(hwnd_, &point);
    SetHoverControl(target, point.x, point.y);
    return false;
  }
  if (message == WM_MOUSELEAVE) {
    POINT cursor = {0, 0};
    GetCursorPos(&cursor);
    SetHoverControl(nullptr, cursor.x, cursor.y);
    return true;
  }
  return false;
}

// Delivers a mouse message to the capturing control, or else to the target and then its parents
// until one handles it. False leaves it to the window's own handling.
bool WindowContainer::RouteMouse(Control* target,
                                 UINT message,
                                 WPARAM wparam,
                                 LPARAM lparam,
                                 LRESULT* result) {
  if (!IsMouseMessage(message))
    return false;
  POINT screen = {SignedLow(lparam), SignedHigh(lparam)};
  if (!IsWheel(message))
    ::ClientToScreen(hwnd_, &screen);
  if (capture_) {
    POINT local = screen;
    capture_->ScreenToClient(&local);
    if (message == WM_LBUTTONUP)
      pressed_control_ = nullptr;
    capture_->HandleMessage(message, wparam, PackPoint(local.x, local.y),
                            result);
    // Consumed even if the capturing control didn't handle it, so nothing else sees the mouse
    // during a capture.
    return true;
  }
  if (message == WM_LBUTTONDOWN) {
    // Remembered so that the release goes to the control that was pressed: with a press on A and
    // the release over B, A gets WM_LBUTTONUP.
    pressed_control_ = target;
  } else if (message == WM_LBUTTONUP && pressed_control_) {
    target = pressed_control_;
    pressed_control_ = nullptr;
  }
  if (!target || target == this)
    return false;
  POINT local = screen;
  target->ScreenToClient(&local);
  for (Control* node = target; node && node != this; node = node->parent()) {
    if (node->HandleMessage(message, wparam, PackPoint(local.x, local.y),
                            result)) {
      return true;
    }
    // The offset turns the node's coordinates into its parent's: (5, 4) in a button at (20, 30) is
    // (25, 34) in the panel around it.
    local.x += node->GetLeft();
    local.y += node->GetTop();
  }
  return false;
}

// Moves the focus on Tab and keeps focused_ in step with the native focus as it leaves or returns
// to the window.
bool WindowContainer::HandleTabKey(UINT message,
                                   WPARAM wparam,
                                   LPARAM lparam,
                                   LRESULT* result) {
  if (IsKeyMessage(message) && wparam == VK_TAB) {
    if (focused_ && focused_->WantsTabKey())
      return focused_->HandleMessage(message, wparam, lparam, result);
    if (message == WM_KEYDOWN) {
      std::vector<Control*> stops;
      CollectTabStops(&stops);
      Control* next = nullptr;
      if (!stops.empty()) {
        // With stops A, B and C, Tab on C wraps to A and Shift+Tab on A wraps to C. A focus
        // outside the list starts at the first stop, or at the last with Shift.
        auto at = std::find(stops.begin(), stops.end(), focused_);
        bool shift = (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
        if (shift) {
          next = (at != stops.end() && at != stops.begin()) ? *(at - 1)
                                                            : stops.back();
        } else {
          next = (at != stops.end() && at + 1 != stops.end()) ? *(at + 1)
                                                              : stops.front();
        }
      }
      // Without any stop |next| is null, which clears the focus.
      SetFocusedControl(next);
    }
    // The other Tab messages are swallowed too, so a control doesn't get half a key press.
    return true;
  }
  if (message == WM_KILLFOCUS) {
    // The wparam of WM_KILLFOCUS is the window that gains the focus. If it belongs to one of our
    // window controls the focus stays within this window, and focused_ just follows it.
    HWND gaining = reinterpret_cast<HWND>(wparam);
    std::vector<WindowControl*> controls;
    CollectWindowControls(&controls);
    for (WindowControl* control : controls) {
      if (gaining && control->GetHwnd() == gaining) {
        if (focused_ && focused_ != control)
          focused_->SendMessage(WM_KILLFOCUS, 0, 0);
        focused_ = control;
        return false;
      }
    }
    // The control hears of the loss but stays in focused_, so the WM_SETFOCUS below can hand the
    // focus back when the window regains it.
    if (focused_)
      focused_->SendMessage(WM_KILLFOCUS, 0, 0);
  } else if (message == WM_SETFOCUS && focused_) {
    focused_->SendMessage(WM_SETFOCUS, 0, 0);
  }
  return false;
}

// Offers a key to the focused control first; an Escape left unhandled then works as a click on the
// cancel control.
bool WindowContainer::HandleKeyboard(UINT message,
                                     WPARAM wparam,
                                     LPARAM lparam,
                                     LRESULT* result) {
  if (!IsKeyMessage(message))
    return false;
  if (focused_ && focused_->HandleMessage(message, wparam, lparam, result))
    return true;
  if (wparam == VK_ESCAPE) {
    // Such a control keeps Escape away from cancel_ even when it didn't handle this message.
    if (focused_ && focused_->WantsEscapeKey())
      return false;
    if (cancel_) {
      // The click comes on the key-down only, but the rest of the key press is consumed as well.
      if (message == WM_KEYDOWN)
        cancel_->OnClick(0, 0);
      return true;
    }
  }
  return false;
}

// Posts the news, so it is handled after the activation itself. PopupStep reads the container from
// the wparam. A window activated by a click comes with WA_CLICKACTIVE and posts nothing here.
void WindowContainer::NotifyActivation(UINT message, WPARAM wparam) {
  if (message == WM_ACTIVATE && LOWORD(wparam) == WA_ACTIVE) {
    PostMessageIfAlive(UIM_WINDOWACTIVATED, reinterpret_cast<WPARAM>(this), 0);
  } else if (message == WM_ACTIVATEAPP && !wparam) {
    PostMessageIfAlive(UIM_APPDEACTIVATED, 0, 0);
  }
}

}  // namespace velk_ui
