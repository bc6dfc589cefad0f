// Drag and drop on a virtual display of the test's own: files dragged from
// another X client over XDND reach the registered drop target as CF_HDROP,
// and a drag inside the program, driven by XTest, runs DoDragDrop's loop
// over real windows.

#include <poll.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/backend/x11/x11_window_backend.h"
#include "platform/kernel.h"
#include "platform/ole.h"
#include "platform/ole/ole_test_util.h"
#include "platform/user/window_test_util.h"
#include "support/no_hang.h"
#include "support/xvfb.h"

// X11's headers after the layer's (their macros break other headers).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace platform {
namespace backend {
namespace {

using ole::BlockDataObject;
using ole::RecordingDropTarget;
using ole::ScriptedDropSource;
using user::RecordingWindows;

// What a file manager's side of an XDND drag saw.
struct SourceSide {
  // Set once any XdndStatus arrives, whether it accepts or refuses; the other flags stay false
  // until their own step of the drag happens.
  bool status = false;
  bool accepted = false;
  bool served = false;
  bool finished = false;
  bool finish_accepted = false;
  // Name of the action atom in XdndFinished; stays empty when the message carries none.
  std::string finish_action;
};

// Drags |uri_list| from a window of its own connection onto |target| at
// root point (x, y) as a file manager does: enter, position, then drop
// when the target accepts (leave when not), serving XdndSelection on
// request until XdndFinished or ten seconds pass.
void DragFilesOver(const std::string& display_name,
                   ::Window target,
                   int x,
                   int y,
                   const std::string& uri_list,
                   SourceSide* side) {
  Display* d = XOpenDisplay(display_name.c_str());
  // Every field of side stays false here, so the caller's check on status fails.
  if (!d)
    return;
  auto atom = [d](const char* name) { return XInternAtom(d, name, False); };
  ::Window source =
      XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  // Taken before XdndEnter goes out: the target fetches the file list by converting this
  // selection, and the request comes to its owner, this connection's loop.
  XSetSelectionOwner(d, atom("XdndSelection"), source, CurrentTime);
  auto send = [&](const char* type, long l1, long l2, long l3, long l4) {
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = atom(type);
    e.xclient.format = 32;
    // The first word of each message names the source window, which is where the target sends its
    // status and finish messages.
    e.xclient.data.l[0] = static_cast<long>(source);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    // With an empty event mask the server delivers to the client that created the target window,
    // whatever events that client selected.
    XSendEvent(d, target, False, NoEventMask, &e);
    XFlush(d);
  };
  // The top byte of the first value is the protocol version, 5. Its low bit is clear, so the
  // offered types are those in the message itself: one here, the two other slots being None.
  send("XdndEnter", 5L << 24, static_cast<long>(atom("text/uri-list")), 0, 0);
  // The root point is packed as x in the high 16 bits and y in the low ones: 150,160 becomes 150 *
  // 65536 + 160 = 9830560.
  send("XdndPosition", 0, (x << 16) | y, CurrentTime,
       static_cast<long>(atom("XdndActionCopy")));
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(test_support::kNoHangMs);
  while (!side->finished && std::chrono::steady_clock::now() < deadline) {
    if (!XPending(d)) {
      pollfd fd = {ConnectionNumber(d), POLLIN, 0};
      // Waits at most 100 ms at a time, so that the deadline is looked at again even when the
      // target stays silent.
      poll(&fd, 1, 100);
      continue;
    }
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == ClientMessage &&
        e.xclient.message_type == atom("XdndStatus")) {
      side->status = true;
      // Bit 0 of the second word is the target's answer; the other bits don't matter here.
      side->accepted = (e.xclient.data.l[1] & 1) != 0;
      if (!side->accepted) {
        send("XdndLeave", 0, 0, 0, 0);
        break;
      }
      // The drop goes out only after an accepting status. The loop then goes on, because the
      // request for the data and XdndFinished are still to come.
      send("XdndDrop", 0, CurrentTime, 0, 0);
    } else if (e.type == ClientMessage &&
               e.xclient.message_type == atom("XdndFinished")) {
      side->finished = true;
      side->finish_accepted = (e.xclient.data.l[1] & 1) != 0;
      if (e.xclient.data.l[2]) {
        char* name = XGetAtomName(d, static_cast<Atom>(e.xclient.data.l[2]));
        side->finish_action = name;
        XFree(name);
      }
    } else if (e.type == SelectionRequest) {
      const XSelectionRequestEvent& r = e.xselectionrequest;
      // Zeroed, so the property stays None unless the data is stored below; None tells the
      // requestor that the conversion was refused.
      XEvent reply = {};
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = r.requestor;
      reply.xselection.selection = r.selection;
      reply.xselection.target = r.target;
      reply.xselection.time = r.time;
      if (r.target == atom("text/uri-list")) {
        // The bytes must be on the requestor's window before the notify is sent, as the notify
        // tells it to read them.
        XChangeProperty(d, r.requestor, r.property, r.target, 8,
                        PropModeReplace,
                        reinterpret_cast<const unsigned char*>(uri_list.data()),
                        static_cast<int>(uri_list.size()));
        reply.xselection.property = r.property;
        side->served = true;
      }
      XSendEvent(d, r.requestor, False, 0, &reply);
      XFlush(d);
    }
  }
  XDestroyWindow(d, source);
  XCloseDisplay(d);
}

class X11DragDropTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Released into a raw static pointer that TearDownTestSuite deletes, so the suite's tests
    // share one server. When it can't start, the pointer is null and why_ goes into the skip
    // message.
    xvfb_ = test_support::Xvfb::Start(800, 600, &why_).release();
  }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }

  void SetUp() override {
    if (!xvfb_)
      GTEST_SKIP() << "no virtual display: " << why_;
    backend_ = X11WindowBackend::Open(xvfb_->display());
    ASSERT_TRUE(backend_);
    SetWindowBackendForTesting(backend_.get());
    peer_ = XOpenDisplay(xvfb_->display().c_str());
    ASSERT_TRUE(peer_);
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    // Made last, when the backend its windows are created through is already installed.
    windows_ = std::make_unique<RecordingWindows>();
  }

  void TearDown() override {
    // The windows go first, while OLE and the backend still exist.
    windows_.reset();
    // TearDown runs after a skipped SetUp too; peer_ is then still null and there is nothing to
    // undo here.
    if (peer_) {
      OleUninitialize();
      XCloseDisplay(peer_);
    }
    // Uninstalled before it is destroyed, so the layer isn't left pointing at a dead backend.
    SetWindowBackendForTesting(nullptr);
    backend_.reset();
  }

  // A visible window, once the server shows it.
  HWND Shown(const std::string& label, RECT rect) {
    HWND hwnd = windows_->Create(label, WS_POPUP | WS_VISIBLE, 0, rect);
    ::Window id = backend_->XWindowOf(hwnd);
    // Mapping is asynchronous. Asking over peer_, a separate connection, shows the server's own
    // state and not what the backend believes.
    EXPECT_TRUE(RecordingWindows::PumpUntil([&] {
      XWindowAttributes a;
      return XGetWindowAttributes(peer_, id, &a) && a.map_state == IsViewable;
    }));
    return hwnd;
  }

  static test_support::Xvfb* xvfb_;
  static std::string why_;
  std::unique_ptr<X11WindowBackend> backend_;
  Display* peer_ = nullptr;
  std::unique_ptr<RecordingWindows> windows_;
};

