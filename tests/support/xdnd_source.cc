/*
 * Plays the source side of one XDND drag on a thread with its own X connection. It finds the
 * target, takes the drag selection, announces the drag and its position, then lets the target's
 * messages drive the rest: a status brings the drop or the leave, a selection request brings the
 * list, and a finish ends it. The caller sees the progress through atomic flags only, and must
 * keep its own windows pumped for the target to answer.
 */
#include "support/xdnd_source.h"

#include <poll.h>
#include <stdlib.h>

#include <chrono>
#include <utility>

#include "support/no_hang.h"

// X11's headers last (their macros break other headers).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace test_support {

namespace {

// The first window on the way down from the root to the point that speaks
// XDND: the program's top-level window under it.
::Window AwareWindowAt(Display* d, int x, int y) {
  const Atom aware = XInternAtom(d, "XdndAware", False);
  ::Window root = DefaultRootWindow(d);
  ::Window at = root;
  for (;;) {
    int cx = 0, cy = 0;
    ::Window child = 0;
    // The point stays in root coordinates; each turn asks which direct child of |at| holds it,
    // going one level deeper. No child there means that nothing on the way was aware.
    if (!XTranslateCoordinates(d, root, at, x, y, &cx, &cy, &child) || !child)
      return 0;
    at = child;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, at, aware, 0, 1, False, XA_ATOM, &type, &format,
                           &items, &after, &data) == Success &&
        data) {
      // Xlib may allocate the buffer for an empty property too, so it is freed before the count is
      // looked at.
      XFree(data);
      if (items)
        return at;
    }
  }
}

}  // namespace

// The thread starts in the initializer list; |thread_| is declared last so that the list and the
// flags exist before Run uses them.
XdndFileSource::XdndFileSource(int x, int y, std::string uri_list)
    : uri_list_(std::move(uri_list)), thread_([this, x, y] { Run(x, y); }) {}

XdndFileSource::~XdndFileSource() {
  thread_.join();
}

void XdndFileSource::Run(int x, int y) {
  Display* d = XOpenDisplay(getenv("DISPLAY"));
  if (!d) {
    // The text is set before |done_|: the atomic store makes it visible to a thread that has seen
    // done() answer true.
    failure_ = "no display";
    done_ = true;
    return;
  }
  auto atom = [d](const char* name) { return XInternAtom(d, name, False); };
  const ::Window target = AwareWindowAt(d, x, y);
  if (!target) {
    failure_ = "no XDND window under the point";
    XCloseDisplay(d);
    done_ = true;
    return;
  }
  const ::Window source =
      XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  // Owned before the target hears of the drag, since it asks this selection's owner for the list.
  XSetSelectionOwner(d, atom("XdndSelection"), source, CurrentTime);
  auto send = [&](const char* type, long l1, long l2, long l3, long l4) {
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = atom(type);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(source);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(d, target, False, NoEventMask, &e);
    XFlush(d);
  };
  // The top byte is the protocol version, 5. The low bit stays clear: the types offered fit in the
  // message itself.
  send("XdndEnter", 5L << 24, static_cast<long>(atom("text/uri-list")), 0, 0);
  // x goes in the upper 16 bits and y in the lower: (300, 200) becomes 19661000. A negative y
  // would overwrite x with its sign bits.
  send("XdndPosition", 0, (static_cast<long>(x) << 16) | y, CurrentTime,
       static_cast<long>(atom("XdndActionCopy")));
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kNoHangMs);
  bool dropped = false;
  while (!done_ && std::chrono::steady_clock::now() < deadline) {
    if (!XPending(d)) {
      pollfd fd = {ConnectionNumber(d), POLLIN, 0};
      // XNextEvent would block without limit; waiting 100 ms at a time lets the loop see its
      // deadline when the target stays silent.
      poll(&fd, 1, 100);
      continue;
    }
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == ClientMessage &&
        e.xclient.message_type == atom("XdndStatus")) {
      // A status that comes after the drop must not send a second one.
      if (dropped)
        continue;
      if (!(e.xclient.data.l[1] & 1)) {
        send("XdndLeave", 0, 0, 0, 0);
        break;
      }
      dropped = true;
      send("XdndDrop", 0, CurrentTime, 0, 0);
    } else if (e.type == ClientMessage &&
               e.xclient.message_type == atom("XdndFinished")) {
      accepted_ = (e.xclient.data.l[1] & 1) != 0;
      break;
    } else if (e.type == SelectionRequest) {
      // The reply's property starts as None, which tells the requestor it was refused; only a
      // request for the list changes that.
      const XSelectionRequestEvent& r = e.xselectionrequest;
      XEvent reply = {};
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = r.requestor;
      reply.xselection.selection = r.selection;
      reply.xselection.target = r.target;
      reply.xselection.time = r.time;
      if (r.target == atom("text/uri-list")) {
        XChangeProperty(
            d, r.requestor, r.property, r.target, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(uri_list_.data()),
            static_cast<int>(uri_list_.size()));
        reply.xselection.property = r.property;
        served_ = true;
      }
      XSendEvent(d, r.requestor, False, 0, &reply);
      XFlush(d);
    }
  }
  XDestroyWindow(d, source);
  XCloseDisplay(d);
  // Set last, so a caller that sees it also sees the final |accepted_| and |served_|. Running out
  // of time ends here too, with |accepted_| still false.
  done_ = true;
}

}  // namespace test_support
