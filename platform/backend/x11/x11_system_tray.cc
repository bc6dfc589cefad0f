/*
 * Shows notification icons by creating small windows, asking the tray that owns the tray selection
 * to dock them, and drawing pictures into them. Add records an icon before sending its dock
 * request, because Handle finds icons by window and would turn away events for an unrecorded one.
 * Handle then drives the rest: it docks icons again when a new tray announces itself, repaints and
 * resizes on window events, and turns button events into mouse messages. The icons_ map is shared
 * between the calling threads and the events thread, so methods copy what they need under mutex_
 * and make their X calls after releasing it.
 */
#include "platform/backend/x11/x11_system_tray.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "platform/gdi/pixman_library.h"
#include "platform/gdi/scaled_picture.h"
#include "platform/input.h"
#include "platform/kernel/text.h"
#include "platform/user.h"
#include "platform/user/input_routing.h"

// X11's headers last: their macros (None, Bool, Status, ...) would break
// the layer's headers.
#include "platform/backend/x11/x11_library.h"

#include <X11/Xatom.h>

namespace platform {
namespace backend {

namespace {

// The system tray protocol's request to dock a window.
constexpr long kRequestDock = 0;
// _XEMBED_INFO's flag: the embedder maps the window.
constexpr long kXembedMapped = 1;
// A second left press this soon (ms) and near is a double click.
constexpr unsigned long kDoubleClickTime = 500;
// In pixels, tested on each axis by itself: after a press at (100, 100) one at (104, 96) is near
// enough, one at (105, 100) is not.
constexpr int kDoubleClickDistance = 4;
// The size an icon asks for before it knows the tray's; the tray decides.
constexpr int kIconSize = 24;
// _NET_SYSTEM_TRAY_ORIENTATION's value for a tray that stacks its icons.
constexpr long kOrientationVertical = 1;

// Composes |picture| over the |width| x |height| pixels at |bits|, scaled
// to the largest square they hold, in their middle.
void ComposeScaled(const IconPicture& picture,
                   pixman_format_code_t format,
                   uint32_t* bits,
                   int width,
                   int height,
                   int stride) {
  // A 48 x 24 window gives a side of 24, placed at x = (48 - 24) / 2 = 12 and y = 0.
  int side = std::min(width, height);
  // The pixman image wraps the caller's pixels without copying them, so composing writes straight
  // into |bits|; the unref below frees just the wrapper.
  pixman_image_t* target =
      pixman_image_create_bits(format, width, height, bits, stride);
  platform::gdi::CompositeScaled(
      {picture.pixels.data(), picture.width, picture.height}, PIXMAN_OP_OVER,
      target, (width - side) / 2, (height - side) / 2, side, side);
  pixman_image_unref(target);
}

}  // namespace

// Screen 0 gives the selection name _NET_SYSTEM_TRAY_S0. The atoms are created if they don't exist
// yet (the False arguments), so a tray that starts later can still be recognized by them.
X11SystemTray::X11SystemTray(Display* display, int screen)
    : display_(display), screen_(screen) {
  char name[32];
  snprintf(name, sizeof(name), "_NET_SYSTEM_TRAY_S%d", screen);
  selection_ = XInternAtom(display, name, False);
  opcode_ = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
  manager_ = XInternAtom(display, "MANAGER", False);
  xembed_info_ = XInternAtom(display, "_XEMBED_INFO", False);
  orientation_ = XInternAtom(display, "_NET_SYSTEM_TRAY_ORIENTATION", False);
  visual_ = XInternAtom(display, "_NET_SYSTEM_TRAY_VISUAL", False);
}

// Takes no lock: the backend destroys this object after joining its events thread. It must also go
// before the display is closed, as the windows and colormaps are freed through it.
X11SystemTray::~X11SystemTray() {
  for (auto& entry : icons_) {
    XDestroyWindow(display_, entry.second.window);
    if (entry.second.colormap)
      XFreeColormap(display_, entry.second.colormap);
  }
}

// Asks the server on each call, so a tray that came or went since the last icon is noticed.
// Returns 0 when there is none.
unsigned long X11SystemTray::TrayOwner() const {
  return XGetSelectionOwner(display_, selection_);
}

// Sends the request and returns; the tray takes the window in its own time, and a refusal is not
// reported here. The tray's answer shows up as events on the icon's window.
void X11SystemTray::Dock(unsigned long window, unsigned long tray) {
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = tray;
  event.xclient.message_type = opcode_;
  event.xclient.format = 32;
  event.xclient.data.l[0] = CurrentTime;
  event.xclient.data.l[1] = kRequestDock;
  event.xclient.data.l[2] = static_cast<long>(window);
  XSendEvent(display_, tray, False, NoEventMask, &event);
  XFlush(display_);
}

void X11SystemTray::SetTip(unsigned long window, const std::wstring& tip) {
  // Trays that show a name for an icon read the window's.
  std::string utf8 = kernel::WideToUtf8(tip);
  XChangeProperty(
      display_, window, XInternAtom(display_, "_NET_WM_NAME", False),
      XInternAtom(display_, "UTF8_STRING", False), 8, PropModeReplace,
      reinterpret_cast<const unsigned char*>(utf8.data()),
      static_cast<int>(utf8.size()));
}

void X11SystemTray::AskSize(unsigned long window, int side) {
  XSizeHints hints = {};
  hints.flags = PMinSize | PBaseSize;
  hints.min_width = hints.base_width = side;
  hints.min_height = hints.base_height = side;
  XSetWMNormalHints(display_, window, &hints);
  XFlush(display_);
}

// A tray without the property, or with one of an unexpected shape, counts as horizontal.
bool X11SystemTray::Vertical(unsigned long tray) const {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  bool vertical = false;
  if (XGetWindowProperty(display_, tray, orientation_, 0, 1, False, XA_CARDINAL,
                         &type, &format, &items, &after, &data) == Success &&
      data && format == 32 && items == 1) {
    vertical = *reinterpret_cast<long*>(data) == kOrientationVertical;
  }
  if (data)
    XFree(data);
  return vertical;
}

// Accepts the tray's visual just when it is the 32-bit TrueColor visual Xlib finds for this
// screen. A tray that names a 24-bit visual, or none, gives null, and Add then makes an ordinary
// window.
void* X11SystemTray::TrayArgbVisual(unsigned long tray) const {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  unsigned long wanted = 0;
  if (XGetWindowProperty(display_, tray, visual_, 0, 1, False, XA_VISUALID,
                         &type, &format, &items, &after, &data) == Success &&
      data && format == 32 && items == 1) {
    wanted = static_cast<unsigned long>(*reinterpret_cast<long*>(data));
  }
  if (data)
    XFree(data);
  XVisualInfo info = {};
  if (!wanted || !XMatchVisualInfo(display_, screen_, 32, TrueColor, &info) ||
      info.visualid != wanted) {
    return nullptr;
  }
  return info.visual;
}

// Asks for a new square when the tray's thickness differs from the side asked for last. A
// horizontal tray that makes a 24 x 24 icon 24 x 32 is asked for 32 x 32; when that size arrives
// the thickness equals side, so nothing is sent and the exchange ends.
void X11SystemTray::Resized(unsigned long window, int width, int height) {
  // Stays 0 unless a new size must be asked for, which lets the request go out after the lock is
  // released.
  int side = 0;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    auto found = std::find_if(icons_.begin(), icons_.end(), [&](auto& entry) {
      return entry.second.window == window;
    });
    if (found == icons_.end())
      return;
    Icon& icon = found->second;
    // A tray gives its icons its own thickness across and their asked
    // length along it: as long as it is thick makes the icon square.
    int thickness = icon.vertical ? width : height;
    if (thickness > 1 && thickness != icon.side) {
      icon.side = thickness;
      side = thickness;
    }
  }
  if (side)
    AskSize(window, side);
}

// True means that the dock request was sent, not that the icon is visible yet.
bool X11SystemTray::Add(uintptr_t id,
                        const IconPicture& icon,
                        const std::wstring& tip,
                        std::function<void(UINT message)> on_mouse) {
  unsigned long tray = TrayOwner();
  if (!tray)
    return false;
  XSetWindowAttributes a = {};
  a.event_mask =
      ExposureMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
  ::Window root = RootWindow(display_, screen_);
  Visual* argb = static_cast<Visual*>(TrayArgbVisual(tray));
  Colormap colormap = 0;
  ::Window window;
  if (argb) {
    // Clear until drawn; the tray blends the picture over its background.
    colormap = XCreateColormap(display_, root, argb, AllocNone);
    // A window whose depth differs from its parent's needs a colormap and border pixel of its own;
    // otherwise the server rejects its creation with BadMatch.
    a.colormap = colormap;
    a.background_pixel = 0;
    a.border_pixel = 0;
    window = XCreateWindow(
        display_, root, 0, 0, kIconSize, kIconSize, 0, 32, InputOutput, argb,
        CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &a);
  } else {
    // Drawn over what the tray shows behind it.
    a.background_pixmap = ParentRelative;
    // ParentRelative requires the same depth as the parent, hence the copied depth and visual.
    window = XCreateWindow(display_, root, 0, 0, kIconSize, kIconSize, 0,
                           CopyFromParent, InputOutput, CopyFromParent,
                           CWBackPixmap | CWEventMask, &a);
  }
  // Version 0 and the mapped flag. No code here maps the window; the tray does so on reading this
  // property, which therefore has to be set before docking.
  long info[2] = {0, kXembedMapped};
  XChangeProperty(display_, window, xembed_info_, xembed_info_, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(info), 2);
  SetTip(window, tip);
  AskSize(window, kIconSize);
  bool vertical = Vertical(tray);
  {
    std::lock_guard<std::mutex> hold(mutex_);
    Icon& entry = icons_[id];
    entry.window = window;
    entry.tray = tray;
    entry.vertical = vertical;
    entry.side = kIconSize;
    entry.argb_visual = argb;
    entry.colormap = colormap;
    entry.picture = icon;
    entry.tip = tip;
    entry.on_mouse = std::move(on_mouse);
  }
  Dock(window, tray);
  return true;
}

// An unknown id is ignored. The lock is released before Paint, which takes mutex_ itself and would
// deadlock.
void X11SystemTray::Change(uintptr_t id,
                           const IconPicture& icon,
                           const std::wstring& tip) {
  unsigned long window;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    auto found = icons_.find(id);
    if (found == icons_.end())
      return;
    found->second.picture = icon;
    found->second.tip = tip;
    window = found->second.window;
  }
  SetTip(window, tip);
  Paint(window);
}

