// Notification icons in the display's system tray (the XEmbed system tray
// protocol): each icon is a small window of ours that the tray, the owner
// of the _NET_SYSTEM_TRAY_Sn selection, docks into itself. The icon is
// drawn over the tray's own background; presses and releases on it go to
// the icon's owner as mouse messages. A tray that starts anew (its MANAGER
// announcement) gets every icon docked again.
//
// Trays size an icon by its WM_NORMAL_HINTS (a tray reading none gives it
// a pixel's width): the icon asks for a square, then, once docked, for a
// square as thick as the tray made it (its height in a horizontal tray),
// and draws its picture scaled into whatever size it is given. A tray that
// names a 32-bit visual (_NET_SYSTEM_TRAY_VISUAL) composes its icons'
// alpha itself: the icon is then a window of that visual, clear where the
// picture is.
//
// Lock: mutex_ alone, never held while an owner's callback runs.

#ifndef PLATFORM_BACKEND_X11_X11_SYSTEM_TRAY_H_
#define PLATFORM_BACKEND_X11_X11_SYSTEM_TRAY_H_

#include <stdint.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "platform/backend/window_backend.h"

// Xlib's types, without its headers (their macros break the layer's).
typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

namespace platform {
namespace backend {

class X11SystemTray {
 public:
  X11SystemTray(Display* display, int screen);
  // Destroys the icons' windows.
  ~X11SystemTray();
  X11SystemTray(const X11SystemTray&) = delete;
  X11SystemTray& operator=(const X11SystemTray&) = delete;

  // False when no tray owns the selection.
  bool Add(uintptr_t id,
           const IconPicture& icon,
           const std::wstring& tip,
           std::function<void(UINT message)> on_mouse);
  void Change(uintptr_t id, const IconPicture& icon, const std::wstring& tip);
  void Remove(uintptr_t id);

  // The events thread: handles |event| when it concerns the tray (an
  // icon's window, or a tray announcing itself); false otherwise.
  bool Handle(const XEvent& event);

 private:
  struct Icon {
    unsigned long window = 0;
    unsigned long tray = 0;  // The tray it asked to dock in last.
    bool vertical = false;   // That tray's orientation.
    int side = 0;            // The square it asked that tray for.
    // The window's visual (an Xlib Visual*) and colormap when it is of the
    // tray's 32-bit visual (null and 0: the screen's, drawn over the tray's
    // pixels).
    void* argb_visual = nullptr;
    unsigned long colormap = 0;
    IconPicture picture;
    std::wstring tip;
    std::function<void(UINT message)> on_mouse;
    // The last left press, for double clicks.
    unsigned long last_press_time = 0;
    int last_press_x = -1000;
    int last_press_y = -1000;
  };

  unsigned long TrayOwner() const;
  void Dock(unsigned long window, unsigned long tray);
  void SetTip(unsigned long window, const std::wstring& tip);
  // Asks the tray for a |side| x |side| icon.
  void AskSize(unsigned long window, int side);
  bool Vertical(unsigned long tray) const;
  // The 32-bit visual (an Xlib Visual*) |tray| asks its icons to use; null
  // for none.
  void* TrayArgbVisual(unsigned long tray) const;
  // Puts |picture| scaled into |width| x |height| on |window| of the 32-bit
  // |visual|.
  void PaintArgb(unsigned long window,
                 void* visual,
                 const IconPicture& picture,
                 int width,
                 int height);
  // The events thread: the tray gave |window| a new size.
  void Resized(unsigned long window, int width, int height);
  void Paint(unsigned long window);

  Display* const display_;
  const int screen_;
  unsigned long selection_ = 0;
  unsigned long opcode_ = 0;
  unsigned long manager_ = 0;
  unsigned long xembed_info_ = 0;
  unsigned long orientation_ = 0;
  unsigned long visual_ = 0;

  std::mutex mutex_;
  std::map<uintptr_t, Icon> icons_;
};

}  // namespace backend
}  // namespace platform

#endif  // PLATFORM_BACKEND_X11_X11_SYSTEM_TRAY_H_
