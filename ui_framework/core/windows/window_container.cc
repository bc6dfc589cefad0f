/*
 * Keeps a framework control tree and its native window in step through creation, showing, sizing,
 * skinning and destruction. Native messages enter at HandleNativeMessage, pass input routing
 * first, then go through the table in HandleMessage to one handler each, or on to Container.
 * Bounds change from two sides: SetBounds pushes them out to the window, while size and position
 * messages bring the system's changes back in. Two shared guards keep those directions from
 * repeating each other's work: bounds_update_depth_ and size_messages_enabled_. Create must run
 * before anything native happens; until then most setters only store state.
 */
#include "ui_framework/core/windows/window_container.h"

#include <cairo.h>

#include <algorithm>

#include "platform/display.h"
#include "platform/input.h"
#include "platform/window_manager.h"
#include "ui_framework/core/animation/timer_service.h"
#include "ui_framework/core/base/rect_util.h"
#include "ui_framework/core/base/ui_clock.h"
#include "ui_framework/core/base/ui_messages.h"
#include "ui_framework/core/base/ui_thread.h"
#include "ui_framework/core/controls/window_control.h"
#include "ui_framework/core/drawing/bitmap_util.h"
#include "ui_framework/core/drawing/dib_canvas.h"
#include "ui_framework/core/input/message_params.h"
#include "ui_framework/core/skin/skin_item.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/core/windows/modal_loop.h"
#include "ui_framework/core/windows/paint_watchdog.h"