// The entry is erased before its window is destroyed, so Handle treats events still queued for
// that window as not its own.
void X11SystemTray::Remove(uintptr_t id) {
  unsigned long window;
  unsigned long colormap;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    auto found = icons_.find(id);
    if (found == icons_.end())
      return;
    window = found->second.window;
    colormap = found->second.colormap;
    icons_.erase(found);
  }
  XDestroyWindow(display_, window);
  if (colormap)
    XFreeColormap(display_, colormap);
  XFlush(display_);
}

// Draws an icon's current picture in one of two ways: for a 32-bit window PaintArgb sends the
// pixels with their alpha, otherwise the picture is blended here into the background read back
// from the window.
void X11SystemTray::Paint(unsigned long window) {
  IconPicture picture;
  void* argb = nullptr;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    auto found = std::find_if(icons_.begin(), icons_.end(), [&](auto& entry) {
      return entry.second.window == window;
    });
    if (found == icons_.end())
      return;
    picture = found->second.picture;
    argb = found->second.argb_visual;
  }
  XWindowAttributes attributes;
  // Reading pixels from a window that isn't viewable is an X error. An icon not shown yet is
  // painted later, on its MapNotify.
  if (!XGetWindowAttributes(display_, window, &attributes) ||
      attributes.map_state != IsViewable)
    return;
  int width = attributes.width, height = attributes.height;
  if (argb) {
    PaintArgb(window, argb, picture, width, height);
    return;
  }
  // Brings back the tray's background before it is read below. Without this a changed picture
  // would be blended over the previous one. An icon without a picture stops here and shows the
  // background alone.
  XClearWindow(display_, window);
  if (picture.width <= 0)
    return;
  XImage* image =
      XGetImage(display_, window, 0, 0, static_cast<unsigned>(width),
                static_cast<unsigned>(height), AllPlanes, ZPixmap);
  // The picture is composed into the tray's pixels where they are plain
  // 32-bit words; other pixel formats show the background alone.
  if (!image)
    return;
  if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst) {
    ComposeScaled(picture, PIXMAN_x8r8g8b8,
                  reinterpret_cast<uint32_t*>(image->data), width, height,
                  image->bytes_per_line);
    GC gc = XCreateGC(display_, window, 0, nullptr);
    XPutImage(display_, window, gc, image, 0, 0, 0, 0,
              static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFreeGC(display_, gc);
  }
  // Also frees the pixels, which XGetImage allocated.
  XDestroyImage(image);
  XFlush(display_);
}

