/*
 * Shows a tooltip in a click-through layered popup that fades in and out. Update stores the text,
 * point and control, places the window and starts or backdates the HintAnimate job; the job's Step
 * turns elapsed time into an alpha and shows or hides the window. SetAlpha sends WM_PAINT, and
 * OnPaint draws into a cached canvas when redraw_ is set, then hands that canvas to
 * UpdateLayeredWindow with the current alpha. A fade thus blends the same picture again instead of
 * redrawing the text. The shared instance, held in g_hint, lives from the first Instance call
 * until Shutdown.
 */
#include "ui_framework/core/windows/hint_window.h"

#include <algorithm>

#include "platform/display.h"
#include "platform/input.h"
#include "platform/modules.h"
#include "platform/sysinfo.h"
#include "platform/window_manager.h"
#include "ui_framework/core/base/ui_clock.h"
#include "ui_framework/core/base/ui_thread.h"
#include "ui_framework/core/drawing/dib_canvas.h"
#include "ui_framework/core/drawing/text_drawing.h"
#include "ui_framework/core/skin/skin_manager.h"

namespace velk_ui {

namespace {

HintWindow* g_hint = nullptr;

}  // namespace

HintAnimate::HintAnimate(HintWindow* window) : window_(window) {}

void HintAnimate::Step() {
  const DWORD s = start();
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 0x20,
  // or 32.
  const DWORD t = UiTickCount() - s;  // time since the start
  if (t < kDelay) {
    window_->SetAlpha(0);
    set_next_due(s + kDelay);
    if (window_->IsShown())
      ::ShowWindow(window_->GetHwnd(), SW_HIDE);
    return;
  }
  if (t >= kShownUntil + kFadeOut) {
    window_->SetAlpha(0);
    set_next_due(kNotDue);
    if (window_->IsShown())
      ::ShowWindow(window_->GetHwnd(), SW_HIDE);
    return;
  }
  BYTE alpha;
  if (t < kDelay + kFadeIn) {
    alpha = static_cast<BYTE>((t - kDelay) * 255 / kFadeIn);
    // The due time of a fade is its own start, already past, so the job stays due while the alpha
    // changes; the steady phases set a time still to come.
    set_next_due(s + kDelay);
  } else if (t < kShownUntil) {
    alpha = 255;
    set_next_due(s + kShownUntil);
  } else {
    alpha = static_cast<BYTE>(255 - (t - kShownUntil) * 255 / kFadeOut);
    set_next_due(s + kShownUntil);
  }
  // Set before the window is shown, so it does not appear with an old alpha.
  window_->SetAlpha(alpha);
  if (!window_->IsShown())
    window_->ShowAtPlacement();
}

const wchar_t HintWindow::kClassName[] = L"velk_wnd_hint";

HintWindow::HintWindow() = default;

HintWindow::~HintWindow() {
  if (animation_) {
    // The job holds a bare pointer to this window, so it has to leave the animator before the
    // window goes.
    if (Animator* animator = Animator::Current())
      animator->ForgetJob(animation_.get());
    animation_.reset();
  }
  canvas_.reset();
  if (hwnd_ && IsWindow(hwnd_)) {
    HWND hwnd = hwnd_;
    DetachNativeWindow(hwnd);
    hwnd_ = nullptr;
    DestroyWindow(hwnd);
  }
  if (g_hint == this)
    g_hint = nullptr;
}

// static
HintWindow* HintWindow::Instance() {
  if (!g_hint)
    g_hint = new HintWindow;
  return g_hint;
}

// static
HintWindow* HintWindow::Current() {
  return g_hint;
}

// static
void HintWindow::Shutdown() {
  delete g_hint;
}

bool HintWindow::Create(HWND parent) {
  DCHECK_ON_UI_THREAD();
  if (hwnd_)
    return true;
  WNDCLASSW window_class = {};
  window_class.lpszClassName = kClassName;
  RECT place = ComputePlacement();
  CreateNativeWindow(
      window_class, this,
      {WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_TRANSPARENT,
       WS_POPUP, place, parent});
  // hwnd_ is filled in by OnNativeWindowCreated while the call above runs.
  return hwnd_ != nullptr;
}

void HintWindow::ReloadSkin(bool reload) {
  SkinManager* manager = SkinManager::global();
  if (!reload || !manager)
    return;
  SkinAttributeSet* root = manager->root_set();
  background_ =
      root ? manager->GetPicture(root->GetString("TipsBack")) : nullptr;
  redraw_ = true;
}

void HintWindow::RefreshSkin() {
  if (skin_generation_ == SkinManager::generation())
    return;
  skin_generation_ = SkinManager::generation();
  // Cleared first because ReloadSkin returns early without a manager, and a picture from the
  // earlier skin must not stay in use.
  background_ = nullptr;
  ReloadSkin(true);
}

bool HintWindow::IsShown() const {
  return hwnd_ && ::IsWindowVisible(hwnd_);
}

RECT HintWindow::ComputePlacement() const {
  int width = 0;
  int height = 0;
  if (!text_.empty()) {
    SkinManager* manager = SkinManager::global();
    std::wstring face = manager ? manager->default_face() : L"宋体";
    width = MeasureTextByFace(text_, face, 12) + 20;
    height = 28;
  }
  int x = point_.x;
  int y = point_.y + GetSystemMetrics(SM_CYCURSOR) / 2 + 7;
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof(monitor);
  POINT at = {x, y};
  if (GetMonitorInfoW(MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST),
                      &monitor)) {
    const RECT& area = monitor.rcMonitor;
    x = std::max<int>(x, area.left);
    if (x + width > area.right)
      x = area.right - width;
    y = std::max<int>(y, area.top);
    if (y + height > area.bottom)
      y = area.bottom - height;
  }
  POINT cursor = point_;
  GetCursorPos(&cursor);
  // Pushed up from the bottom edge, the hint could cover the cursor, so it moves above it. On a
  // monitor 1080 high, with cursor and point at 1070 and a cursor height of 32, y starts at 1093,
  // is clamped to 1052 and ends at 1042.
  if (y < cursor.y && cursor.y < y + height)
    y = cursor.y - height;
  return RECT{x, y, x + width, y + height};
}

