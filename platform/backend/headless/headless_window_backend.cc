/*
 * Models a screen in memory, so that window calls can be carried out without a display and their
 * result read back. Window calls edit |screen_|, a list ordered from topmost to lowest, and Screen
 * and Find return copies of what it holds. Monitors can be replaced through SetMonitors. One mutex
 * guards both lists, and FindLocked relies on its caller holding it.
 */
#include "platform/backend/headless/headless_window_backend.h"

#include <algorithm>

namespace platform {
namespace backend {

void HeadlessWindowBackend::WindowCreated(const WindowPresentation& window) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The front of the list is the top, so a new window starts above all others.
  screen_.insert(screen_.begin(), window);
}

void HeadlessWindowBackend::WindowDestroyed(HWND hwnd) {
  std::lock_guard<std::mutex> lock(mutex_);
  screen_.erase(std::remove_if(screen_.begin(), screen_.end(),
                               [hwnd](const WindowPresentation& window) {
                                 return window.hwnd == hwnd;
                               }),
                screen_.end());
}

void HeadlessWindowBackend::WindowTitleChanged(HWND hwnd,
                                               const std::wstring& title) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (WindowPresentation* window = FindLocked(hwnd))
    window->title = title;
}

void HeadlessWindowBackend::WindowStyleChanged(HWND hwnd,
                                               DWORD style,
                                               DWORD exstyle) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (WindowPresentation* window = FindLocked(hwnd)) {
    window->style = style;
    window->exstyle = exstyle;
  }
}

void HeadlessWindowBackend::WindowChanged(const WindowPresentation& window) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only the rectangle and styles are taken over; the recorded title and owner stay as they were.
  // A window not on the screen is ignored.
  if (WindowPresentation* shown = FindLocked(window.hwnd)) {
    shown->rect = window.rect;
    shown->style = window.style;
    shown->exstyle = window.exstyle;
  }
}

void HeadlessWindowBackend::StackChanged(
    const std::vector<HWND>& topmost_first) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The new order is built from copies, leaving |screen_| intact for lookups until the swap. With
  // A, B, C on screen and the list C, A, the result is C, A, B; listed handles not on screen are
  // skipped.
  std::vector<WindowPresentation> stacked;
  for (HWND hwnd : topmost_first) {
    if (WindowPresentation* shown = FindLocked(hwnd))
      stacked.push_back(*shown);
  }
  // Windows the list does not name keep their places below.
  for (const WindowPresentation& shown : screen_) {
    if (std::find(topmost_first.begin(), topmost_first.end(), shown.hwnd) ==
        topmost_first.end())
      stacked.push_back(shown);
  }
  screen_.swap(stacked);
}

std::vector<MonitorDescription> HeadlessWindowBackend::Monitors() const {
  {
    // The inner scope releases the lock before the base class is asked, which happens while no
    // monitors are set. Setting an empty list therefore brings back the base class's answer.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!monitors_.empty())
      return monitors_;
  }
  return WindowBackend::Monitors();
}

void HeadlessWindowBackend::SetMonitors(
    const std::vector<MonitorDescription>& monitors) {
  std::lock_guard<std::mutex> lock(mutex_);
  monitors_ = monitors;
}

std::vector<WindowPresentation> HeadlessWindowBackend::Screen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return screen_;
}

// Copies the window out under the lock, so the caller's copy is unaffected by later changes. When
// nothing matches, |window| is left untouched.
bool HeadlessWindowBackend::Find(HWND hwnd, WindowPresentation* window) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const WindowPresentation& shown : screen_) {
    if (shown.hwnd == hwnd) {
      *window = shown;
      return true;
    }
  }
  return false;
}

// The caller must hold |mutex_| and drop the pointer before releasing it, since inserting, erasing
// or restacking moves the elements.
WindowPresentation* HeadlessWindowBackend::FindLocked(HWND hwnd) {
  for (WindowPresentation& window : screen_) {
    if (window.hwnd == hwnd)
      return &window;
  }
  return nullptr;
}

}  // namespace backend
}  // namespace platform