// Needs no read-back: it starts from clear pixels and replaces the whole window, so nothing of the
// former picture remains.
void X11SystemTray::PaintArgb(unsigned long window,
                              void* visual,
                              const IconPicture& picture,
                              int width,
                              int height) {
  if (width <= 0 || height <= 0)
    return;
  // Premultiplied ARGB words are what a 32-bit TrueColor visual holds.
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0);
  ComposeScaled(picture, PIXMAN_a8r8g8b8, pixels.data(), width, height,
                width * 4);
  XImage* image = XCreateImage(
      display_, static_cast<Visual*>(visual), 32, ZPixmap, 0,
      reinterpret_cast<char*>(pixels.data()), static_cast<unsigned>(width),
      static_cast<unsigned>(height), 32, width * 4);
  if (!image)
    return;
  // Declares that the words lie low byte first; XPutImage swaps them for a server of the other
  // order.
  image->byte_order = LSBFirst;
  GC gc = XCreateGC(display_, window, 0, nullptr);
  XPutImage(display_, window, gc, image, 0, 0, 0, 0,
            static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFreeGC(display_, gc);
  // XDestroyImage would otherwise free memory that the vector owns and frees itself.
  image->data = nullptr;  // The vector's.
  XDestroyImage(image);
  XFlush(display_);
}

