// The backend on an X display: each top-level window of the layer is an X
// window of the root, borderless (managed forms carry Motif hints without
// decorations; popups, menus and hints are override-redirect), an owned
// window transient for its owner, a top-most one _NET_WM_STATE_ABOVE, a
// tool window kept off the taskbar. Paint results are composed per
// top-level window, only where they changed, into the window's picture and
// put on the display from there (X11WindowPictures: through shared memory
// where the server offers it); every window uses a 32-bit ARGB visual when
// the server has one, so layered windows keep their alpha under a
// compositor and, where none runs, are shaped to the pixels they cover. Window
// regions are XShape bounding shapes.
//
// One thread reads the connection ("x11-events") and queues pointer, keys
// and focus to the thread of the window they are for, which routes them
// when it looks for messages. X11's headers stay inside this folder's
// sources.
//
// Hot keys are passive grabs of the root window's keys. Notification icons
// dock into the display's system tray (x11_system_tray.h).
//
// The clipboard is the CLIPBOARD selection, owned by a hidden window:
// UTF8_STRING for text, text/uri-list for files (no INCR transfers).
// Every window is XDND-aware: other programs' drags are handed to the
// window's thread (platform/ole) and answered from there; their files are
// read from XdndSelection as text/uri-list.
//
// Lock order: present_mutex_ before mutex_; selection_mutex_ and grab_mutex_
// alone. None is held while the window code is called, except that
// presenting composes the window (which takes the GDI and window locks)
// under present_mutex_; the window code never calls a backend under its
// locks. The events thread never waits for a window's thread: input is
// queued to that thread and routed there.

#ifndef PLATFORM_BACKEND_X11_X11_WINDOW_BACKEND_H_
#define PLATFORM_BACKEND_X11_X11_WINDOW_BACKEND_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/backend/window_backend.h"
#include "platform/types.h"

namespace platform {
namespace backend {

class PLATFORM_EXPORT_FOR_TESTING X11WindowBackend final
    : public WindowBackend {
 public:
  // Connects to |display_name| (empty: $DISPLAY); null when it cannot.
  static std::unique_ptr<X11WindowBackend> Open(
      const std::string& display_name);
  ~X11WindowBackend() override;
  X11WindowBackend(const X11WindowBackend&) = delete;
  X11WindowBackend& operator=(const X11WindowBackend&) = delete;

  const char* name() const override { return "x11"; }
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
  uintptr_t DisplayWindow(HWND hwnd) override { return XWindowOf(hwnd); }
  void WindowIconChanged(HWND hwnd,
                         const std::vector<IconPicture>& pictures) override;
  void WindowChanged(const WindowPresentation& window) override;
  void StackChanged(const std::vector<HWND>& topmost_first) override;
  void ContentChanged(HWND hwnd, const RECT* damage) override;
  // Shared-memory images, put on the window as they lie.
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

  // The X window showing |hwnd| (0: none).
  unsigned long XWindowOf(HWND hwnd) const;
  // Where the input method of |hwnd|'s window draws its composition (window
  // coordinates); false when its input context is not over-the-spot.
  bool CompositionSpot(HWND hwnd, POINT* point) const;
  // Returns once the server has handled every request made so far, and
  // wakes the event thread for the events those brought.
  void Sync();
  // Returns once, besides, the event thread has handed on every event the
  // server sent before (to the windows' queues: a pump then routes them).
  void AwaitEvents();
  // Whether a compositing manager runs (layered windows blend with what is
  // below) and whether pixels travel through shared memory.
  bool compositing() const;
  bool shared_memory() const;

 private:
  struct State;
  explicit X11WindowBackend(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

}  // namespace backend
}  // namespace platform

#endif  // PLATFORM_BACKEND_X11_X11_WINDOW_BACKEND_H_
