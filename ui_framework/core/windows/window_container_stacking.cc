// WindowContainer: stacking and pop-ups: layered and top-most windows, the
// pop-up loop, bringing a window to the front, the float window that carries
// native children over a layered window, and the layers of owned windows.

#include <algorithm>

#include "platform/display.h"
#include "platform/input.h"
#include "platform/window_manager.h"
#include "ui_framework/core/base/ui_messages.h"
#include "ui_framework/core/base/ui_thread.h"
#include "ui_framework/core/controls/window_control.h"
#include "ui_framework/core/input/message_params.h"
#include "ui_framework/core/windows/popup_message_loop.h"
#include "ui_framework/core/windows/window_container.h"

namespace velk_ui {

namespace {

const wchar_t kFloatClassName[] = L"velk_wnd_float";
// The float window's answer to UIM_GETLAYER. Being negative, it sorts below an owned window that
// doesn't know the message and answers 0.
const LRESULT kFloatLayer = -200;

}  // namespace

// The native style decides once the window exists; layered_ only counts before that.
bool WindowContainer::IsLayered() const {
  if (hwnd_ && IsWindow(hwnd_))
    return (GetWindowLongW(hwnd_, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
  return layered_;
}

bool WindowContainer::SetLayered(bool layered) {
  bool previous = layered_;
  if (layered == layered_)
    return previous;
  layered_ = layered;
  if (hwnd_) {
    LONG ex_style = GetWindowLongW(hwnd_, GWL_EXSTYLE);
    SetWindowLongW(
        hwnd_, GWL_EXSTYLE,
        layered ? ex_style | WS_EX_LAYERED : ex_style & ~WS_EX_LAYERED);
    // The two kinds of window paint by different messages. A flag left over from the old kind
    // would stop Invalidate from posting after a switch back.
    paint_pending_ = false;
    // No real window matches this size, so UpdateWindowRegion rebuilds the shape although the
    // window's size is the same. SyncNativeWindow reaches it, after moving the native children to
    // their new parent.
    region_size_ = RECT{0, 0, 0, 0};
    SyncNativeWindow();
  }
  return previous;
}

void WindowContainer::SetTopMost() {
  // Kept even without a native window, for when there is one.
  top_most_ = true;
  if (hwnd_ && !(GetWindowLongW(hwnd_, GWL_EXSTYLE) & WS_EX_TOPMOST)) {
    SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

namespace {

bool IsNonClientPress(UINT message) {
  return message == WM_NCLBUTTONDOWN || message == WM_NCLBUTTONDBLCLK ||
         message == WM_NCRBUTTONDOWN || message == WM_NCRBUTTONDBLCLK ||
         message == WM_NCMBUTTONDOWN;
}

bool IsClientPress(UINT message) {
  return message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK ||
         message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK ||
         message == WM_MBUTTONDOWN;
}

}  // namespace

// Shows the window and runs a nested message loop until PopupStep ends it; returns the result set
// there, or 0 if nothing set one. A call while the loop already runs returns 0 at once.
int WindowContainer::RunPopupLoop(Control* context,
                                  const RECT* bounds,
                                  bool raise) {
  DCHECK_ON_UI_THREAD();
  if (popup_running_)
    return 0;
  popup_running_ = true;
  int result = 0;
  if (bounds)
    SetBounds(bounds);
  bool was_visible = IsVisible();
  // Sets the visible flag through the base class; the native window is then shown without
  // activation, so the owner stays active.
  Control::SetVisible(true);
  if (!was_visible && hwnd_) {
    ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    OnShow();
  }
  SyncNativeWindow();
  if (raise && hwnd_) {
    SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }

  // The lambda refers to locals of this call, which is sound because Run returns before they go.
  PopupMessageLoop loop(
      [this, context, &result](const MSG& message) {
        return PopupStep(message, context, &result);
      },
      false);
  loop.Run();

  SetVisible(false);
  popup_running_ = false;
  if (loop.repost()) {
    const MSG& again = loop.reposted();
    // Posted only after the pop-up is hidden, so the click doesn't find it in the way.
    PostMessageW(again.hwnd, again.message, again.wParam, again.lParam);
  }
  // The nested loop has taken WM_QUIT from the queue, so it is posted again for the loop outside.
  if (loop.quit())
    PostQuitMessage(loop.quit_code());
  return result;
}

// Decides for each message whether the pop-up goes on. |context| is the control, usually in
// another window, whose clicks must not end it; it may be null.
PopupMessageLoop::Step WindowContainer::PopupStep(const MSG& message,
                                                  Control* context,
                                                  int* result) {
  using Step = PopupMessageLoop::Step;
  // The window can be destroyed while its loop still runs.
  if (!hwnd_)
    return Step::kEndDropped;
  const UINT id = message.message;
  const bool other = message.hwnd != hwnd_;
  // Whoever closes the pop-up passes the result in the wparam of WM_CLOSE.
  if (id == WM_CLOSE && !other) {
    *result = static_cast<int>(message.wParam);
    return Step::kEndAfterDispatch;
  }
  // Only the key that ends the loop gives its result: a key typed into
  // the owner meanwhile leaves a later click outside a cancel.
  if ((id == WM_KEYDOWN || id == WM_SYSKEYDOWN) &&
      (message.wParam == VK_RETURN || message.wParam == VK_MENU ||
       message.wParam == VK_ESCAPE)) {
    *result = message.wParam == VK_RETURN ? 1 : 2;
    // Return gives 1; Escape and Alt give 2.
    return Step::kEndAfterDispatch;
  }
  if (other && IsNonClientPress(id))
    return Step::kEndDropped;
  if (other && IsClientPress(id)) {
    WindowContainer* target =
        context ? FromHwnd(GetAncestor(message.hwnd, GA_ROOT)) : nullptr;
    if (target) {
      POINT point = {SignedLow(message.lParam), SignedHigh(message.lParam)};
      ::ClientToScreen(message.hwnd, &point);
      target->ScreenToClient(&point);
      // A press on the context control is dispatched as usual and the loop goes on, so that
      // control can act on its own click.
      if (target->HitTest(point.x, point.y, true, true) == context)
        return Step::kDispatch;
    }
    // The click still reaches its window, after the pop-up is gone.
    return Step::kEndReposted;
  }
  if (id == UIM_ENDPOPUPLOOP)
    return Step::kEndDropped;
  if (id == UIM_WINDOWACTIVATED || id == UIM_APPDEACTIVATED) {
    // NotifyActivation puts the container here. It is null for UIM_APPDEACTIVATED, so it must be
    // checked before use.
    auto* activated = reinterpret_cast<WindowContainer*>(message.wParam);
    bool end = id == UIM_APPDEACTIVATED;
    if (id == UIM_WINDOWACTIVATED && activated != this) {
      end = true;
      POINT cursor;
      // Another window coming up doesn't end the loop if the cursor is over the context control in
      // it.
      if (context && activated && GetCursorPos(&cursor) &&
          activated->ScreenToClient(&cursor) &&
          activated->HitTest(cursor.x, cursor.y, false, true) == context) {
        end = false;
      }
    }
    return end ? Step::kEndAfterDispatch : Step::kDispatch;
  }
  return Step::kDispatch;
}

// Tries the plain way first and touches a system setting only if that didn't bring the window to
// the foreground.
void WindowContainer::BringToFront() {
  DCHECK_ON_UI_THREAD();
  if (!hwnd_)
    return;
  DWORD own_thread = GetCurrentThreadId();
  HWND foreground = GetForegroundWindow();
  DWORD foreground_thread =
      foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
  // Sharing the input state with the foreground thread makes the system more willing to change the
  // foreground. It lasts only for the two calls below, as attached threads can hold each other up.
  bool attached = foreground_thread && foreground_thread != own_thread &&
                  AttachThreadInput(own_thread, foreground_thread, TRUE);
  BringWindowToTop(hwnd_);
  SetForegroundWindow(hwnd_);
  if (attached)
    AttachThreadInput(own_thread, foreground_thread, FALSE);
  HWND expected = GetFloatWindow() ? GetFloatWindow() : hwnd_;
  if (GetForegroundWindow() == expected)
    return;
  // The system may refuse the foreground while its lock time-out runs.
  DWORD timeout = 0;
  // The old time-out is read first and put back below. SPI_SETFOREGROUNDLOCKTIMEOUT takes the
  // value itself in the pointer argument, so the null means zero.
  SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0);
  SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, 0);
  BringWindowToTop(hwnd_);
  SetForegroundWindow(hwnd_);
  SystemParametersInfoW(
      SPI_SETFOREGROUNDLOCKTIMEOUT, 0,
      reinterpret_cast<void*>(static_cast<uintptr_t>(timeout)), 0);
}

// Brings the native side in line with the controls: creates missing child windows, gives them the
// right parent, place and order, and shapes the float window. Does nothing during a bounds update
// or while minimized.
void WindowContainer::SyncNativeWindow() {
  DCHECK_ON_UI_THREAD();
  if (bounds_update_depth_ > 0 || !hwnd_ || IsIconic(hwnd_))
    return;
  Invalidate(nullptr);
  std::vector<WindowControl*> controls;
  CollectWindowControls(&controls);
  if (controls.empty())
    DestroyFloatWindow();
  else
    EnsureFloatWindow();
  // A layered window shows no child windows of its own: they live in the
  // float window over it, shaped to where they are.
  const bool layered = IsLayered();
  HWND parent = layered && float_window_ ? float_window_ : hwnd_;
  const bool shown = ::IsWindowVisible(hwnd_) != FALSE;
  HRGN united = CreateRectRgn(0, 0, 0, 0);
  HWND after = HWND_TOP;
  // Runs backwards through the list: the last control goes on top and each earlier one directly
  // below the one before it.
  for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
    WindowControl* control = *it;
    if (!control->GetHwnd())
      control->Create(parent);
    HWND child = control->GetHwnd();
    if (!child)
      continue;
    if (GetParent(child) != parent)
      ::SetParent(child, parent);
    // Window coordinates serve either parent, because the float window is laid exactly over this
    // one.
    POINT origin = {control->GetLeft(), control->GetTop()};
    control->ParentToWindow(&origin);
    bool visible = shown && control->IsVisible() && control->IsWindowShown();
    SetWindowPos(child, after, origin.x, origin.y, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE |
                     (visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    after = child;
    if (visible) {
      HRGN piece =
          CreateRectRgn(origin.x, origin.y, origin.x + control->GetWidth(),
                        origin.y + control->GetHeight());
      // Only visible children enter the region. Outside it the float window doesn't exist for the
      // mouse, so clicks between the children reach the layered window.
      CombineRgn(united, united, piece, RGN_OR);
      DeleteObject(piece);
    }
  }
  if (float_window_) {
    RECT box;
    const bool show = layered && shown && GetRgnBox(united, &box) != NULLREGION;
    RECT rect;
    GetWindowRect(hwnd_, &rect);
    // The window takes the region it is given; ours stays a copy.
    HRGN given = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(given, united, nullptr, RGN_COPY);
    SetWindowRgn(float_window_, given, FALSE);
    if (float_region_)
      DeleteObject(float_region_);
    // The region passes to float_region_; clearing |united| keeps the delete below from freeing
    // it.
    float_region_ = united;
    united = nullptr;
    SetWindowPos(float_window_, nullptr, rect.left, rect.top,
                 rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE |
                     (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  }
  if (united)
    DeleteObject(united);
  UpdateWindowRegion();
}

void WindowContainer::EnsureFloatWindow() {
  // The handle alone isn't enough, as the window may be gone already.
  if (float_window_ && IsWindow(float_window_))
    return;
  WNDCLASSW window_class = {};
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = kFloatClassName;
  RECT rect;
  if (!GetWindowRect(hwnd_, &rect))
    rect = GetBounds();
  // Owned by hwnd_, so the system keeps it above that window and destroys it together with it.
  float_window_ = CreateNativeWindow(
      window_class, &float_owner_,
      {0, WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect, hwnd_});
}

void WindowContainer::DestroyFloatWindow() {
  HWND window = float_window_;
  // Cleared before DestroyWindow, so OnNativeWindowDestroyed finds nothing left to clear.
  float_window_ = nullptr;
  if (window && IsWindow(window))
    DestroyWindow(window);
  if (float_region_)
    DeleteObject(float_region_);
  float_region_ = nullptr;
}

// Moves the float window along without touching its size or region; SyncNativeWindow takes care of
// those.
void WindowContainer::FollowWithFloatWindow() {
  if (!float_window_ || !IsWindow(float_window_) ||
      !::IsWindowVisible(float_window_)) {
    return;
  }
  RECT rect;
  if (!GetWindowRect(hwnd_, &rect))
    return;
  SetWindowPos(float_window_, nullptr, rect.left, rect.top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
}

bool WindowContainer::FloatWindowOwner::HandleNativeMessage(HWND hwnd,
                                                            UINT message,
                                                            WPARAM wparam,
                                                            LPARAM lparam,
                                                            LRESULT* result) {
  switch (message) {
    case WM_WINDOWPOSCHANGED: {
      const WINDOWPOS* position = reinterpret_cast<const WINDOWPOS*>(lparam);
      // Acts only on a change of z-order. The moves made by ArrangeOwnedWindows come back here
      // too, but arranging_ makes that nested call return false.
      if (!(position->flags & SWP_NOZORDER) && ::IsWindowVisible(hwnd) &&
          container_->ArrangeOwnedWindows(nullptr)) {
        *result = 0;
        return true;
      }
      return false;
    }
    case UIM_GETLAYER:
      *result = kFloatLayer;
      return true;
    case WM_MOUSEWHEEL:
      // The float window covers the container under the children, so it passes the wheel down to
      // it.
      container_->HandleMessage(message, wparam, lparam, result);
      return true;
  }
  return false;
}

// Destroyed with its owner: the owner must not destroy it again.
void WindowContainer::FloatWindowOwner::OnNativeWindowDestroyed(HWND hwnd) {
  if (container_->float_window_ == hwnd)
    container_->float_window_ = nullptr;
}

namespace {

struct OwnedWindow {
  HWND hwnd;
  int layer;
  bool top_most;
};

}  // namespace

// static
void WindowContainer::CollectOwnedWindows(HWND owner, OwnedPairs* pairs) {
  pairs->clear();
  // Bottom to top: the windows above the owner, in z-order.
  std::vector<OwnedWindow> found;
  for (HWND at = GetWindow(owner, GW_HWNDPREV); at;
       at = GetWindow(at, GW_HWNDPREV)) {
    if (GetWindow(at, GW_OWNER) != owner)
      continue;
    const bool top_most =
        (GetWindowLongW(at, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    int layer = static_cast<int>(SendMessageW(at, UIM_GETLAYER, 0, 0));
    // Top-most windows count 1000 higher, so one of layer 0 sorts above a normal one of layer 200.
    found.push_back({at, layer + (top_most ? 1000 : 0), top_most});
  }
  std::vector<OwnedWindow> sorted = found;
  // Stable, so windows of the same layer keep their present order.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const OwnedWindow& a, const OwnedWindow& b) {
                     return a.layer < b.layer;
                   });
  int highest_below = 0;
  bool any_below = false;
  for (const OwnedWindow& window : found) {
    // Out of place means above a window of a higher layer. With layers 0, 5 and -200 from the
    // bottom up, the last one is: the lowest higher layer is 0, so it is paired with that window.
    if (any_below && highest_below > window.layer) {
      // It belongs directly below the lowest window of a higher layer.
      for (const OwnedWindow& partner : sorted) {
        if (partner.layer > window.layer) {
          // Placing a window next to one of the other kind could change whether it is top-most, so
          // such a pair is left out.
          if (partner.top_most == window.top_most)
            pairs->emplace_back(window.hwnd, partner.hwnd);
          break;
        }
      }
    }
    highest_below =
        any_below ? std::max(highest_below, window.layer) : window.layer;
    any_below = true;
  }
}

// Moves the first window of each pair directly below the second; null collects the pairs first.
// True means that there were pairs, even if none of them could be moved.
bool WindowContainer::ArrangeOwnedWindows(const OwnedPairs* pairs) {
  if (arranging_ || !hwnd_)
    return false;
  arranging_ = true;
  OwnedPairs collected;
  if (!pairs) {
    CollectOwnedWindows(hwnd_, &collected);
    pairs = &collected;
  }
  if (!pairs->empty()) {
    HDWP batch = BeginDeferWindowPos(static_cast<int>(pairs->size()));
    for (auto it = pairs->rbegin(); it != pairs->rend() && batch; ++it) {
      // A window may have gone since the pairs were collected, and sending UIM_GETLAYER lets other
      // code run in between.
      if (!IsWindow(it->first) || !IsWindow(it->second) ||
          !::IsWindowVisible(it->first)) {
        continue;
      }
      // Each call may return a different handle, so the result must replace |batch|. Null means
      // failure: the loop stops and EndDeferWindowPos must not be called.
      batch = DeferWindowPos(
          batch, it->first, it->second, 0, 0, 0, 0,
          SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    }
    if (batch)
      EndDeferWindowPos(batch);
  }
  arranging_ = false;
  return !pairs->empty();
}

}  // namespace velk_ui