// Returns true for an event on an icon's window even when there is nothing to do for it; false
// leaves the event to the caller.
bool X11SystemTray::Handle(const XEvent& event) {
  // A MANAGER message names the selection in data.l[1] and its new owner's window in data.l[2].
  // The selection test passes over managers of other kinds and trays of other screens.
  if (event.type == ClientMessage && event.xclient.message_type == manager_ &&
      static_cast<unsigned long>(event.xclient.data.l[1]) == selection_) {
    // A tray started (again): it has none of the icons, except those added
    // after it took the selection, before its announcement arrived here
    // (docked twice, an icon moves to a second place in the tray).
    unsigned long tray = static_cast<unsigned long>(event.xclient.data.l[2]);
    bool vertical = Vertical(tray);
    std::vector<unsigned long> windows;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      for (auto& entry : icons_) {
        if (entry.second.tray == tray)
          continue;
        entry.second.tray = tray;
        entry.second.vertical = vertical;
        windows.push_back(entry.second.window);
      }
    }
    for (unsigned long window : windows)
      Dock(window, tray);
    return true;
  }
  std::function<void(UINT message)> on_mouse;
  UINT message = 0;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    auto found = std::find_if(icons_.begin(), icons_.end(), [&](auto& entry) {
      return entry.second.window == event.xany.window;
    });
    if (found == icons_.end())
      return false;
    Icon& icon = found->second;
    if (event.type == ButtonPress || event.type == ButtonRelease) {
      bool down = event.type == ButtonPress;
      switch (event.xbutton.button) {
        case Button1: {
          message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
          if (!down)
            break;
          // Server times are in milliseconds. Presses at 10000 and 10300 are 300 apart and make a
          // double click; at 10000 and 10500 they don't, since the limit itself is excluded. Root
          // coordinates keep the comparison right if the tray moves the icon in between.
          bool again =
              event.xbutton.time - icon.last_press_time < kDoubleClickTime &&
              abs(event.xbutton.x_root - icon.last_press_x) <=
                  kDoubleClickDistance &&
              abs(event.xbutton.y_root - icon.last_press_y) <=
                  kDoubleClickDistance;
          if (again) {
            message = WM_LBUTTONDBLCLK;
            // Presses at 10000, 10200 and 10400 thus give down, double click, down: the third is
            // measured from 0.
            icon.last_press_time = 0;  // A third press starts anew.
          } else {
            icon.last_press_time = event.xbutton.time;
          }
          icon.last_press_x = event.xbutton.x_root;
          icon.last_press_y = event.xbutton.y_root;
          break;
        }
        case Button2:
          message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
          break;
        case Button3:
          message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
          break;
      }
      // Copied so that it can run after the lock is released; a callback that calls Change or
      // Remove would otherwise deadlock. Other buttons, such as the wheel's, leave message at 0
      // and nothing is called.
      on_mouse = icon.on_mouse;
    }
  }
  // Expose events come in runs whose count falls to 0. Paint redraws the whole window, so once at
  // the end of a run is enough.
  if (event.type == Expose && event.xexpose.count == 0)
    Paint(event.xany.window);
  else if (event.type == MapNotify)
    Paint(event.xany.window);
  else if (event.type == ConfigureNotify) {
    Resized(event.xany.window, event.xconfigure.width, event.xconfigure.height);
    Paint(event.xany.window);
  }
  // message is set for button events alone, so xbutton is the valid member of the event here. The
  // cursor position is noted before the callback, which may depend on it.
  if (message && on_mouse) {
    user::NoteCursorAt(event.xbutton.x_root, event.xbutton.y_root);
    on_mouse(message);
  }
  return true;
}

}  // namespace backend
}  // namespace platform
