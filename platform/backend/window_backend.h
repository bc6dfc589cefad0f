// The seam between the window code (platform/user) and what shows windows.
// The headless backend keeps top-level windows on an in-memory screen that
// tests read back; the X11 backend maps them onto windows of a display.
// Everything above this interface (classes, the tree, messages, focus,
// timers) is shared by every backend.
//
// The window code tells the backend about top-level windows (not child or
// message-only ones) as they change, never holding UserLock() while it does,
// so a backend may call back into the window code (to queue input through
// PostInputMessage or ask for painting through SetWindowNeedsPaint).

#ifndef PLATFORM_BACKEND_WINDOW_BACKEND_H_
#define PLATFORM_BACKEND_WINDOW_BACKEND_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/layered_surface.h"
#include "platform/types.h"
#include "platform/user.h"

namespace platform {
namespace backend {

// A top-level window as a backend sees it.
struct WindowPresentation {
  HWND hwnd = nullptr;
  HWND owner = nullptr;
  std::wstring class_name;
  std::wstring title;
  RECT rect = {};  // Screen coordinates.
  DWORD style = 0;
  DWORD exstyle = 0;
};

// What the clipboard holds in the formats other programs share: text (with
// LF line ends) and a list of files (paths).
struct ClipboardOffer {
  bool has_text = false;
  std::wstring text;
  std::vector<std::wstring> files;
};

// A drag another program runs over one of the process's top-level windows
// (on a display: XDND). The layer answers each position and the drop
// through the backend.
struct ExternalDragEvent {
  enum Kind { kEnter, kPosition, kLeave, kDrop };
  Kind kind = kEnter;
  // The other program's drag, as the backend names it.
  uintptr_t source = 0;
  // The top-level window the pointer is over.
  HWND window = nullptr;
  POINT point = {};        // Screen coordinates (positions and the drop).
  DWORD effects = 0;       // DROPEFFECT_ bits the source allows.
  bool has_files = false;  // (Enter) the source offers a list of files.
  unsigned long time = 0;  // The source's time stamp.
};

// One picture of a window's icon: premultiplied 0xAARRGGBB, top row first.
struct IconPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// A monitor: its rectangle and work area, in screen coordinates.
struct MonitorDescription {
  RECT monitor = {};
  RECT work = {};
};

class PLATFORM_EXPORT_FOR_TESTING WindowBackend {
 public:
  virtual ~WindowBackend() = default;

  // "headless", "x11".
  virtual const char* name() const = 0;
  virtual void WindowCreated(const WindowPresentation& window) = 0;
  virtual void WindowDestroyed(HWND hwnd) = 0;
  virtual void WindowTitleChanged(HWND hwnd, const std::wstring& title) = 0;
  virtual void WindowStyleChanged(HWND hwnd, DWORD style, DWORD exstyle) = 0;
  // An icon in the display's system tray (XEmbed), told apart by |id|:
  // false when the display has none. |on_mouse| gets the mouse message of
  // each press, release and double click on it, on the backend's thread.
  virtual bool TrayIconAdded(uintptr_t id,
                             const IconPicture& icon,
                             const std::wstring& tip,
                             std::function<void(UINT message)> on_mouse) {
    return false;
  }
  virtual void TrayIconChanged(uintptr_t id,
                               const IconPicture& icon,
                               const std::wstring& tip) {}
  virtual void TrayIconRemoved(uintptr_t id) {}
  // How other programs on the desktop name the top-level window (the
  // parent of a portal's dialog: "x11:XID"); empty when they cannot.
  virtual std::string DesktopWindowHandle(HWND hwnd) { return std::string(); }
  // The display's window of the top-level window (an X window id); 0 when
  // the backend has none.
  virtual uintptr_t DisplayWindow(HWND hwnd) { return 0; }
  // The window's icons (WM_SETICON), largest first; none when cleared.
  virtual void WindowIconChanged(HWND hwnd,
                                 const std::vector<IconPicture>& pictures) {}
  // The window's rectangle, styles (WS_VISIBLE among them) changed.
  virtual void WindowChanged(const WindowPresentation& window) {}
  // The top-level windows, topmost first.
  virtual void StackChanged(const std::vector<HWND>& topmost_first) {}
  // New pixels in |damage| (|hwnd|'s window coordinates; null: anywhere in
  // it): a window DC was released (EndPaint among them), or a layered
  // window was updated. Never called under the GDI or window lock.
  virtual void ContentChanged(HWND hwnd, const RECT* damage) {}
  // Memory for a layered window's |width| x |height| pixels that the
  // backend presents from as it lies (a plain buffer unless it says
  // otherwise). Called under neither the GDI nor the window lock.
  virtual std::shared_ptr<LayeredSurface> LendLayeredSurface(int width,
                                                             int height);
  // Whether the backend presents from |surface| as it lies: a window keeps
  // a surface only while this holds (one lent before the display was
  // opened, or by a backend since replaced, is replaced in turn). Any
  // thread, under any lock.
  virtual bool Lent(const LayeredSurface& surface) const;
  // The monitors, the primary first; never empty.
  virtual std::vector<MonitorDescription> Monitors() const;
  // The layer made |hwnd| (a top-level window, or null) the active one.
  virtual void WindowActivated(HWND hwnd) {}
  // SetCursor changed the pointer's shape (null: none shown).
  virtual void CursorChanged(HCURSOR cursor) {}
  // The process's clipboard now holds |offer|: other programs get it from
  // the backend until something else takes the clipboard.
  virtual void ClipboardOffered(const ClipboardOffer& offer) {}
  // What another program holds on the clipboard; false when none does,
  // the process itself does, or it does not answer in time.
  virtual bool ClipboardOfOthers(ClipboardOffer* offer) { return false; }
  // The answer to an outside drag's position (whether the window takes it
  // and with which DROPEFFECT_) or drop (the effect performed, NONE when
  // refused). Any thread.
  virtual void ExternalDragAnswered(const ExternalDragEvent& event,
                                    DWORD effect) {}
  // The files of an outside drag, fetched from its source; false when it
  // gives none in time.
  virtual bool ExternalDragFiles(const ExternalDragEvent& event,
                                 std::vector<std::wstring>* files) {
    return false;
  }
  // RegisterHotKey: takes the combination (MOD_ALT, MOD_CONTROL, MOD_SHIFT,
  // MOD_WIN and a virtual key) from the desktop, so that its presses reach
  // the process (through RouteHotKey) whichever window has the focus;
  // false when another program holds it. Without a desktop nothing is
  // taken and it succeeds.
  virtual bool GrabHotKey(UINT modifiers, UINT vk) { return true; }
  virtual void ReleaseHotKey(UINT modifiers, UINT vk) {}
  // The caret or the input method's composition window of a window in the
  // top-level |hwnd| moved to |point|, relative to |hwnd|'s top-left corner:
  // an input method drawing its composition there follows it.
  virtual void CompositionMoved(HWND hwnd, POINT point) {}
};

// The process's backend, chosen at the first call and kept: the X11 one
// when DISPLAY names a display it can open, else the headless one. With a
// DISPLAY, the display is opened only once a window is shown or something
// else needs it (DeferredWindowBackend).
PLATFORM_EXPORT_FOR_TESTING WindowBackend& CurrentWindowBackend();

// Puts |backend| (not owned) in the chosen one's place; null restores it.
PLATFORM_EXPORT_FOR_TESTING void SetWindowBackendForTesting(
    WindowBackend* backend);

}  // namespace backend
}  // namespace platform

#endif  // PLATFORM_BACKEND_WINDOW_BACKEND_H_
