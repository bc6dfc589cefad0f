/*
 * Acts as an X client that owns the tray selection and takes in icon windows. Start creates the
 * tray window, claims the selection, announces it and then starts a thread in Serve. From then on
 * that thread alone uses the display connection, until the destructor has joined it. Serve moves
 * in each window that asks to dock and records it once it is mapped; AwaitDocked and DockedWindow
 * read those records under mutex_.
 */
#include "support/fake_system_tray.h"

#include <poll.h>

#include <chrono>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace test_support {

namespace {

constexpr int kTrayWidth = 160;
constexpr int kTrayHeight = 32;
constexpr int kIconSize = 24;
constexpr long kRequestDock = 0;

}  // namespace

// Defined here so that the header needs no Xlib.
struct FakeSystemTray::X {
  Display* display = nullptr;
  ::Window tray = 0;
  Atom opcode = 0;
  int screen_width = 0;
};

std::unique_ptr<FakeSystemTray> FakeSystemTray::Start(
    const std::string& display_name,
    std::string* why,
    bool argb_visual) {
  auto x = std::make_unique<X>();
  x->display = XOpenDisplay(display_name.c_str());
  if (!x->display) {
    *why = "cannot open " + display_name;
    return nullptr;
  }
  Display* display = x->display;
  int screen = DefaultScreen(display);
  ::Window root = RootWindow(display, screen);
  x->screen_width = DisplayWidth(display, screen);
  XSetWindowAttributes a = {};
  // Keeps a window manager from moving or framing the tray, so the icons' places stay as computed.
  a.override_redirect = True;
  a.background_pixel = 0x404040;
  // Brings the MapNotify events of the tray's children, by which Serve learns that an icon is
  // shown.
  a.event_mask = SubstructureNotifyMask;
  x->tray =
      XCreateWindow(display, root, x->screen_width - kTrayWidth, 0, kTrayWidth,
                    kTrayHeight, 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWOverrideRedirect | CWBackPixel | CWEventMask, &a);
  XMapRaised(display, x->tray);
  if (argb_visual) {
    XVisualInfo info = {};
    if (!XMatchVisualInfo(display, screen, 32, TrueColor, &info)) {
      *why = "the screen has no 32-bit visual";
      XCloseDisplay(display);
      return nullptr;
    }
    // Xlib takes format 32 data as an array of long, even where a long has 64 bits, so the id is
    // widened first.
    long id = static_cast<long>(info.visualid);
    XChangeProperty(display, x->tray,
                    XInternAtom(display, "_NET_SYSTEM_TRAY_VISUAL", False),
                    XA_VISUALID, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&id), 1);
  }
  Atom selection = XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
  x->opcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
  XSetSelectionOwner(display, selection, x->tray, CurrentTime);
  // Setting the owner reports no result, so ownership is read back. Closing the display on failure
  // also destroys the tray window.
  if (XGetSelectionOwner(display, selection) != x->tray) {
    *why = "the tray selection is taken";
    XCloseDisplay(display);
    return nullptr;
  }
  // The announcement trays make when they start.
  XEvent manager = {};
  manager.xclient.type = ClientMessage;
  manager.xclient.window = root;
  manager.xclient.message_type = XInternAtom(display, "MANAGER", False);
  manager.xclient.format = 32;
  manager.xclient.data.l[0] = CurrentTime;
  manager.xclient.data.l[1] = static_cast<long>(selection);
  manager.xclient.data.l[2] = static_cast<long>(x->tray);
  XSendEvent(display, root, False, StructureNotifyMask, &manager);
  // Waits until the server has handled all of the above, so the tray is in place when Start
  // returns.
  XSync(display, False);
  std::unique_ptr<FakeSystemTray> tray(new FakeSystemTray(std::move(x)));
  // The thread keeps a plain pointer: the object stays at its address when the unique_ptr is
  // returned, and its destructor joins the thread.
  tray->thread_ = std::thread([raw = tray.get()] { raw->Serve(); });
  return tray;
}

FakeSystemTray::FakeSystemTray(std::unique_ptr<X> x) : x_(std::move(x)) {}

FakeSystemTray::~FakeSystemTray() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
  }
  // Serve checks the flag at least after each 50 ms poll. The display is closed only after the
  // join, as Serve uses it until then.
  thread_.join();
  XCloseDisplay(x_->display);
}

void FakeSystemTray::Serve() {
  Display* display = x_->display;
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (stopping_)
        return;
    }
    // Xlib may have read events into its own queue already, which a poll of the socket would not
    // show, so the queue is asked first. The timeout lets the loop see stopping_ when no events
    // come.
    if (!XPending(display)) {
      pollfd p = {ConnectionNumber(display), POLLIN, 0};
      poll(&p, 1, 50);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == ClientMessage &&
        event.xclient.message_type == x_->opcode &&
        event.xclient.data.l[1] == kRequestDock) {
      ::Window icon = static_cast<::Window>(event.xclient.data.l[2]);
      size_t index;
      {
        std::lock_guard<std::mutex> hold(mutex_);
        index = docked_.size();
      }
      // Icons stand 28 pixels apart, at 4, 32, 60 and so on; five fit in the tray's 160.
      int left = 4 + static_cast<int>(index) * (kIconSize + 4);
      XReparentWindow(display, icon, x_->tray, left, 4);
      XResizeWindow(display, icon, kIconSize, kIconSize);
      XMapRaised(display, icon);
      XSync(display, False);
    } else if (event.type == MapNotify && event.xmap.event == x_->tray) {
      ::Window child = 0;
      // Recorded on mapping rather than on the dock request, so a waiter knows the icon is shown.
      // On a screen 1280 wide the tray starts at 1120, and the first icon, if it has no border,
      // has its centre at 1136, 16.
      int x = 0, y = 0;
      XTranslateCoordinates(display, event.xmap.window,
                            DefaultRootWindow(display), kIconSize / 2,
                            kIconSize / 2, &x, &y, &child);
      std::lock_guard<std::mutex> hold(mutex_);
      docked_.push_back({x, y});
      windows_.push_back(event.xmap.window);
      changed_.notify_all();
    }
  }
}

// |count| starts at 1. The centre is that of the |count|th icon, even if more have docked by then;
// on a timeout |centre| is left alone.
bool FakeSystemTray::AwaitDocked(size_t count, Point* centre) {
  std::unique_lock<std::mutex> hold(mutex_);
  if (!changed_.wait_for(hold, std::chrono::seconds(60),
                         [&] { return docked_.size() >= count; }))
    return false;
  *centre = docked_[count - 1];
  return true;
}

unsigned long FakeSystemTray::DockedWindow(size_t index) {
  std::lock_guard<std::mutex> hold(mutex_);
  // Counts from 0, so the icon AwaitDocked(1) waits for is window 0 here.
  return index < windows_.size() ? windows_[index] : 0;
}

}  // namespace test_support