void HintWindow::ShowAtPlacement() {
  if (!hwnd_)
    return;
  RECT place = ComputePlacement();
  SetWindowPos(hwnd_, nullptr, place.left, place.top, place.right - place.left,
               place.bottom - place.top,
               SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER);
}

void HintWindow::Hide() {
  if (IsShown())
    ::ShowWindow(hwnd_, SW_HIDE);
  // Without this the job's next Step could show the window again.
  if (animation_ && Animator::Current())
    Animator::Current()->ForgetJob(animation_.get());
}

void HintWindow::Update(const std::wstring& text,
                        POINT point,
                        Control* control) {
  DCHECK_ON_UI_THREAD();
  if (text.empty()) {
    if (IsShown())
      ::ShowWindow(hwnd_, SW_HIDE);
    if (animation_) {
      if (Animator* animator = Animator::Current())
        animator->ForgetJob(animation_.get());
      animation_.reset();
    }
    text_.clear();
    // The control is kept, so a later text for it counts as the same control and skips the delay.
    control_ = control;
    return;
  }
  RefreshSkin();
  const bool same_control = control == control_;
  const bool changed = !(same_control && text == text_);
  text_ = text;
  control_ = control;
  point_ = point;
  redraw_ = true;
  // The same text for the same control leaves the running animation alone, with just the new point
  // and a redraw noted.
  if (!changed)
    return;
  if (hwnd_) {
    RECT place = ComputePlacement();
    SetWindowPos(hwnd_, HWND_TOPMOST, place.left, place.top,
                 place.right - place.left, place.bottom - place.top,
                 SWP_NOACTIVATE);
    SendMessageW(hwnd_, WM_PAINT, 0, 0);
  }
  if (!animation_) {
    Create(nullptr);
    animation_ = std::make_shared<HintAnimate>(this);
  }
  Animator* animator = Animator::Instance();
  if (!animator->HasJob(animation_.get()))
    animator->AddJob(animation_, false);
  if (!same_control) {
    animation_->Start();
  } else {
    // A new text for the same control shows at once, without a fade.
    DWORD now = UiTickCount();
    // Backdating the start puts the elapsed time at the end of the fade-in, where Step goes on to
    // full alpha.
    animation_->set_start(now - (HintAnimate::kDelay + HintAnimate::kFadeIn));
    animation_->set_next_due(now + 1);
    if (hwnd_) {
      InvalidateRect(hwnd_, nullptr, FALSE);
      UpdateWindow(hwnd_);
    }
  }
}

