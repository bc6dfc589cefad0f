// The backend without a display: top-level windows live on an in-memory
// screen, stacked newest first, which tests read back.

#ifndef PLATFORM_BACKEND_HEADLESS_HEADLESS_WINDOW_BACKEND_H_
#define PLATFORM_BACKEND_HEADLESS_HEADLESS_WINDOW_BACKEND_H_

#include <mutex>
#include <vector>

#include "platform/backend/window_backend.h"
#include "platform/types.h"

namespace platform {
namespace backend {

class PLATFORM_EXPORT_FOR_TESTING HeadlessWindowBackend final
    : public WindowBackend {
 public:
  HeadlessWindowBackend() = default;
  HeadlessWindowBackend(const HeadlessWindowBackend&) = delete;
  HeadlessWindowBackend& operator=(const HeadlessWindowBackend&) = delete;

  const char* name() const override { return "headless"; }
  void WindowCreated(const WindowPresentation& window) override;
  void WindowDestroyed(HWND hwnd) override;
  void WindowTitleChanged(HWND hwnd, const std::wstring& title) override;
  void WindowStyleChanged(HWND hwnd, DWORD style, DWORD exstyle) override;
  void WindowChanged(const WindowPresentation& window) override;
  void StackChanged(const std::vector<HWND>& topmost_first) override;
  std::vector<MonitorDescription> Monitors() const override;

  // Replaces the monitors (empty: the default one).
  void SetMonitors(const std::vector<MonitorDescription>& monitors);

  // The screen: the windows on it, topmost first.
  std::vector<WindowPresentation> Screen() const;
  // False when |hwnd| is not on the screen.
  bool Find(HWND hwnd, WindowPresentation* window) const;

 private:
  WindowPresentation* FindLocked(HWND hwnd);

  mutable std::mutex mutex_;
  std::vector<WindowPresentation> screen_;    // Topmost first.
  std::vector<MonitorDescription> monitors_;  // Empty: the default.
};

}  // namespace backend
}  // namespace platform

#endif  // PLATFORM_BACKEND_HEADLESS_HEADLESS_WINDOW_BACKEND_H_