test_support::Xvfb* X11DragDropTest::xvfb_ = nullptr;
std::string X11DragDropTest::why_;

TEST_F(X11DragDropTest, FilesDraggedByAnotherClientReachTheDropTarget) {
  HWND hwnd = Shown("form", {100, 100, 300, 300});
  // Every window tells XDND sources the protocol version it speaks.
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  // Asks for one 32-bit item of type ATOM; a property of another type would give zero items and
  // fail the count below.
  ASSERT_EQ(Success, XGetWindowProperty(peer_, backend_->XWindowOf(hwnd),
                                        XInternAtom(peer_, "XdndAware", False),
                                        0, 1, False, XA_ATOM, &type, &format,
                                        &items, &after, &data));
  ASSERT_EQ(1u, items);
  // Xlib hands out 32-bit property items as an array of long, whatever the size of long.
  EXPECT_EQ(5, *reinterpret_cast<long*>(data));
  XFree(data);

  struct Case {
    const char* name;
    DWORD target_effect;
    std::vector<std::string> calls;
    std::vector<std::wstring> files;
  };
  // The list sent has four lines, but only the two file URIs should arrive: the comment and the
  // http line are dropped, %20 becomes a space, and %E4%BA%8C is the UTF-8 form of U+4E8C.
  const Case cases[] = {
      {"taken",
       DROPEFFECT_COPY,
       {"form enter 150,160 keys=1", "form drop 150,160 keys=0"},
       {L"/tmp/a b/one.mp3", L"/music/\u4e8c.flac"}},
      {"refused",
       DROPEFFECT_NONE,
       {"form enter 150,160 keys=1", "form leave"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> log;
    RecordingDropTarget target("form", c.target_effect, &log);
    ASSERT_EQ(S_OK, RegisterDragDrop(hwnd, &target));
    SourceSide side;
    std::thread source([&] {
      DragFilesOver(xvfb_->display(), backend_->XWindowOf(hwnd), 150, 160,
                    "# a comment\r\nfile:///tmp/a%20b/one.mp3\r\n"
                    "http://example.com/not-a-file\r\n"
                    "file:///music/%E4%BA%8C.flac\r\n",
                    &side);
    });
    // The target's calls come on this thread: pump while the source runs.
    RecordingWindows::PumpUntil(
        [&] { return log.size() >= c.calls.size() && side.status; });
    // The source thread writes to side until it returns, so the checks wait for it.
    source.join();
    // Runs whatever is still queued, so that a surplus call would show up in the exact comparison
    // of the log.
    RecordingWindows::Pump();
    EXPECT_EQ(c.calls, log);
    EXPECT_EQ(c.files, target.dropped_files);
    EXPECT_TRUE(side.status);
    EXPECT_EQ(c.target_effect != DROPEFFECT_NONE, side.accepted);
    if (side.accepted) {
      EXPECT_TRUE(side.served);
      EXPECT_TRUE(side.finished);
      EXPECT_TRUE(side.finish_accepted);
      EXPECT_EQ("XdndActionCopy", side.finish_action);
    }
    // The next case registers its own target on the same window, which needs this one gone.
    EXPECT_EQ(S_OK, RevokeDragDrop(hwnd));
    // The target is a local about to be destroyed: the registration and the drag must have
    // released their references by now.
    EXPECT_EQ(1u, target.refs());
  }
}

TEST_F(X11DragDropTest, ADragInsideTheProgramFollowsThePointer) {
  Shown("source", {100, 100, 300, 300});
  HWND to = Shown("target", {400, 100, 600, 300});
  std::vector<std::string> log;
  RecordingDropTarget target("target", DROPEFFECT_COPY, &log);
  // The target and the data object get the same format, so the bytes can be matched at the end.
  const UINT format = RegisterClipboardFormatW(L"X11DragDropTestBytes");
  target.block_format = format;
  ASSERT_EQ(S_OK, RegisterDragDrop(to, &target));

  // Returns a step to run later, during the drag; it copies x and y because this call's parameters
  // are gone by then.
  auto motion = [this](int x, int y) {
    return [this, x, y] {
      XTestFakeMotionEvent(peer_, -1, x, y, CurrentTime);
      XFlush(peer_);
    };
  };
  // The press lands in the source window, which spans 100 to 300; the target starts at x = 400.
  XTestFakeMotionEvent(peer_, -1, 150, 150, CurrentTime);
  XTestFakeButtonEvent(peer_, 1, True, CurrentTime);
  XFlush(peer_);
  // A negative value means the high bit is set, the key being down. The drag starts only once the
  // layer has seen the press.
  ASSERT_TRUE(RecordingWindows::PumpUntil(
      [] { return GetAsyncKeyState(VK_LBUTTON) < 0; }));
  // DoDragDrop holds this thread until the drag ends, so the input is handed over as steps: two
  // moves inside the target, then the release that drops.
  ScriptedDropSource source({motion(450, 150), motion(460, 160), [this] {
                               XTestFakeButtonEvent(peer_, 1, False,
                                                    CurrentTime);
                               XFlush(peer_);
                             }});
  BlockDataObject data(format, "rows");
  DWORD effect = 0;
  EXPECT_EQ(
      DRAGDROP_S_DROP,
      DoDragDrop(&data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect));
  // Copy and move were both allowed; the target's own effect decides.
  EXPECT_EQ(DWORD{DROPEFFECT_COPY}, effect);
  // How many "over" calls come between enter and drop isn't fixed, so only the ends are compared
  // in full. With four entries, the loop checks that entries 1 and 2 begin with "target over ".
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ("target enter 450,150 keys=1", log.front());
  EXPECT_EQ("target drop 460,160 keys=0", log.back());
  for (size_t i = 1; i + 1 < log.size(); ++i)
    EXPECT_EQ(0u, log[i].rfind("target over ", 0)) << log[i];
  EXPECT_EQ("rows", target.dropped_bytes);
  EXPECT_EQ(S_OK, RevokeDragDrop(to));
}

}  // namespace
}  // namespace backend
}  // namespace platform
