/*
 * Gives a control a child HWND of its own and fits a foreign window inside it. The native window
 * needs the owning window's HWND, so it is made from OnWindowCreated or by a later call that needs
 * it, and the native callbacks set and clear hwnd_. Bounds and enabling are applied to both the
 * control and the HWND, with positions converted from the parent's coordinates to the owning
 * window's client area. Native messages enter through HandleNativeMessage and reach HandleMessage,
 * which answers the painting ones and passes the rest to Control.
 */
#include "ui_framework/core/controls/window_control.h"

#include <algorithm>

#include "platform/display.h"
#include "platform/input.h"
#include "platform/modules.h"
#include "platform/window_manager.h"
#include "ui_framework/core/base/ui_messages.h"
#include "ui_framework/core/base/ui_thread.h"
#include "ui_framework/core/controls/container.h"
#include "ui_framework/core/controls/control_host.h"
#include "ui_framework/core/drawing/dib_canvas.h"
#include "ui_framework/core/skin/skin_item.h"

namespace velk_ui {

namespace {

// Allocated once and never deleted, so no destructor runs on it at process exit.
std::vector<HWND>& Hosted() {
  static std::vector<HWND>* hosted = new std::vector<HWND>;
  return *hosted;
}

}  // namespace

const wchar_t WindowControl::kClassName[] = L"qirvo_wnd_control";

WindowControl::WindowControl() {
  // The sync inside SetVisible ends at once here, because a control outside a window has no host.
  SetVisible(false);
}

WindowControl::~WindowControl() {
  if (hwnd_ && IsWindow(hwnd_)) {
    HWND hwnd = hwnd_;
    // DestroyWindow sends messages before it returns, so the window is detached and hwnd_ cleared
    // first; otherwise they could reach a control already in destruction.
    DetachNativeWindow(hwnd);
    hwnd_ = nullptr;
    DestroyWindow(hwnd);
  }
}

// static
const std::vector<HWND>& WindowControl::HostedWindows() {
  return Hosted();
}

void WindowControl::GetCreateStyles(UINT*, DWORD* style, DWORD* ex_style) {
  *style |= WS_CHILD;
  *ex_style |= WS_EX_NOACTIVATE;
}

bool WindowControl::Create(HWND parent) {
  DCHECK_ON_UI_THREAD();
  if (hwnd_)
    return true;
  if (!parent) {
    ControlHost* window = GetControlHost();
    parent = window ? window->GetHwnd() : nullptr;
  }
  if (!parent)
    return false;
  WNDCLASSW window_class = {};
  window_class.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = kClassName;
  DWORD style = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  DWORD ex_style = 0;
  // Virtual, so a derived control can change the styles before the window is made. WS_VISIBLE is
  // not set here, so by default the window starts hidden.
  GetCreateStyles(&window_class.style, &style, &ex_style);
  // The control's position is relative to its parent, but the native window's is relative to the
  // owning window: a control at (10, 20) in a parent at (100, 50) gets its window at (110, 70).
  POINT origin = {GetLeft(), GetTop()};
  ParentToWindow(&origin);
  RECT bounds = {origin.x, origin.y, origin.x + GetWidth(),
                 origin.y + GetHeight()};
  CreateNativeWindow(window_class, this,
                     {ex_style, style, bounds, parent, text().c_str()});
  // hwnd_ is assigned only in OnNativeWindowCreated, so a failed creation shows here as null.
  return hwnd_ != nullptr;
}

// Does nothing until the owning window has an HWND, which is why OnWindowCreated calls it again.
// The host is asked to sync only when the native window's visibility differs from what the control
// tree wants.
void WindowControl::SyncNativeWindow() {
  ControlHost* window = GetControlHost();
  if (!window || !window->GetHwnd())
    return;
  if (!hwnd_)
    Create(nullptr);
  bool wanted = IsVisible() && IsWindowShown();
  if (hwnd_ && wanted != (::IsWindowVisible(hwnd_) != FALSE))
    window->SyncNativeWindow();
}

// Walks up from this control and stops at the first hidden one. The host is tested before its own
// visible flag is read, so for it only the state of the native window counts. A tree without a
// host counts as not shown.
bool WindowControl::IsWindowShown() {
  for (Control* node = this; node; node = node->parent()) {
    if (ControlHost* window = node->AsControlHost())
      return window->GetHwnd() && ::IsWindowVisible(window->GetHwnd());
    if (!node->IsVisible())
      return false;
  }
  return false;
}

// Converts by way of screen coordinates, which both sides know. Without a parent or a host window
// the point stays as it was.
void WindowControl::WindowToParent(POINT* point) {
  ControlHost* window = GetControlHost();
  if (!parent() || !window || !window->GetHwnd())
    return;
  ::ClientToScreen(window->GetHwnd(), point);
  parent()->ScreenToClient(point);
}

void WindowControl::ParentToWindow(POINT* point) {
  ControlHost* window = GetControlHost();
  if (!parent() || !window || !window->GetHwnd())
    return;
  parent()->ClientToScreen(point);
  ::ScreenToClient(window->GetHwnd(), point);
}

void WindowControl::AttachHostedWindow(HWND child) {
  if (!hwnd_)
    Create(nullptr);
  // A handle that no longer names a window is treated as null, so it ends the current hosting
  // instead of starting a new one.
  if (child && !IsWindow(child))
    child = nullptr;
  if (child == hosted_)
    return;
  std::vector<HWND>& hosted = Hosted();
  if (hosted_)
    hosted.erase(std::remove(hosted.begin(), hosted.end(), hosted_),
                 hosted.end());
  if (child)
    hosted.push_back(child);
  hosted_ = child;
  if (!child)
    return;
  // SetParent does not adjust these styles itself, so the frame bits are removed and WS_CHILD is
  // set before it.
  LONG style = GetWindowLongW(child, GWL_STYLE);
  style &= ~(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
             WS_MAXIMIZEBOX);
  style |= WS_CHILD;
  SetWindowLongW(child, GWL_STYLE, style);
  ::SetParent(child, hwnd_);
  FitHostedWindow();
  ::ShowWindow(child, SW_SHOW);
  // Posted rather than sent, so a second fit runs from the message loop after this call has
  // returned.
  if (hwnd_)
    PostMessageW(hwnd_, UIM_REFITHOSTED, 0, 0);
}

void WindowControl::FitHostedWindow() {
  if (!hosted_ || !IsWindow(hosted_))
    return;
  SetWindowPos(hosted_, nullptr, 0, 0, GetWidth(), GetHeight(),
               SWP_NOACTIVATE | SWP_NOZORDER);
}

void WindowControl::SetBounds(const RECT* rect) {
  if (!rect)
    return;
  Control::SetBounds(rect);
  if (!hwnd_)
    return;
  // The base class may have clamped the rectangle, so the native window is placed from the
  // control's resulting bounds and not from |rect|.
  POINT origin = {GetLeft(), GetTop()};
  ParentToWindow(&origin);
  SetWindowPos(
      hwnd_, nullptr, origin.x, origin.y, GetWidth(), GetHeight(),
      SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOCOPYBITS | SWP_NOACTIVATE);
  FitHostedWindow();
  ControlHost* window = GetControlHost();
  if (window && window->IsLayered())
    window->SyncNativeWindow();
}

void WindowControl::SetVisible(bool visible) {
  Control::SetVisible(visible);
  SyncNativeWindow();
}

void WindowControl::SetEnabled(bool enabled) {
  // Only the control's own flag is compared. Counting ancestors would make SetEnabled(false) look
  // like no change under a disabled parent, and the flag would be lost.
  if (enabled == IsEnabled(false))
    return;
  if (hwnd_)
    EnableWindow(hwnd_, enabled);
  Control::SetEnabled(enabled);
}

// Marks the native window instead of the tree's dirty area, since this control paints itself. A
// null |rect| marks the whole client area.
void WindowControl::Invalidate(const RECT* rect) {
  if (hwnd_)
    InvalidateRect(hwnd_, rect, FALSE);
}

void WindowControl::PaintBackground() {
  PAINTSTRUCT paint;
  // BeginPaint also validates the update region; without it Windows would keep sending WM_PAINT.
  HDC dc = BeginPaint(hwnd_, &paint);
  RECT client = {0, 0, GetWidth(), GetHeight()};
  if (background_ && has_background_center_) {
    DIBCanvas canvas(client.right, client.bottom);
    canvas.DrawBitmapNine(*background_, background_center_, client);
    canvas.BlitTo(dc);
  } else {
    // The colour holds red in bits 16 to 23, while a COLORREF holds it in the lowest byte, so the
    // channels are taken apart: 0xFF102030 becomes RGB(0x10, 0x20, 0x30), and the alpha is
    // dropped.
    HBRUSH brush = CreateSolidBrush(RGB((background_color_ >> 16) & 0xFF,
                                        (background_color_ >> 8) & 0xFF,
                                        background_color_ & 0xFF));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
  }
  EndPaint(hwnd_, &paint);
}

bool WindowControl::HandleMessage(UINT message,
                                  WPARAM wparam,
                                  LPARAM lparam,
                                  LRESULT* result) {
  switch (message) {
    case WM_PAINT:
      if (hwnd_ && !wparam) {
        PaintBackground();
        return true;
      }
      break;
    // Answering 1 tells Windows the background is already erased; PaintBackground covers the whole
    // area anyway, so this avoids flicker.
    case WM_ERASEBKGND:
      *result = 1;
      return true;
    case WM_NCPAINT:
      *result = 0;
      return true;
    case UIM_REFITHOSTED:
      FitHostedWindow();
      return true;
  }
  return Control::HandleMessage(message, wparam, lparam, result);
}

bool WindowControl::OnMouseWheel(const MouseEvent&) {
  return true;
}

bool WindowControl::OnMouseHWheel(const MouseEvent&) {
  return true;
}

void WindowControl::ApplySkin(bool layout, SkinItem* item) {
  // Without an element the background is the default: an earlier skin's
  // picture went with that skin.
  if (layout) {
    background_ = item ? item->GetPicture("WinBack") : nullptr;
    has_background_center_ = false;
    if (background_) {
      // Both the picture and its separators are needed: with "WinBackSep" absent, PaintBackground
      // falls back to the plain colour. A picture implies a non-null |item|, so it is not tested
      // again.
      if (const int32_t* sep = item->GetRect("WinBackSep")) {
        background_center_ = RECT{sep[0], sep[1], sep[2], sep[3]};
        has_background_center_ = true;
      }
    }
    const uint32_t* color = item ? item->GetColor("WinBackColor") : nullptr;
    background_color_ = color ? *color : 0xFF000000;
  }
  Control::ApplySkin(layout, item);
}

void WindowControl::OnWindowCreated() {
  SyncNativeWindow();
}

const char* WindowControl::GetTypeName() const {
  return "WindowControl";
}

bool WindowControl::HandleNativeMessage(HWND,
                                        UINT message,
                                        WPARAM wparam,
                                        LPARAM lparam,
                                        LRESULT* result) {
  return HandleMessage(message, wparam, lparam, result);
}

void WindowControl::OnNativeWindowCreated(HWND hwnd) {
  hwnd_ = hwnd;
}

// Windows destroys a child window along with its parent. Clearing the handle lets a later sync
// create a new window.
void WindowControl::OnNativeWindowDestroyed(HWND) {
  hwnd_ = nullptr;
}

}  // namespace velk_ui