void HintWindow::SetAlpha(BYTE alpha) {
  if (alpha == alpha_)
    return;
  alpha_ = alpha;
  if (hwnd_)
    SendMessageW(hwnd_, WM_PAINT, 0, 0);
}

void HintWindow::Draw(Canvas* canvas) {
  // The skin may have changed since Update, and background_ must not be drawn from an earlier one.
  RefreshSkin();
  RECT client = {0, 0, canvas->device().width(), canvas->device().height()};
  if (background_) {
    canvas->Clear(0);
    int w = background_->width();
    int h = background_->height();
    RECT center = {w / 2, h / 2, w / 2 + 1, h / 2 + 1};
    canvas->DrawBitmapNine(*background_, center, client);
  }
  SkinManager* manager = SkinManager::global();
  DrawTextEx(client, text_, manager ? manager->default_face() : L"", canvas,
             DT_CENTER | DT_VCENTER | DT_NOPREFIX | DT_SINGLELINE, 0xFF000000,
             nullptr, 12, 0);
}

void HintWindow::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd_, &paint);
  RECT window_rect = {0, 0, 0, 0};
  GetWindowRect(hwnd_, &window_rect);
  int width = window_rect.right - window_rect.left;
  int height = window_rect.bottom - window_rect.top;
  if (!canvas_ || canvas_->width() != width || canvas_->height() != height) {
    canvas_ = std::make_unique<DIBCanvas>(width, height);
    // A new canvas is blank, so the text has to be drawn again even if it did not change.
    redraw_ = true;
  }
  if (redraw_) {
    Draw(canvas_.get());
    redraw_ = false;
  }
  if (canvas_->dib()) {
    canvas_->Flush();
    SIZE size = {width, height};
    POINT source = {0, 0};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, alpha_, AC_SRC_ALPHA};
    // The null position leaves the window where it is. alpha_ scales the picture's own per-pixel
    // alpha, so transparent parts stay transparent during a fade.
    UpdateLayeredWindow(hwnd_, dc, nullptr, &size, canvas_->dc(), &source, 0,
                        &blend, ULW_ALPHA);
  }
  EndPaint(hwnd_, &paint);
}

bool HintWindow::HandleMessage(UINT message, WPARAM, LPARAM, LRESULT* result) {
  if (message == WM_NCHITTEST) {
    *result = HTTRANSPARENT;
    return true;
  }
  if (message == WM_PAINT) {
    OnPaint();
    return true;
  }
  return false;
}

bool HintWindow::HandleNativeMessage(HWND,
                                     UINT message,
                                     WPARAM wparam,
                                     LPARAM lparam,
                                     LRESULT* result) {
  return HandleMessage(message, wparam, lparam, result);
}

void HintWindow::OnNativeWindowCreated(HWND hwnd) {
  hwnd_ = hwnd;
}

void HintWindow::OnNativeWindowDestroyed(HWND) {
  // Also covers a window destroyed from outside; with a null handle IsShown is false and Create
  // can make a new one.
  hwnd_ = nullptr;
}

}  // namespace velk_ui
