// The headless backend's controls (platform/headless.h): monitors, the
// composed screen, a person's input, the clock.

#include <algorithm>
#include <vector>

#include "platform/backend/deferred_window_backend.h"
#include "platform/backend/headless/headless_window_backend.h"
#include "platform/headless.h"
#include "platform/kernel/futex.h"
#include "platform/user/input_routing.h"
#include "platform/user/window_geometry.h"
#include "platform/user/window_image.h"
#include "platform/user/window_tree.h"

namespace platform {
namespace user {

namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

// Yields null when the backend in use is of another kind, and the screen and input controls below
// then return FALSE. A deferred backend is replaced by the one it opened first, because the final
// cast would fail on the wrapper itself.
backend::HeadlessWindowBackend* Headless() {
  backend::WindowBackend* current = &backend::CurrentWindowBackend();
  // A display that could not be opened leaves the headless screen.
  if (auto* deferred = dynamic_cast<backend::DeferredWindowBackend*>(current))
    current = &deferred->Opened();
  return dynamic_cast<backend::HeadlessWindowBackend*>(current);
}

}  // namespace

// The right and bottom edges are exclusive, so {x, y, x + 1, y + 1} reads one pixel. The caller's
// buffer must hold width * height values.
bool ComposeScreen(const RECT& area, DWORD* pixels) {
  LONG width = area.right - area.left, height = area.bottom - area.top;
  if (width <= 0 || height <= 0 || !pixels)
    return false;
  // Starting from opaque desktop color leaves the desktop showing wherever no window is drawn.
  std::vector<uint32_t> screen(static_cast<size_t>(width) * height,
                               0xFF000000u | PLATFORM_HEADLESS_DESKTOP_COLOR);
  std::vector<HWND> tops;
  {
    // The lock covers only the copying of the list; composing runs after it is released.
    Hold hold(UserLock());
    tops = TopLevelWindows();
  }
  // Lower windows have to be drawn first for the upper ones to cover or blend with them.
  std::reverse(tops.begin(), tops.end());
  ComposeWindows(tops, area, screen.data());
  // Clears the top byte, so 0xFFFF0000 reaches the caller as 0x00FF0000.
  for (size_t i = 0; i < screen.size(); ++i)
    pixels[i] = screen[i] & 0x00FFFFFFu;
  return true;
}

}  // namespace user
}  // namespace platform

using platform::user::Headless;

extern "C" {

// A count of 0 is accepted even with null monitors and hands the backend an empty list. Without
// work_areas, each monitor's work area is its full rectangle.
BOOL PlatformHeadlessSetMonitors(const RECT* monitors,
                                 const RECT* work_areas,
                                 int count) {
  platform::backend::HeadlessWindowBackend* headless = Headless();
  if (!headless || count < 0 || (count && !monitors))
    return FALSE;
  std::vector<platform::backend::MonitorDescription> list;
  for (int i = 0; i < count; ++i) {
    platform::backend::MonitorDescription m;
    m.monitor = monitors[i];
    m.work = work_areas ? work_areas[i] : monitors[i];
    list.push_back(m);
  }
  headless->SetMonitors(list);
  // Top-level windows hear of the new display.
  std::vector<HWND> tops;
  {
    // Released before the messages go out, so no window procedure runs with this hold on the lock.
    std::lock_guard<std::recursive_mutex> hold(platform::user::UserLock());
    tops = platform::user::TopLevelWindows();
  }
  // Read after SetMonitors so that the message carries the new size: 1280 by 720 puts 1280 in the
  // low word and 720 in the high word.
  int width = GetSystemMetrics(SM_CXSCREEN);
  int height = GetSystemMetrics(SM_CYSCREEN);
  for (HWND top : tops) {
    // Handling an earlier message may have destroyed a window later in the copied list.
    if (platform::user::LookupWindow(top))
      SendMessageW(
          top, WM_DISPLAYCHANGE, 32,
          MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
  }
  return TRUE;
}

BOOL PlatformHeadlessReadScreen(const RECT* rect, DWORD* pixels) {
  if (!Headless() || !rect)
    return FALSE;
  return platform::user::ComposeScreen(*rect, pixels) ? TRUE : FALSE;
}

BOOL PlatformHeadlessMouseMove(int x, int y) {
  return Headless() && platform::user::RouteMouseMove(x, y);
}

BOOL PlatformHeadlessMouseButton(int vk, BOOL down) {
  return Headless() && platform::user::RouteMouseButton(vk, down != FALSE);
}

BOOL PlatformHeadlessMouseWheel(int delta, BOOL horizontal) {
  return Headless() &&
         platform::user::RouteMouseWheel(delta, horizontal != FALSE);
}

// Stops at the first step that fails: a refused move presses nothing, and a refused press sends no
// release.
BOOL PlatformHeadlessClick(int x, int y, int vk) {
  return PlatformHeadlessMouseMove(x, y) &&
         PlatformHeadlessMouseButton(vk, TRUE) &&
         PlatformHeadlessMouseButton(vk, FALSE);
}

BOOL PlatformHeadlessKey(UINT vk, BOOL down) {
  return Headless() && platform::user::RouteKey(vk, down != FALSE, true);
}

BOOL PlatformHeadlessType(LPCWSTR text) {
  return Headless() && text && platform::user::TypeText(text);
}

BOOL PlatformHeadlessSetKeyboard(const char* layout) {
  return Headless() && layout && platform::user::SetKeyboardLayout(layout);
}

// Milliseconds become nanoseconds, widened before multiplying because 60000 ms is already
// 60000000000, beyond 32 bits. Unlike the other controls, this needs no headless backend.
void PlatformAdvanceClock(DWORD milliseconds) {
  platform::kernel::AdvanceClockForTesting(static_cast<int64_t>(milliseconds) *
                                           1000000);
}

}  // extern "C"
