/*
 * Runs a real system tray, the trayer program, as a child process and watches it over a separate X
 * connection. Start returns an object only once the tray owns the tray selection, so icons can
 * dock from then on; the object owns both child and connection. AwaitIcon then finds a docked icon
 * by walking the window tree, and its result is what Place and Socket take. Windows may vanish
 * between two requests, so the walk and the measuring swap in an error handler that ignores this.
 */
#include "support/xembed_tray.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "support/child_launch.h"
#include "support/poll.h"
#include "support/server_process.h"

// X11's headers after the others (their macros break other headers).
#include <X11/Xlib.h>

namespace test_support {

namespace {

// Whether |window| holds the property |name|.
bool HasProperty(Display* display, ::Window window, const char* name) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  // The type alone decides: it is None for a missing property, while an empty one still has a type
  // and counts as held.
  bool has =
      XGetWindowProperty(display, window, XInternAtom(display, name, False), 0,
                         1, False, AnyPropertyType, &type, &format, &items,
                         &after, &data) == Success &&
      type != 0;
  if (data)
    XFree(data);
  return has;
}

// The windows below |window|, depth first.
void Descendants(Display* display,
                 ::Window window,
                 std::vector<::Window>* out) {
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count))
    return;
  // Copied so that Xlib's list is freed before the recursion. A window without children gives a
  // count of 0 and an empty copy.
  std::vector<::Window> below(children, children + count);
  if (children)
    XFree(children);
  for (::Window child : below) {
    out->push_back(child);
    Descendants(display, child, out);
  }
}

// Errors of windows that go while they are looked at are no failure.
int IgnoreErrors(Display*, XErrorEvent*) {
  // Xlib's default handler ends the process; with this one the failed call just returns a failure
  // to its caller.
  return 0;
}

}  // namespace

std::unique_ptr<XEmbedTray> XEmbedTray::Start(const std::string& display_name,
                                              std::string* why) {
  if (!OnPath("trayer")) {
    *why = "trayer is not installed (Debian package trayer)";
    return nullptr;
  }
  Display* display = XOpenDisplay(display_name.c_str());
  if (!display) {
    *why = "cannot open " + display_name;
    return nullptr;
  }
  ChildLaunch launch(
      {"trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
       "--height", std::to_string(kPanelHeight), "--SetPartialStrut", "false"});
  launch.SetEnvironment("DISPLAY", display_name);
  // Taken before the fork, for the child to compare with its own view of its parent.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    *why = std::string("fork: ") + strerror(errno);
    XCloseDisplay(display);
    return nullptr;
  }
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before the prctl, its death signal would never come; a changed parent id
    // shows this, and the child leaves.
    if (getppid() != parent)
      _exit(1);
    int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, STDIN_FILENO);
      dup2(devnull, STDOUT_FILENO);
      dup2(devnull, STDERR_FILENO);
    }
    launch.Exec();
  }
  // From here the object owns the child and the connection, so the failed return below also closes
  // the one and ends the other.
  std::unique_ptr<XEmbedTray> tray(new XEmbedTray(pid, display));
  Atom selection = XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
  if (!PollUntil([&] { return XGetSelectionOwner(display, selection) != 0; })) {
    *why = "trayer never took the tray selection";
    return nullptr;
  }
  return tray;
}

XEmbedTray::XEmbedTray(pid_t pid, Display* display)
    : pid_(pid), display_(display) {}

XEmbedTray::~XEmbedTray() {
  XCloseDisplay(display_);
  kill(pid_, SIGTERM);
  int status = 0;
  // Reaps the child so that no zombie stays; this waits, with no time limit, until trayer has
  // ended.
  waitpid(pid_, &status, 0);
}

unsigned long XEmbedTray::AwaitIcon() {
  // The handler is one for the whole process, so other connections' errors are ignored too until
  // it is put back.
  auto old_handler = XSetErrorHandler(IgnoreErrors);
  ::Window icon = 0;
  ::Window root = DefaultRootWindow(display_);
  PollUntil([&] {
    std::vector<::Window> windows;
    Descendants(display_, root, &windows);
    for (::Window window : windows) {
      ::Window window_root = 0, parent = 0;
      ::Window* children = nullptr;
      unsigned int count = 0;
      if (!XQueryTree(display_, window, &window_root, &parent, &children,
                      &count)) {
        // The window went away after the walk listed it; the others are still looked at.
        continue;
      }
      if (children)
        XFree(children);
      XWindowAttributes attributes;
      // A window right under the root has not been docked yet, even if it carries the property.
      // IsViewable also needs its ancestors mapped, so an icon in a hidden panel does not count.
      if (parent != root && HasProperty(display_, window, "_XEMBED_INFO") &&
          XGetWindowAttributes(display_, window, &attributes) &&
          attributes.map_state == IsViewable) {
        icon = window;
        return true;
      }
    }
    return false;
  });
  // Waits for the server to handle what was sent, so that late errors meet the ignoring handler
  // and not the restored one. |icon| is still 0 when the polling ran out.
  XSync(display_, False);
  XSetErrorHandler(old_handler);
  return icon;
}

RECT XEmbedTray::Place(unsigned long window) {
  auto old_handler = XSetErrorHandler(IgnoreErrors);
  RECT place = {};
  XWindowAttributes attributes;
  ::Window child = 0;
  int x = 0, y = 0;
  // The window's own corner (0, 0) is translated to the root: a 24 by 24 icon at (1200, 3) gives
  // {1200, 3, 1224, 27}. A window that is gone leaves the rectangle all zero.
  if (XGetWindowAttributes(display_, window, &attributes) &&
      XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0,
                            &x, &y, &child)) {
    place = {x, y, x + attributes.width, y + attributes.height};
  }
  XSync(display_, False);
  XSetErrorHandler(old_handler);
  return place;
}

unsigned long XEmbedTray::Socket(unsigned long icon) {
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display_, icon, &root, &parent, &children, &count))
    return 0;
  // XQueryTree hands over the child list along with the parent; it is not needed here but still
  // has to be freed.
  if (children)
    XFree(children);
  return parent;
}

}  // namespace test_support
