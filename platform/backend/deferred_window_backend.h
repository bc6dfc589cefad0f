// Stands in for a display's backend until something needs the display.
// Top-level windows that are never shown (a player's message sinks, a
// clipboard owner) are only remembered, so that a process that never shows
// a window never connects to the display nor loads its libraries. The first
// call that needs the display (a window shown, the monitors, the pointer's
// shape, the clipboard, hot keys, drags, the input method, the tray, a
// window's name for other programs) opens the real backend, hands it the
// remembered windows (with their icons) and their stacking, and from then
// on every call goes straight to it.
//
// While deferred, calls are served under one lock; opening happens under it
// too, so that no window created or destroyed meanwhile is missed or
// replayed twice. The real backend never calls this one.

#ifndef PLATFORM_BACKEND_DEFERRED_WINDOW_BACKEND_H_
#define PLATFORM_BACKEND_DEFERRED_WINDOW_BACKEND_H_

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backend/window_backend.h"

namespace platform {
namespace backend {

class PLATFORM_EXPORT_FOR_TESTING DeferredWindowBackend final
    : public WindowBackend {
 public:
  // |open| makes the real backend when it is first needed; never null.
  using Opener = std::function<std::unique_ptr<WindowBackend>()>;
  explicit DeferredWindowBackend(Opener open);
  ~DeferredWindowBackend() override;
  DeferredWindowBackend(const DeferredWindowBackend&) = delete;
  DeferredWindowBackend& operator=(const DeferredWindowBackend&) = delete;

  // The real backend, opened now if it was not yet.
  WindowBackend& Opened();
  // Whether the real backend has been opened.
  bool opened() const { return real_.load() != nullptr; }

  // The real backend's name; "deferred" until it is opened.
  const char* name() const override;
  void WindowCreated(const WindowPresentation& window) override;
  void WindowDestroyed(HWND hwnd) override;
  void WindowTitleChanged(HWND hwnd, const std::wstring& title) override;
  void WindowStyleChanged(HWND hwnd, DWORD style, DWORD exstyle) override;
  bool TrayIconAdded(uintptr_t id,
                     const IconPicture& icon,
                     const std::wstring& tip,
                     std::function<void(UINT message)> on_mouse) override;
  void TrayIconChanged(uintptr_t id,
                       const IconPicture& icon,
                       const std::wstring& tip) override;
  void TrayIconRemoved(uintptr_t id) override;
  std::string DesktopWindowHandle(HWND hwnd) override;
  uintptr_t DisplayWindow(HWND hwnd) override;
  void WindowIconChanged(HWND hwnd,
                         const std::vector<IconPicture>& pictures) override;
  void WindowChanged(const WindowPresentation& window) override;
  void StackChanged(const std::vector<HWND>& topmost_first) override;
  void ContentChanged(HWND hwnd, const RECT* damage) override;
  // Plain buffers until the display is opened: a window's surface is
  // replaced with the real backend's at its first update after that.
  std::shared_ptr<LayeredSurface> LendLayeredSurface(int width,
                                                     int height) override;
  bool Lent(const LayeredSurface& surface) const override;
  std::vector<MonitorDescription> Monitors() const override;
  void WindowActivated(HWND hwnd) override;
  void CursorChanged(HCURSOR cursor) override;
  void ClipboardOffered(const ClipboardOffer& offer) override;
  bool ClipboardOfOthers(ClipboardOffer* offer) override;
  void ExternalDragAnswered(const ExternalDragEvent& event,
                            DWORD effect) override;
  bool ExternalDragFiles(const ExternalDragEvent& event,
                         std::vector<std::wstring>* files) override;
  bool GrabHotKey(UINT modifiers, UINT vk) override;
  void ReleaseHotKey(UINT modifiers, UINT vk) override;
  void CompositionMoved(HWND hwnd, POINT point) override;

 private:
  // Under |mutex_|, while deferred: the remembered window, or null.
  WindowPresentation* Find(HWND hwnd);
  // Under |mutex_|: opens the real backend and replays what was
  // remembered.
  WindowBackend* OpenLocked();

  Opener open_;
  std::atomic<WindowBackend*> real_{nullptr};
  std::unique_ptr<WindowBackend> owned_;

  std::mutex mutex_;
  // While deferred: the hidden top-level windows in the order they were
  // made (with their icons), the last stacking and the last active one.
  std::vector<WindowPresentation> windows_;
  std::map<HWND, std::vector<IconPicture>> icons_;
  std::vector<HWND> stack_;
  HWND active_ = nullptr;
};

}  // namespace backend
}  // namespace platform

#endif  // PLATFORM_BACKEND_DEFERRED_WINDOW_BACKEND_H_