namespace velk_ui {

namespace {

// WM_GETDLGCODE answers: the window takes Tab and every other key itself.
const LRESULT kWantTab = 0x0002;
const LRESULT kWantAllKeys = 0x0004;

}  // namespace

const wchar_t WindowContainer::kClassName[] = L"qirvo_wnd_base";

// The dirty region exists for the whole life of the object, before any native window does, and is
// released last in the destructor.
WindowContainer::WindowContainer() : dirty_(cairo_region_create()) {
  RECT initial = {0, 0, 200, 100};
  set_bounds_direct(initial);
  // Calls the base setter directly, since this class's own SetVisible ends in SyncNativeWindow and
  // there is no window yet.
  Control::SetVisible(false);
  mouse_transparent_ = false;
}

WindowContainer::~WindowContainer() {
  DCHECK_ON_UI_THREAD();
  // The timer is identified by the address of this field, so it has to be killed before the
  // object's memory goes away.
  if (watchdog_) {
    if (TimerService* service = TimerService::Current())
      service->KillTimer(&watchdog_);
  }
  // The float window goes first because this window owns it. DestroyWindow then sends its messages
  // before it returns, and virtual hooks called from them reach this class's versions, as any
  // derived part is already gone.
  DestroyFloatWindow();
  if (hwnd_ && IsWindow(hwnd_))
    DestroyWindow(hwnd_);
  if (window_region_)
    DeleteObject(window_region_);
  if (float_region_)
    DeleteObject(float_region_);
  ClearShape();
  canvas_.reset();
  cairo_region_destroy(dirty_);
}

void WindowContainer::PreCreateWindow(WNDCLASSW*,
                                      DWORD* style,
                                      DWORD* ex_style) {
  *style |= WS_SYSMENU | WS_MINIMIZEBOX;
  if (top_most_)
    *ex_style |= WS_EX_TOPMOST;
}

bool WindowContainer::Create(HWND owner) {
  DCHECK_ON_UI_THREAD();
  // A second call changes nothing and ignores its owner argument; the existing window counts as
  // success.
  if (hwnd_)
    return true;
  // Start of the lifetime that OnWatchdog measures.
  creation_time_ = UiTickCount();
  WNDCLASSW window_class = {};
  window_class.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  window_class.lpszClassName = kClassName;
  DWORD style = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  DWORD ex_style = layered_ ? WS_EX_LAYERED : 0;
  // Runs after the defaults are filled in, so an override can change or remove any of them, the
  // class name included.
  PreCreateWindow(&window_class, &style, &ex_style);
  // Held in a local because the creation parameters take only a pointer to its characters.
  const std::wstring name = window_title_.empty() ? text() : window_title_;
  CreateNativeWindow(window_class, this,
                     {ex_style, style, GetBounds(), owner, name.c_str()});
  // Success is read from hwnd_, which OnNativeWindowCreated fills in during the call.
  if (hwnd_) {
    // Fails without OLE on this thread; the window then takes no drops.
    RegisterDragDrop(hwnd_, static_cast<IDropTarget*>(this));
  }
  if (hwnd_ && !name.empty())
    SetWindowTextW(hwnd_, name.c_str());
  return hwnd_ != nullptr;
}

bool WindowContainer::HandleNativeMessage(HWND,
                                          UINT message,
                                          WPARAM wparam,
                                          LPARAM lparam,
                                          LRESULT* result) {
  DCHECK_ON_UI_THREAD();
  // When this step takes the message, result stays as it left it. Otherwise result is zeroed, so a
  // handler that sets nothing answers 0.
  if (!no_pre_translate_ &&
      PreTranslateMessage(message, wparam, lparam, result)) {
    return true;
  }
  *result = 0;
  return HandleMessage(message, wparam, lparam, result);
}

void WindowContainer::OnNativeWindowCreated(HWND hwnd) {
  // The handle has to be stored before WM_CREATE is handled, because HandleCreate registers the
  // window under hwnd_.
  hwnd_ = hwnd;
}

void WindowContainer::OnNativeWindowDestroyed(HWND hwnd) {
  // Cleared before the hook runs, so OnFinalMessage already sees a container without a window and
  // gets the old handle only as its argument.
  hwnd_ = nullptr;
  OnFinalMessage(hwnd);
}

void WindowContainer::OnActivate() {}
void WindowContainer::OnDeactivate() {}
void WindowContainer::OnShow() {}
void WindowContainer::OnHide() {}
void WindowContainer::OnClose() {}
void WindowContainer::OnFinalMessage(HWND) {}

const char* WindowContainer::GetTypeName() const {
  return "WindowContainer";
}

void WindowContainer::SetText(const wchar_t* text) {
  Control::SetText(text);
  // A separate window title takes precedence, so a text change reaches the native caption only
  // while that title is empty. The text is read back from the control rather than taken from the
  // argument.
  if (hwnd_ && window_title_.empty())
    SetWindowTextW(hwnd_, this->text().c_str());
}

void WindowContainer::SetWindowTitle(const std::wstring& title) {
  window_title_ = title;
  // Clearing the title brings the control's text back as the caption: with text "Mail", a title of
  // "Inbox" shows "Inbox" and a later empty title shows "Mail".
  if (hwnd_)
    SetWindowTextW(hwnd_, (title.empty() ? text() : title).c_str());
}

bool WindowContainer::ClientToScreen(POINT* point) {
  // Without a window the answer is false and the point is left unchanged.
  return hwnd_ && ::ClientToScreen(hwnd_, point);
}

bool WindowContainer::ScreenToClient(POINT* point) {
  return hwnd_ && ::ScreenToClient(hwnd_, point);
}

void WindowContainer::SetVisible(bool visible) {
  DCHECK_ON_UI_THREAD();
  ShowWindow(visible, false);
}

void WindowContainer::ShowWindow(bool show, bool no_activate) {
  DCHECK_ON_UI_THREAD();
  if (show != IsVisible()) {
    // The flag changes before the native call, because ::ShowWindow sends WM_SHOWWINDOW before it
    // returns and a layered window paints from inside that message.
    Control::SetVisible(show);
    if (hwnd_) {
      ::ShowWindow(
          hwnd_, show ? (no_activate ? SW_SHOWNOACTIVATE : SW_SHOW) : SW_HIDE);
      if (show) {
        OnShow();
      } else {
        OnHide();
        // The field is cleared before WM_KILLFOCUS is sent, so a handler that asks for the focused
        // control no longer finds this one.
        if (GetFocus() == hwnd_ && focused_) {
          Control* focused = focused_;
          focused_ = nullptr;
          focused->SendMessage(WM_KILLFOCUS, 0, 0);
        }
        if (GetCapture() == hwnd_ && !mouse_transparent())
          SetCaptureControl(nullptr);
        // Dropped silently: the control gets no message from here about losing the hover.
        hover_ = nullptr;
      }
    }
  }
  // Also runs when the visibility did not change, so a repeated call still synchronizes the
  // window.
  SyncNativeWindow();
}

void WindowContainer::OnWatchdog() {
  // The tick differences are unsigned and stay right when the counter wraps: a start of 0xFFFFFFF6
  // and a now of 5 give 15.
  DWORD now = UiTickCount();
  // Past its lifetime, or the paint it watched came: nothing to watch until
  // the next deferred paint.
  if ((now - creation_time_ > kPaintWatchdogLifetime || !paint_pending_) &&
      watchdog_) {
    if (TimerService* service = TimerService::Current())
      service->KillTimer(&watchdog_);
    return;
  }
  if (IsLayered() && hwnd_ && IsWindow(hwnd_) && ::IsWindowVisible(hwnd_) &&
      paint_pending_ && now - last_paint_time_ > kPaintWatchdogPeriod) {
    // Cleared first and set again only if the message was really posted. For a minimized window,
    // or after a failed post, it stays false, and the next tick then stops the timer unless a new
    // paint was requested.
    paint_pending_ = false;
    if (!IsIconic(hwnd_))
      paint_pending_ = PostMessageW(hwnd_, UIM_DEFERREDPAINT, 0, 0) != FALSE;
  }
}

void WindowContainer::SetBounds(const RECT* rect) {
  DCHECK_ON_UI_THREAD();
  if (!rect)
    return;
  RECT wanted = *rect;
  // Constraints come before the comparison, so a request that they bring back to the current
  // bounds costs nothing.
  ApplyConstraints(&wanted);
  RECT old = GetBounds();
  if (wanted.left == old.left && wanted.top == old.top &&
      wanted.right == old.right && wanted.bottom == old.bottom) {
    return;
  }
  // Held up until the layout is done, so nested calls do not synchronize the window; only the
  // outermost one does.
  ++bounds_update_depth_;
  // Stored before SetWindowPos, which sends WM_WINDOWPOSCHANGED while it runs; that handler then
  // finds the bounds unchanged and does no second layout.
  set_bounds_direct(wanted);
  if (hwnd_) {
    // Keeps the WM_SIZE that SetWindowPos causes out of OnSize; the layout happens once, below,
    // with the true old bounds.
    size_messages_enabled_ = false;
    SetWindowPos(
        hwnd_, nullptr, wanted.left, wanted.top, wanted.right - wanted.left,
        wanted.bottom - wanted.top,
        SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOCOPYBITS | SWP_NOACTIVATE);
    bool minimized = IsIconic(hwnd_) != FALSE;
    // A maximized window leaves that state for the wanted bounds. A minimized one stays minimized
    // and takes them as the place it will restore to.
    if (minimized || IsZoomed(hwnd_)) {
      WINDOWPLACEMENT placement = {};
      placement.length = sizeof(placement);
      GetWindowPlacement(hwnd_, &placement);
      placement.rcNormalPosition = wanted;
      placement.showCmd = minimized ? SW_MINIMIZE : SW_RESTORE;
      SetWindowPlacement(hwnd_, &placement);
      ::ShowWindow(hwnd_, placement.showCmd);
    }
    size_messages_enabled_ = true;
  }
  Invalidate(nullptr);
  OnBoundsChanged(&old, true);
  // A hidden window is not synchronized here; ShowWindow does that when it appears.
  if (--bounds_update_depth_ == 0 && hwnd_ && ::IsWindowVisible(hwnd_))
    SyncNativeWindow();
}

void WindowContainer::OnSize(UINT type) {
  // Minimizing is ignored, so the tree keeps its layout instead of being squeezed into the size of
  // a minimized window.
  if (type != SIZE_RESTORED && type != SIZE_MAXIMIZED)
    return;
  RECT window_rect;
  if (!GetWindowRect(hwnd_, &window_rect))
    return;
  ApplyConstraints(&window_rect);
  RECT old = GetBounds();
  set_bounds_direct(window_rect);
  OnBoundsChanged(&old, true);
  UpdateWindowRegion();
}

// Edits the rectangle proposed by the size loop. The edge opposite the dragged one is pinned to
// where it was when the loop began, and the dragged edge is clamped to the size limits, so hitting
// a limit stops the resize and does not push the window along. A corner sets one flag per axis; an
// axis that is not dragged is left alone.
void WindowContainer::OnSizing(UINT edge, RECT* rect) {
  const RECT& start = size_move_start_;
  const bool left =
      edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
  const bool right =
      edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
  const bool top =
      edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
  const bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT ||
                      edge == WMSZ_BOTTOMRIGHT;
  auto clamp = [](LONG value, LONG low, LONG high) {
    // The low bound wins if the two bounds cross.
    return std::max(low, std::min(value, high));
  };
  if (left) {
    rect->right = start.right;
    // With a start of 100 to 500, a minimum of 200 and a maximum of 600, dragging the left edge to
    // 450 gives clamp(450, -100, 300), so it stops at 300 and the width is 200.
    rect->left = clamp(rect->left, rect->right - max_width(),
                       rect->right - min_track_width_);
  } else if (right) {
    rect->left = start.left;
    rect->right = clamp(rect->right, rect->left + min_track_width_,
                        rect->left + max_width());
  }
  if (top) {
    rect->bottom = start.bottom;
    rect->top = clamp(rect->top, rect->bottom - max_height(),
                      rect->bottom - min_track_height_);
  } else if (bottom) {
    rect->top = start.top;
    rect->bottom = clamp(rect->bottom, rect->top + min_track_height_,
                         rect->top + max_height());
  }
  size_move_current_ = *rect;
}

bool WindowContainer::HandleMessage(UINT message,
                                    WPARAM wparam,
                                    LPARAM lparam,
                                    LRESULT* result) {
  static const MessageHandler<WindowContainer> kHandlers[] = {
      {WM_CREATE, &WindowContainer::HandleCreate},
      {WM_DESTROY, &WindowContainer::HandleDestroy},
      {WM_SIZE, &WindowContainer::HandleSize},
      {WM_ACTIVATE, &WindowContainer::HandleActivate},
      {WM_PAINT, &WindowContainer::HandlePaint},
      {UIM_DEFERREDPAINT, &WindowContainer::HandlePaint},
      {WM_CLOSE, &WindowContainer::HandleClose},
      {WM_ERASEBKGND, &WindowContainer::HandleEraseBackground},
      {WM_SHOWWINDOW, &WindowContainer::HandleShowWindow},
      {WM_WINDOWPOSCHANGED, &WindowContainer::HandleWindowPosChanged},
      {WM_GETDLGCODE, &WindowContainer::HandleGetDlgCode},
      {WM_SYSKEYDOWN, &WindowContainer::HandleSysKeyDown},
      {WM_SYSCOMMAND, &WindowContainer::HandleSysCommand},
      {WM_SIZING, &WindowContainer::HandleSizing},
      {WM_CAPTURECHANGED, &WindowContainer::HandleCaptureChanged},
      {WM_ENTERSIZEMOVE, &WindowContainer::HandleEnterSizeMove},
      {WM_EXITSIZEMOVE, &WindowContainer::HandleExitSizeMove},
      {UIM_MOVE, &WindowContainer::HandleMove},
      {UIM_GETLAYER, &WindowContainer::HandleGetLayer},
      {WM_MOUSEACTIVATE, &WindowContainer::HandleMouseActivate},
      {WM_IME_NOTIFY, &WindowContainer::HandleImeNotify},
      {WM_DISPLAYCHANGE, &WindowContainer::HandleDisplayChange},
  };
  bool found = false;
  bool handled = DispatchMessageTable(this, kHandlers, message, wparam, lparam,
                                      result, &found);
  // A table entry replaces the base handling even when its handler answers false. A handler that
  // still needs Container's part, such as HandleActivate, has to call it itself.
  return found ? handled
               : Container::HandleMessage(message, wparam, lparam, result);
}

bool WindowContainer::HandleCreate(UINT message,
                                   WPARAM wparam,
                                   LPARAM lparam,
                                   LRESULT* result) {
  SkinManager* manager = SkinManager::global();
  if (manager)
    manager->RegisterWindow(hwnd_, this, manager->loaded());
  // A window created again must not start out as closing.
  closing_ = false;
  OnWindowCreated();
  // Iterates over a copy, because a child's handler may add or remove children.
  std::vector<Control*> children = this->children();
  for (Control* child : children)
    child->SendMessage(UIM_WINDOWCREATED, 0, 0);
  return true;
}

bool WindowContainer::HandleDestroy(UINT message,
                                    WPARAM wparam,
                                    LPARAM lparam,
                                    LRESULT* result) {
  // Drops are revoked first so no new drag callback arrives; DragLeave then ends one in progress,
  // letting go of the control under it and of its data.
  RevokeDragDrop(hwnd_);
  DragLeave();
  std::vector<Control*> children = this->children();
  for (Control* child : children)
    child->SendMessage(UIM_WINDOWDESTROYED, 0, 0);
  // The children hear of the destruction before the container's own hook, and the skin manager
  // forgets the handle last.
  OnWindowDestroyed();
  if (SkinManager* manager = SkinManager::global())
    manager->UnregisterWindow(hwnd_);
  return true;
}

bool WindowContainer::HandleSize(UINT message,
                                 WPARAM wparam,
                                 LPARAM lparam,
                                 LRESULT* result) {
  if (size_messages_enabled_)
    OnSize(static_cast<UINT>(wparam));
  return false;
}

bool WindowContainer::HandleActivate(UINT message,
                                     WPARAM wparam,
                                     LPARAM lparam,
                                     LRESULT* result) {
  // Only the low word holds the activation state; the high word tells whether the window is
  // minimized.
  active_ = LOWORD(wparam) != WA_INACTIVE;
  if (active_)
    OnActivate();
  else
    OnDeactivate();
  return Container::HandleMessage(message, wparam, lparam, result);
}

bool WindowContainer::HandlePaint(UINT message,
                                  WPARAM wparam,
                                  LPARAM lparam,
                                  LRESULT* result) {
  // Zero comes with ordinary paints, with the one HandleShowWindow sends and with the deferred one
  // the watchdog posts. A nonzero value skips PaintSteps and goes to Container, always as
  // WM_PAINT, even if it arrived as UIM_DEFERREDPAINT.
  if (wparam == 0) {
    PaintSteps();
    return true;
  }
  if (IsLayered())
    paint_pending_ = false;
  return Container::HandleMessage(WM_PAINT, wparam, lparam, result);
}

bool WindowContainer::HandleClose(UINT message,
                                  WPARAM wparam,
                                  LPARAM lparam,
                                  LRESULT* result) {
  // Set before OnClose and the hiding, so both hooks already see the closing state and its code.
  // The window is only hidden: answering true keeps the default handling from destroying it.
  closing_ = true;
  close_code_ = static_cast<int>(wparam);
  OnClose();
  SetVisible(false);
  *result = 0;
  return true;
}

bool WindowContainer::HandleEraseBackground(UINT message,
                                            WPARAM wparam,
                                            LPARAM lparam,
                                            LRESULT* result) {
  *result = 1;
  // The nonzero result tells the system that the background is done, which avoids a flash before
  // the paint.
  return true;
}

bool WindowContainer::HandleShowWindow(UINT message,
                                       WPARAM wparam,
                                       LPARAM lparam,
                                       LRESULT* result) {
  if (wparam == 1) {
    // A layered window paints at once, before it appears, and does not wait for the system to ask.
    if (IsLayered()) {
      Invalidate(nullptr);
      SendMessageW(hwnd_, WM_PAINT, 0, 0);
    }
    // When the owner is restored, the default handling would also show this window. One that the
    // framework keeps hidden has to stay hidden, so the message ends here.
    if (!IsVisible() && lparam == SW_PARENTOPENING) {
      *result = 0;
      return true;
    }
  }
  return false;
}

bool WindowContainer::HandleWindowPosChanged(UINT message,
                                             WPARAM wparam,
                                             LPARAM lparam,
                                             LRESULT* result) {
  const WINDOWPOS* position = reinterpret_cast<const WINDOWPOS*>(lparam);
  // A window that came above a sibling of a higher layer goes back
  // below it.
  bool arranged = false;
  if (!(position->flags & SWP_NOZORDER) && ::IsWindowVisible(hwnd_) &&
      !(GetWindowLongW(hwnd_, GWL_EXSTYLE) & WS_EX_TRANSPARENT)) {
    // Restacking sends this message again to the windows it moves; that ends because
    // ArrangeOwnedWindows answers false while already arranging.
    if (WindowContainer* owner = FromHwnd(GetWindow(hwnd_, GW_OWNER)))
      arranged = owner->ArrangeOwnedWindows(nullptr);
  }
  RECT old = GetBounds();
  // Showing and hiding carry no position: the flags say which parts
  // are real.
  RECT now = old;
  // The position is applied before the size, since right and bottom are counted from the new left
  // and top. Moving {10, 10, 210, 110} to 50, 40 without a size gives {50, 40, 250, 140}.
  if (!(position->flags & SWP_NOMOVE))
    OffsetRect(&now, position->x - now.left, position->y - now.top);
  if (!(position->flags & SWP_NOSIZE)) {
    now.right = now.left + position->cx;
    now.bottom = now.top + position->cy;
  }
  set_bounds_direct(now);
  // A size the system gave (maximize, restore, the size loop) lays the
  // tree out from the old size; WM_SIZE comes after the bounds already
  // changed and could not tell how much.
  if (size_messages_enabled_ &&
      (now.right - now.left != old.right - old.left ||
       now.bottom - now.top != old.bottom - old.top)) {
    OnBoundsChanged(&old, true);
    UpdateWindowRegion();
  }
  // Only for moves from outside: SetBounds and ApplySkin keep the depth above zero and do their
  // own synchronizing at the end.
  if (!(position->flags & SWP_NOMOVE) && bounds_update_depth_ == 0 &&
      (now.left != old.left || now.top != old.top)) {
    FollowWithFloatWindow();
  }
  // Ending the message here also means that the default handling sends no WM_SIZE or WM_MOVE for
  // it; bounds and layout are already up to date at this point.
  if (arranged) {
    *result = 0;
    return true;
  }
  return false;
}

bool WindowContainer::HandleGetDlgCode(UINT message,
                                       WPARAM wparam,
                                       LPARAM lparam,
                                       LRESULT* result) {
  *result = kWantTab | kWantAllKeys;
  return true;
}

bool WindowContainer::HandleSysKeyDown(UINT message,
                                       WPARAM wparam,
                                       LPARAM lparam,
                                       LRESULT* result) {
  // Alt+F4 is posted, not sent, so the key message finishes before the window closes. Its wParam
  // of 0 becomes the close code, and answering true keeps the default handling from asking for a
  // second close.
  if (wparam == VK_F4) {
    PostMessageW(hwnd_, WM_CLOSE, 0, 0);
    return true;
  }
  return false;
}

bool WindowContainer::HandleSysCommand(UINT message,
                                       WPARAM wparam,
                                       LPARAM lparam,
                                       LRESULT* result) {
  // The system uses the low four bits itself: a double click on a caption can arrive as 0xF032,
  // which masks to SC_MAXIMIZE, 0xF030. The unmasked value is what gets passed on.
  UINT command = static_cast<UINT>(wparam & 0xFFF0);
  if (command != SC_MAXIMIZE && command != SC_RESTORE)
    return Container::HandleMessage(message, wparam, lparam, result);
  // The default handling runs here and not after the return, because the steps below need the new
  // bounds.
  if (!Container::HandleMessage(message, wparam, lparam, result))
    *result = DefWindowProcW(hwnd_, message, wparam, lparam);
  RECT now = GetBounds();
  // Old and new bounds are the same here, so this asks for a layout even if the size messages
  // found no change.
  OnBoundsChanged(&now, true);
  if (IsLayered())
    SyncNativeWindow();
  else
    UpdateWindowRegion();
  return true;
}

bool WindowContainer::HandleSizing(UINT message,
                                   WPARAM wparam,
                                   LPARAM lparam,
                                   LRESULT* result) {
  // Changes the rectangle behind lparam in place, which is how the limits get back to the system's
  // size loop.
  OnSizing(static_cast<UINT>(wparam), reinterpret_cast<RECT*>(lparam));
  *result = DefWindowProcW(hwnd_, message, wparam, lparam);
  return true;
}

bool WindowContainer::HandleCaptureChanged(UINT message,
                                           WPARAM wparam,
                                           LPARAM lparam,
                                           LRESULT* result) {
  // lparam is the window that gains the capture. When that is this window itself, the captured
  // control is kept.
  if (reinterpret_cast<HWND>(lparam) != hwnd_)
    capture_ = nullptr;
  return false;
}

bool WindowContainer::HandleEnterSizeMove(UINT message,
                                          WPARAM wparam,
                                          LPARAM lparam,
                                          LRESULT* result) {
  in_size_move_ = true;
  size_move_start_ = size_move_current_ = GetBounds();
  int w = 0, h = 0;
  // The limits are worked out once per loop, and OnSizing then uses them for each step. The larger
  // need wins: children that need 320 and an own minimum of 200 give 320.
  GetChildrenMinSize(&w, &h);
  min_track_width_ = std::max(w, min_width());
  min_track_height_ = std::max(h, min_height());
  return false;
}

bool WindowContainer::HandleExitSizeMove(UINT message,
                                         WPARAM wparam,
                                         LPARAM lparam,
                                         LRESULT* result) {
  in_size_move_ = false;
  RECT window_rect;
  if (GetWindowRect(hwnd_, &window_rect)) {
    RECT now = GetBounds();
    if (window_rect.left != now.left || window_rect.top != now.top ||
        window_rect.right != now.right || window_rect.bottom != now.bottom) {
      // Goes through the constraints again, so a window that the loop left outside its limits is
      // brought back.
      SetBounds(&window_rect);
    }
  }
  if (IsLayered())
    SyncNativeWindow();
  return false;
}

bool WindowContainer::HandleMove(UINT message,
                                 WPARAM wparam,
                                 LPARAM lparam,
                                 LRESULT* result) {
  RECT now = GetBounds();
  // The halves are read as signed, which positions left of or above the primary monitor need: a
  // low word of 0xFFF6 is -10. The size is kept, so a 200 by 100 window moved to -10, 30 becomes
  // {-10, 30, 190, 130}.
  int x = SignedLow(lparam);
  int y = SignedHigh(lparam);
  RECT moved = {x, y, x + now.right - now.left, y + now.bottom - now.top};
  SetBounds(&moved);
  return Container::HandleMessage(message, wparam, lparam, result);
}

bool WindowContainer::HandleGetLayer(UINT message,
                                     WPARAM wparam,
                                     LPARAM lparam,
                                     LRESULT* result) {
  *result = layer_;
  return true;
}

bool WindowContainer::HandleMouseActivate(UINT message,
                                          WPARAM wparam,
                                          LPARAM lparam,
                                          LRESULT* result) {
  // While a pop-up runs, a click in it is still delivered but does not activate it, so activation
  // stays where it was.
  if (!popup_running_)
    return Container::HandleMessage(message, wparam, lparam, result);
  *result = MA_NOACTIVATE;
  return true;
}

bool WindowContainer::HandleImeNotify(UINT message,
                                      WPARAM wparam,
                                      LPARAM lparam,
                                      LRESULT* result) {
  if (wparam != IMN_OPENCANDIDATE)
    return Container::HandleMessage(message, wparam, lparam, result);
  // The candidate list is an owned window of its own layer.
  *result = DefWindowProcW(hwnd_, message, wparam, lparam);
  // Done after the default handling, so that the candidate window is there to be stacked;
  // answering true keeps that handling from running twice.
  ArrangeOwnedWindows(nullptr);
  return true;
}

bool WindowContainer::HandleDisplayChange(UINT message,
                                          WPARAM wparam,
                                          LPARAM lparam,
                                          LRESULT* result) {
  ResetMonitorsRect();
  return Container::HandleMessage(message, wparam, lparam, result);
}

void WindowContainer::RemoveChild(Control* child) {
  // The child loses the focus while it is still attached, and the field is cleared before the
  // message so its handler no longer finds itself focused.
  if (child && child == focused_) {
    focused_ = nullptr;
    child->SendMessage(WM_KILLFOCUS, 0, 0);
  }
  Container::RemoveChild(child);
}

void WindowContainer::ResetCloseState() {
  closing_ = false;
  close_code_ = 0;
}

// static
WindowContainer* WindowContainer::FromHwnd(HWND hwnd) {
  // The cast gives null for a window with another kind of owner, such as the float window, whose
  // owner is a FloatWindowOwner.
  return dynamic_cast<WindowContainer*>(NativeWindowOwnerOf(hwnd));
}

void WindowContainer::ApplySkin(bool layout, SkinItem* item) {
  if (layout && item) {
    // Keeps bounds changes made while the skin is applied from synchronizing the window one by
    // one.
    ++bounds_update_depth_;
    // Releases the previous skin's shape before corners_ is filled with new regions; without a
    // clip picture, none are made.
    ClearShape();
    const Bitmap* clip = item->GetPicture("ClipPic");
    const int32_t* sep = item->GetRect("ClipSep");
    if (clip && sep) {
      for (int i = 0; i < 4; ++i)
        clip_margins_[i] = sep[i];
      int w = clip->width();
      int h = clip->height();
      clip_picture_rect_ = RECT{w / 2, h / 2, w, h};
      // Order is top left, top right, bottom left, bottom right. With an odd size the right and
      // bottom parts get the extra pixel: a width of 15 splits into 0 to 7 and 7 to 15.
      RECT quarters[4] = {{0, 0, w / 2, h / 2},
                          {w / 2, 0, w, h / 2},
                          {0, h / 2, w / 2, h},
                          {w / 2, h / 2, w, h}};
      for (int i = 0; i < 4; ++i) {
        corners_[i] = cairo_region_create();
        RegionFromBitmapAlpha(corners_[i], *clip, quarters[i]);
      }
    }
    // A skin without borders resets them to zero, so those of the previous skin do not linger.
    const int32_t* borders = item->GetRect("FrameBorders");
    for (int i = 0; i < 4; ++i)
      frame_borders_[i] = borders ? borders[i] : 0;
    region_size_ = RECT{0, 0, 0, 0};
    // Runs after the borders are stored, so a layout made in here can already use them.
    Container::ApplySkin(layout, item);
    // A hidden window, or a call nested in another bounds update, only gets its region refreshed.
    if (--bounds_update_depth_ == 0 && hwnd_ && ::IsWindowVisible(hwnd_))
      SyncNativeWindow();
    else
      UpdateWindowRegion();
    return;
  }
  Container::ApplySkin(layout, item);
}

}  // namespace velk_ui
