/*
 * Runs the native window of one open menu level, from creation to self-deletion. Init names the
 * host if asked, creates the window, adds the scroll frame, sizes the window around it and shows
 * it. Mouse messages are caught in PreTranslateMessage and go either to a control embedded in an
 * item or to the menu controller, which is reached through the root item. A process-wide map from
 * window to level lets the host holding the capture find the level under a press in another menu
 * window. Two flags, destroying_ and in_transition_, keep the host's own hiding and closing from
 * being taken for a lost capture.
 */
#include "ui_framework/widgets/menu/menu_host.h"

#include <map>

#include "platform/window_manager.h"
#include "ui_framework/core/base/ui_messages.h"
#include "ui_framework/core/input/event_flags.h"
#include "ui_framework/core/input/mouse_event.h"
#include "ui_framework/core/skin/skin_item.h"
#include "ui_framework/widgets/menu/menu_controller.h"
#include "ui_framework/widgets/menu/menu_delegate.h"
#include "ui_framework/widgets/menu/menu_item_view.h"
#include "ui_framework/widgets/menu/menu_scroll_view_container.h"
#include "ui_framework/widgets/menu/submenu_view.h"

namespace velk_ui {

namespace {

// Every live menu window of the process with the level it shows; made
// with the first host, gone with the last window.
std::map<HWND, SubmenuView*>* g_windows = nullptr;

// The skin's colours of the menu's items, where it gives them.
struct LookColor {
  const char* name;
  // A pointer to member, so that ApplySkin can fill every colour with one loop.
  uint32_t MenuLook::*field;
};

// A colour added to MenuLook needs a row here before a skin can change it.
const LookColor kLookColors[] = {
    {"ItemTextColor", &MenuLook::text_color},
    {"ItemSelectedTextColor", &MenuLook::selected_text_color},
    {"ItemDisabledTextColor", &MenuLook::disabled_text_color},
    {"ItemSelectedBack", &MenuLook::selected_back},
    {"ItemDisabledSelectedBack", &MenuLook::disabled_selected_back},
    {"ItemMinorTextColor", &MenuLook::minor_text_color},
    {"SeparatorColor", &MenuLook::separator_color},
};

}  // namespace

const wchar_t MenuHost::kMenuClassName[] = L"qirvo_wnd_menu";

MenuHost::MenuHost(SubmenuView* submenu) : submenu_(submenu) {
  set_position_from_skin(false);
}

// The frame is taken out of the tree before the base class is torn down, but only if it still
// hangs under this host; by then it may have been moved elsewhere.
MenuHost::~MenuHost() {
  if (frame_ && frame_->parent() == this)
    RemoveChild(frame_);
}

// The map does not exist before the first window is created or after the last one is destroyed, so
// null is a normal state here.
SubmenuView* MenuHost::SubmenuOfWindow(HWND hwnd) {
  if (!g_windows)
    return nullptr;
  auto found = g_windows->find(hwnd);
  return found == g_windows->end() ? nullptr : found->second;
}

const char* MenuHost::GetTypeName() const {
  return "MenuWnd";
}

void MenuHost::PreCreateWindow(WNDCLASSW* window_class, DWORD*, DWORD*) {
  // The base styles only: no system menu, no minimize box.
  window_class->lpszClassName = kMenuClassName;
}

// Only the root item holds the controller, so every level climbs to it. The answer is null once
// DestroyMenuHost has cleared submenu_, and also while the root has no controller set; callers
// must check.
MenuController* MenuHost::GetController() {
  if (!submenu_)
    return nullptr;
  return submenu_->parent_item()->GetRootMenuItem()->controller();
}

bool MenuHost::IsMenuHostVisible() const {
  return GetHwnd() && IsVisible();
}

bool MenuHost::CreateUnderOwner() {
  // Without an owner window the desktop serves as parent, so a menu can open on its own.
  HWND owner = owner_ ? owner_->GetHwnd() : nullptr;
  if (!Create(owner ? owner : GetDesktopWindow()))
    return false;
  // Only the stacking order changes: the zero position and size are ignored because of the flags,
  // and the window is not activated by the call.
  SetWindowPos(GetHwnd(), HWND_TOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (!g_windows)
    g_windows = new std::map<HWND, SubmenuView*>();
  (*g_windows)[GetHwnd()] = submenu_;
  return true;
}

// The level must already be attached to its parent item, whose delegate is asked first. owner_ has
// to be set before CreateUnderOwner, which reads it, and the frame has to be a child before
// SetBounds, which lays it out.
void MenuHost::Init(Window* owner,
                    const RECT& bounds,
                    MenuScrollViewContainer* frame,
                    bool take_capture) {
  MenuDelegate* delegate = submenu_->parent_item()->GetDelegate();
  const bool uses_name = delegate && delegate->HostUsesMenuName();
  if (uses_name)
    set_element_name(delegate->name());
  owner_ = owner;
  frame_ = frame;
  set_capture_on_press(false);
  SetLayered(true);
  // With the menu's own name in use the frame joins the tree before the window exists, otherwise
  // after it. Either way this happens once.
  if (uses_name)
    AddHeldChild(frame);
  CreateUnderOwner();
  if (!uses_name)
    AddHeldChild(frame);
  RECT window = bounds;
  const Bitmap* picture = frame_picture();
  const RECT* center = frame_center();
  // The given bounds are those of the content, so the picture's borders are added outside them.
  // With a 30 by 30 picture whose centre is {8, 8, 22, 22}, bounds {100, 100, 300, 400} become a
  // window of {92, 92, 308, 408}.
  if (picture && center) {
    window.left -= center->left;
    window.top -= center->top;
    window.right += picture->width() - center->right;
    window.bottom += picture->height() - center->bottom;
  }
  SetBounds(&window);
  ShowMenuHost(take_capture);
}

void MenuHost::SetBounds(const RECT* rect) {
  WindowContainer::SetBounds(rect);
  // Without a child there is nothing to lay out, and front() on an empty list would be undefined.
  if (children().empty())
    return;
  const int width = GetWidth();
  const int height = GetHeight();
  RECT inner = {0, 0, width, height};
  const Bitmap* picture = frame_picture();
  const RECT* center = frame_center();
  // This undoes the growth made in Init. For the same 30 by 30 picture a window 216 wide and 316
  // high gives the frame {8, 8, 208, 308}, which is the 200 by 300 content first asked for.
  // Without a picture or centre the frame fills the window.
  if (picture && center) {
    inner = RECT{center->left, center->top,
                 center->right + width - picture->width(),
                 center->bottom + height - picture->height()};
  }
  children().front()->SetBounds(&inner);
}

// Also serves to show a hidden host again; EnsureWindow makes a new window first if the old one is
// gone. The transition flag covers the whole sequence, so capture changes reported to this host
// meanwhile do not end the menu.
void MenuHost::ShowMenuHost(bool take_capture) {
  if (!EnsureWindow())
    return;
  in_transition_ = true;
  if (!IsVisible())
    ShowWindow(true, true);
  SyncNativeWindow();
  if (take_capture)
    SetCapture(GetHwnd());
  SetForegroundWindow(GetHwnd());
  in_transition_ = false;
}

void MenuHost::HideMenuHost() {
  if (!EnsureWindow())
    return;
  in_transition_ = true;
  // ReleaseCapture sends WM_CAPTURECHANGED before it returns. in_transition_ must already be set,
  // or OnCaptureLost would close the whole menu whenever this level is hidden.
  if (GetCapture() == GetHwnd())
    ReleaseCapture();
  SetVisible(false);
  in_transition_ = false;
}

void MenuHost::DestroyMenuHost() {
  // With no window there will be no final message to delete the host, so it deletes itself at
  // once.
  if (!GetHwnd()) {
    delete this;
    return;
  }
  HideMenuHost();
  // Both are set before DestroyWindow, because that call delivers messages while it runs: the
  // handlers then find no level and no controller, and OnFinalMessage does not report back to the
  // submenu. The host may be deleted when the call returns, so nothing may touch members after it.
  destroying_ = true;
  submenu_ = nullptr;
  DestroyWindow(GetHwnd());
}

bool MenuHost::EnsureWindow() {
  if (GetHwnd())
    return true;
  return owner_ && CreateUnderOwner();
}

void MenuHost::OnFinalMessage(HWND) {
  // The window can also go without DestroyMenuHost, for example when Windows destroys it together
  // with its owner. Only then is the level told that its host is gone.
  if (!destroying_ && submenu_)
    submenu_->MenuHostDestroyed();
  delete this;
}

bool MenuHost::HandleMessage(UINT message,
                             WPARAM wparam,
                             LPARAM lparam,
                             LRESULT* result) {
  if (message == WM_DESTROY && g_windows) {
    // The entry goes while the handle is still known, so a later lookup cannot return a level for
    // a dead window. The base class still gets the message below.
    g_windows->erase(GetHwnd());
    if (g_windows->empty()) {
      delete g_windows;
      g_windows = nullptr;
    }
  } else if (message == WM_CAPTURECHANGED) {
    OnCaptureLost();
  }
  return WindowContainer::HandleMessage(message, wparam, lparam, result);
}

void MenuHost::OnCaptureLost() {
  // Forgets the last position, so the next move is handled even if it comes from the same point.
  last_mouse_x_ = -1;
  last_mouse_y_ = -1;
  if (destroying_ || in_transition_)
    return;
  MenuController* controller = GetController();
  // Losing the capture to something else ends the whole menu. A menu already leaving with All or
  // Destroyed is left alone, so a further capture change does not start the exit again.
  if (controller && controller->showing() &&
      controller->exit_type() != MenuExitType::Destroyed &&
      controller->exit_type() != MenuExitType::All) {
    controller->SetExitType(MenuExitType::All);
    controller->SetSelection(nullptr, kMenuUpdateNow | kMenuExiting);
  }
}

void MenuHost::ApplySkin(bool layout, SkinItem* item) {
  if (layout && item && submenu_ && submenu_->parent_item()) {
    if (MenuDelegate* delegate = submenu_->parent_item()->GetDelegate()) {
      // The look belongs to the delegate, so all levels of the menu share it. Pictures are
      // overwritten even when the skin has none, while a colour the skin leaves out keeps its
      // earlier value.
      MenuLook& look = delegate->look();
      look.check_normal = item->GetPicture("CheckNormal");
      look.check_hover = item->GetPicture("CheckHover");
      look.arrow_normal = item->GetPicture("ArrowNormal");
      look.arrow_hover = item->GetPicture("ArrowHover");
      for (const LookColor& color : kLookColors) {
        if (const uint32_t* value = item->GetColor(color.name))
          look.*color.field = *value;
      }
    }
  }
  WindowContainer::ApplySkin(layout, item);
}

bool MenuHost::PreTranslateMessage(UINT message,
                                   WPARAM wparam,
                                   LPARAM lparam,
                                   LRESULT* result) {
  if (message < WM_MOUSEFIRST || message > 0x20E)
    return WindowContainer::PreTranslateMessage(message, wparam, lparam,
                                                result);
  // MouseEvent is built from a whole MSG, so one is put together from the parts. Its time and
  // point stay zero.
  MSG msg = {};
  msg.hwnd = GetHwnd();
  msg.message = message;
  msg.wParam = wparam;
  msg.lParam = lparam;
  MouseEvent event(msg);
  switch (event.type()) {
    case kEventMousePressed:
      OnHostMousePress(event);
      break;
    case kEventMouseDragged:
    case kEventMouseMoved:
      OnHostMouseMove(event);
      // Windows sends no WM_SETCURSOR while the mouse is captured, so the host sends it itself to
      // keep the cursor up to date.
      SendMessageW(GetHwnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(GetHwnd()),
                   MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
      break;
    case kEventMouseReleased:
      OnHostMouseRelease(event);
      break;
    default:
      return WindowContainer::PreTranslateMessage(message, wparam, lparam,
                                                  result);
  }
  *result = 0;
  return true;
}

Control* MenuHost::HandlerAt(SubmenuView* view, POINT screen) {
  // Works on a copy, so the caller's screen point stays usable for another view.
  POINT local = screen;
  if (!view->ScreenToClient(&local))
    return nullptr;
  return view->GetEventHandlerForPoint(local);
}

// True means the controller may have the press: nothing was hit, or an enabled item or the level
// itself was. False means that the target is disabled or that an embedded control has taken the
// press. |found| tells a miss from a hit, which the return value alone cannot.
bool MenuHost::ForwardToView(SubmenuView* view, POINT screen, bool* found) {
  Control* target = HandlerAt(view, screen);
  if (found)
    *found = target != nullptr;
  if (!target)
    return true;
  if (target == view || target->parent() == view)
    return target->IsEnabled(false);
  POINT local = screen;
  target->ScreenToClient(&local);
  target->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(local.x, local.y));
  return false;
}

void MenuHost::OnHostMousePress(const MouseEvent& event) {
  const POINT screen = MenuEventScreenPoint(event);
  bool found = false;
  press_accepted_ = submenu_ ? ForwardToView(submenu_, screen, &found) : true;
  // The capture sends presses over other levels to this host as well. A miss in the own level is
  // therefore tried again on the menu window under the point.
  if (press_accepted_ && !found) {
    HWND under = WindowFromPoint(screen);
    SubmenuView* other = SubmenuOfWindow(under);
    // The map covers the whole process, so a window of another thread is refused here; its views
    // must not be called from this one.
    if (other && GetWindowThreadProcessId(under, nullptr) ==
                     GetWindowThreadProcessId(GetHwnd(), nullptr)) {
      press_accepted_ = ForwardToView(other, screen, nullptr);
    }
  }
  MenuController* controller = GetController();
  // A press outside every level also arrives here, as nothing refused it. press_accepted_ is kept
  // for the matching release.
  if (press_accepted_ && controller)
    controller->HandleMousePress(submenu_, event);
}

void MenuHost::OnHostMouseMove(const MouseEvent& event) {
  // Windows can send a mouse move although the mouse has not moved. Dropping repeats keeps a
  // resting mouse from changing the selection again.
  if (event.x() == last_mouse_x_ && event.y() == last_mouse_y_)
    return;
  last_mouse_x_ = event.x();
  last_mouse_y_ = event.y();
  const POINT screen = MenuEventScreenPoint(event);
  Control* under = submenu_ ? HandlerAt(submenu_, screen) : nullptr;
  MenuScrollViewContainer* frame =
      submenu_ ? submenu_->GetScrollViewContainer() : nullptr;
  // True just for a control embedded deeper in an item. Items, direct children of the level and
  // the two scroll buttons are excluded, because their moves belong to the controller.
  const bool inside_item =
      under && under != submenu_ && under->GetKindId() != kMenuItemViewKindId &&
      under->parent() != submenu_ && under != frame->scroll_up_button() &&
      under != frame->scroll_down_button() && !IsDescendantOf(submenu_, under);
  if (inside_item) {
    // The capture keeps the usual leave tracking from working for embedded controls, so the host
    // remembers the last one and tells it when the mouse has gone elsewhere.
    if (hovered_control_ && hovered_control_ != under)
      hovered_control_->SendMessage(UIM_MOUSELEAVE, 0, 0);
    POINT local = screen;
    under->ScreenToClient(&local);
    under->SendMessage(event.message().message, event.message().wParam,
                       MAKELPARAM(local.x, local.y));
    hovered_control_ = under;
    return;
  }
  // The mouse has left the embedded control for an item or empty space, so the control is told
  // before the controller handles the move.
  if (hovered_control_) {
    hovered_control_->SendMessage(UIM_MOUSELEAVE, 0, 0);
    hovered_control_ = nullptr;
  }
  if (MenuController* controller = GetController())
    controller->HandleMouseMove(submenu_, event);
}

void MenuHost::OnHostMouseRelease(const MouseEvent& event) {
  const POINT screen = MenuEventScreenPoint(event);
  Control* under = submenu_ ? HandlerAt(submenu_, screen) : nullptr;
  // A release over an embedded control goes to that control, in its own coordinates, and never
  // reaches the controller.
  if (under && under != submenu_ && under->GetKindId() != kMenuItemViewKindId &&
      !IsDescendantOf(submenu_, under)) {
    POINT local = screen;
    under->ScreenToClient(&local);
    under->SendMessage(event.message().message, event.message().wParam,
                       MAKELPARAM(local.x, local.y));
    return;
  }
  MenuController* controller = GetController();
  // A release counts only after an accepted press, so one that follows a refused press runs no
  // command. The flag is cleared before the call, so each accepted press is used at most once.
  if (press_accepted_ && controller) {
    press_accepted_ = false;
    controller->HandleMouseRelease(submenu_, event);
  }
}

}  // namespace velk_ui
