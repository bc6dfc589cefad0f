// The messages each window change sends, in the documented order; z-order,
// rectangles and placements.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/user/window_test_util.h"

namespace platform {
namespace user {
namespace {

// What the sequence cases record. A message not listed here leaves no entry, so the expected lists
// say nothing about it. WM_USER is here as a marker for the paint case.
const std::set<UINT> kChanges = {WM_NCCREATE,
                                 WM_NCCALCSIZE,
                                 WM_CREATE,
                                 WM_SIZE,
                                 WM_MOVE,
                                 WM_SHOWWINDOW,
                                 WM_WINDOWPOSCHANGING,
                                 WM_WINDOWPOSCHANGED,
                                 WM_ACTIVATEAPP,
                                 WM_NCACTIVATE,
                                 WM_ACTIVATE,
                                 WM_SETFOCUS,
                                 WM_KILLFOCUS,
                                 WM_NCPAINT,
                                 WM_ERASEBKGND,
                                 WM_PAINT,
                                 WM_GETMINMAXINFO,
                                 WM_CAPTURECHANGED,
                                 WM_DESTROY,
                                 WM_NCDESTROY,
                                 WM_ENTERSIZEMOVE,
                                 WM_SIZING,
                                 WM_EXITSIZEMOVE,
                                 WM_STYLECHANGING,
                                 WM_STYLECHANGED,
                                 WM_ENABLE,
                                 WM_CANCELMODE,
                                 WM_USER};

const DWORD kPopup = WS_POPUP;
// The sizing border brings the tracking limits in: sizing such a window also sends
// WM_GETMINMAXINFO, which a plain kPopup does not get.
const DWORD kSizable = WS_POPUP | WS_THICKFRAME;

struct SequenceCase {
  const char* name;
  // Makes the windows (not recorded), then acts (recorded).
  std::function<void(RecordingWindows&)> setup;
  std::function<void(RecordingWindows&)> act;
  // Each entry is "label:MESSAGE", in the order of arrival across all the windows of the case.
  std::vector<std::string> expected;
};

// Windows made in setup, by label.
std::map<std::string, HWND>& Made() {
  // The lambdas in kCases capture nothing, so setup hands its windows to act through this map. It
  // is made on first use and emptied before each case.
  static std::map<std::string, HWND> made;
  return made;
}

// |rect| holds edges, not sizes: the default is a 300x200 window at (100, 100). Using a label
// again replaces its handle in the map.
HWND Make(RecordingWindows& w,
          const std::string& label,
          DWORD style,
          RECT rect = {100, 100, 400, 300},
          HWND parent = nullptr,
          DWORD exstyle = 0) {
  HWND hwnd = w.Create(label, style, exstyle, rect, parent);
  Made()[label] = hwnd;
  return hwnd;
}

// An unknown label gives a null handle, and adds it to the map.
HWND H(const std::string& label) {
  return Made()[label];
}

// The test compares each list whole, so a message that is extra, missing or out of place fails the
// case.
const SequenceCase kCases[] = {
    {"create",
     [](RecordingWindows&) {},
     [](RecordingWindows& w) { Make(w, "a", kPopup); },
     {"a:WM_NCCREATE", "a:WM_NCCALCSIZE", "a:WM_CREATE", "a:WM_SIZE",
      "a:WM_MOVE"}},
    {"create visible",
     [](RecordingWindows&) {},
     [](RecordingWindows& w) { Make(w, "a", kPopup | WS_VISIBLE); },
     {"a:WM_NCCREATE", "a:WM_NCCALCSIZE", "a:WM_CREATE", "a:WM_SIZE",
      "a:WM_MOVE", "a:WM_SHOWWINDOW", "a:WM_WINDOWPOSCHANGING",
      "a:WM_ACTIVATEAPP", "a:WM_NCACTIVATE", "a:WM_ACTIVATE", "a:WM_SETFOCUS",
      "a:WM_NCPAINT", "a:WM_WINDOWPOSCHANGED"}},
    {"show",
     [](RecordingWindows& w) { Make(w, "a", kPopup); },
     [](RecordingWindows&) { ShowWindow(H("a"), SW_SHOW); },
     {"a:WM_SHOWWINDOW", "a:WM_WINDOWPOSCHANGING", "a:WM_ACTIVATEAPP",
      "a:WM_NCACTIVATE", "a:WM_ACTIVATE", "a:WM_SETFOCUS", "a:WM_NCPAINT",
      "a:WM_WINDOWPOSCHANGED"}},
    {"show without activation",
     [](RecordingWindows& w) { Make(w, "a", kPopup); },
     [](RecordingWindows&) { ShowWindow(H("a"), SW_SHOWNOACTIVATE); },
     {"a:WM_SHOWWINDOW", "a:WM_WINDOWPOSCHANGING", "a:WM_NCPAINT",
      "a:WM_WINDOWPOSCHANGED"}},
    {"show a window that never activates",
     [](RecordingWindows& w) {
       // With WS_EX_NOACTIVATE, SW_SHOW sends just what SW_SHOWNOACTIVATE sends in the case above:
       // no activation and no focus messages.
       Make(w, "a", kPopup, {100, 100, 400, 300}, nullptr, WS_EX_NOACTIVATE);
     },
     [](RecordingWindows&) { ShowWindow(H("a"), SW_SHOW); },
     {"a:WM_SHOWWINDOW", "a:WM_WINDOWPOSCHANGING", "a:WM_NCPAINT",
      "a:WM_WINDOWPOSCHANGED"}},
    {"owned popups follow their owner",
     [](RecordingWindows& w) {
       HWND a = Make(w, "a", kPopup);
       ShowWindow(a, SW_SHOW);
       // Without WS_CHILD the window given as parent becomes the owner, which makes p an owned
       // popup and not a child.
       ShowWindow(Make(w, "p", kPopup, {0, 0, 10, 10}, a), SW_SHOWNOACTIVATE);
     },
     [](RecordingWindows& w) {
       // Narrows the record to WM_SHOWWINDOW, so that entry 0 is the popup hidden with its owner
       // and entry 1 the popup shown again.
       w.Watch({WM_SHOWWINDOW});
       ShowWindow(H("a"), SW_MINIMIZE);
       EXPECT_FALSE(IsWindowVisible(H("p")));
       ShowWindow(H("a"), SW_RESTORE);
       EXPECT_TRUE(IsWindowVisible(H("p")));
       // The owner's notices carry no reason; the popup's do.
       EXPECT_EQ(static_cast<LPARAM>(SW_PARENTCLOSING), w.log()[0].lparam);
       EXPECT_EQ(static_cast<LPARAM>(SW_PARENTOPENING), w.log()[1].lparam);
     },
     {"p:WM_SHOWWINDOW", "p:WM_SHOWWINDOW"}},
    {"hide the only window",
     [](RecordingWindows& w) { ShowWindow(Make(w, "a", kPopup), SW_SHOW); },
     [](RecordingWindows&) { ShowWindow(H("a"), SW_HIDE); },
     {"a:WM_SHOWWINDOW", "a:WM_WINDOWPOSCHANGING", "a:WM_WINDOWPOSCHANGED",
      "a:WM_NCACTIVATE", "a:WM_ACTIVATE", "a:WM_ACTIVATEAPP",
      "a:WM_KILLFOCUS"}},
    {"move",
     [](RecordingWindows& w) { Make(w, "a", kPopup); },
     [](RecordingWindows&) { MoveWindow(H("a"), 150, 120, 300, 200, TRUE); },
     {"a:WM_WINDOWPOSCHANGING", "a:WM_WINDOWPOSCHANGED", "a:WM_MOVE"}},
    {"size",
     [](RecordingWindows& w) { Make(w, "a", kPopup); },
     [](RecordingWindows&) {
       // SWP_NOMOVE makes the two zeroes for the position count for nothing. Only the size
       // changes, so WM_SIZE comes without WM_MOVE.
       SetWindowPos(H("a"), nullptr, 0, 0, 500, 400,
                    SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
     },
     {"a:WM_WINDOWPOSCHANGING", "a:WM_NCCALCSIZE", "a:WM_WINDOWPOSCHANGED",
      "a:WM_SIZE"}},
    {"size a sizable window",
     [](RecordingWindows& w) { Make(w, "a", kSizable); },
     [](RecordingWindows&) {
       // Position and size both change here, from (100, 100) and 300x200, so WM_MOVE and WM_SIZE
       // both follow.
       SetWindowPos(H("a"), nullptr, 10, 10, 500, 400,
                    SWP_NOZORDER | SWP_NOACTIVATE);
     },
     {"a:WM_WINDOWPOSCHANGING", "a:WM_GETMINMAXINFO", "a:WM_NCCALCSIZE",
      "a:WM_WINDOWPOSCHANGED", "a:WM_MOVE", "a:WM_SIZE"}},
    {"activate",
     [](RecordingWindows& w) {
       // b is shown last and is therefore the active window, which is why it must lose activation
       // and focus when a is activated.
       ShowWindow(Make(w, "a", kPopup), SW_SHOW);
       ShowWindow(Make(w, "b", kPopup), SW_SHOW);
     },
     [](RecordingWindows&) { SetActiveWindow(H("a")); },
     {"b:WM_NCACTIVATE", "b:WM_ACTIVATE", "a:WM_WINDOWPOSCHANGING",
      "a:WM_WINDOWPOSCHANGED", "a:WM_NCACTIVATE", "a:WM_ACTIVATE",
      "b:WM_KILLFOCUS", "a:WM_SETFOCUS"}},
    {"focus a child",
     [](RecordingWindows& w) {
       // Showing a gives it the focus, so there is a window to take it from. The active window
       // stays a, hence no activation messages.
       HWND a = Make(w, "a", kPopup);
       Make(w, "c", WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, a);
       ShowWindow(a, SW_SHOW);
     },
     [](RecordingWindows&) { SetFocus(H("c")); },
     {"a:WM_KILLFOCUS", "c:WM_SETFOCUS"}},
    {"capture",
     [](RecordingWindows& w) {
       Make(w, "a", kPopup);
       Make(w, "b", kPopup);
     },
     [](RecordingWindows&) {
       // Nobody holds the capture yet, so this call sends nothing. The next one tells a that it
       // lost the capture, and the release tells b.
       SetCapture(H("a"));
       SetCapture(H("b"));
       ReleaseCapture();
     },
     {"a:WM_CAPTURECHANGED", "b:WM_CAPTURECHANGED"}},
    {"paint",
     [](RecordingWindows& w) {
       ShowWindow(Make(w, "a", kPopup), SW_SHOWNOACTIVATE);
       // Uses up the painting that showing the window caused, so that it cannot mix with the
       // painting asked for below.
       RecordingWindows::Pump();
     },
     [](RecordingWindows&) {
       // Invalidated before the post, yet WM_USER arrives first: WM_PAINT is made only when no
       // posted message is waiting. The TRUE asks for the background to be erased, which brings
       // WM_ERASEBKGND while WM_PAINT is handled.
       InvalidateRect(H("a"), nullptr, TRUE);
       PostMessageW(H("a"), WM_USER, 0, 0);
       RecordingWindows::Pump();
     },
     {"a:WM_USER", "a:WM_PAINT", "a:WM_ERASEBKGND"}},
    {"paint reaches the children a parent does not clip",
     [](RecordingWindows& w) {
       // c covers 0 to 50 in both directions and d covers 100 to 150, so one small rectangle in
       // the corner can touch the first without the second.
       HWND a = Make(w, "a", kPopup);
       Make(w, "c", WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, a);
       Make(w, "d", WS_CHILD | WS_VISIBLE, {100, 100, 150, 150}, a);
       HWND b = Make(w, "b", kPopup | WS_CLIPCHILDREN);
       Make(w, "e", WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, b);
       ShowWindow(a, SW_SHOWNOACTIVATE);
       ShowWindow(b, SW_SHOWNOACTIVATE);
       RecordingWindows::Pump();
     },
     [](RecordingWindows&) {
       // Lies within both c and e, so only WS_CLIPCHILDREN on b explains why e is not painted.
       // FALSE asks for no erasing, so no WM_ERASEBKGND is expected.
       RECT corner = {0, 0, 20, 20};
       InvalidateRect(H("a"), &corner, FALSE);  // Reaches c, not d.
       InvalidateRect(H("b"), &corner, FALSE);  // Clips e.
       RecordingWindows::Pump();
     },
     {"a:WM_PAINT", "c:WM_PAINT", "b:WM_PAINT"}},
    {"update now",
     [](RecordingWindows& w) {
       ShowWindow(Make(w, "a", kPopup), SW_SHOWNOACTIVATE);
       RecordingWindows::Pump();
     },
     [](RecordingWindows&) {
       RECT r = {0, 0, 10, 10};
       InvalidateRect(H("a"), &r, FALSE);
       // Nothing pumps messages in this case: UpdateWindow() itself must deliver WM_PAINT before
       // it returns.
       UpdateWindow(H("a"));
       UpdateWindow(H("a"));  // Valid now: nothing.
     },
     {"a:WM_PAINT"}},
    {"maximise",
     [](RecordingWindows& w) { ShowWindow(Make(w, "a", kPopup), SW_SHOW); },
     [](RecordingWindows&) { ShowWindow(H("a"), SW_MAXIMIZE); },
     {"a:WM_GETMINMAXINFO", "a:WM_WINDOWPOSCHANGING", "a:WM_NCCALCSIZE",
      "a:WM_NCPAINT", "a:WM_WINDOWPOSCHANGED", "a:WM_MOVE", "a:WM_SIZE"}},
    {"style",
     [](RecordingWindows& w) { Make(w, "a", kPopup); },
     [](RecordingWindows&) {
       // The change of style alone sends only these two messages; no position message is expected
       // with it.
       SetWindowLongPtrW(H("a"), GWL_EXSTYLE, WS_EX_LAYERED);
     },
     {"a:WM_STYLECHANGING", "a:WM_STYLECHANGED"}},
    {"disable",
     [](RecordingWindows& w) { Make(w, "a", kPopup); },
     [](RecordingWindows&) { EnableWindow(H("a"), FALSE); },
     {"a:WM_CANCELMODE", "a:WM_ENABLE"}},
    {"destroy",
     [](RecordingWindows& w) {
       HWND a = Make(w, "a", kPopup);
       Make(w, "c", WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, a);
       // Shown, so that destroying it must first hide it and move activation and focus away.
       // DestroyWindow() hides through SetWindowPos(), which is why the list has position messages
       // but no WM_SHOWWINDOW.
       ShowWindow(a, SW_SHOW);
     },
     [](RecordingWindows&) { DestroyWindow(H("a")); },
     {"a:WM_WINDOWPOSCHANGING", "a:WM_WINDOWPOSCHANGED", "a:WM_NCACTIVATE",
      "a:WM_ACTIVATE", "a:WM_ACTIVATEAPP", "a:WM_KILLFOCUS", "a:WM_DESTROY",
      "c:WM_DESTROY", "c:WM_NCDESTROY", "a:WM_NCDESTROY"}},
};

class MessageSequenceTest : public ::testing::TestWithParam<SequenceCase> {};

// Runs one case of kCases: setup, then act, then the comparison of everything recorded.
TEST_P(MessageSequenceTest, FollowsTheDocumentedOrder) {
  const SequenceCase& c = GetParam();
  // The handles in the map belong to the windows of the case before.
  Made().clear();
  RecordingWindows windows;
  windows.Watch(kChanges);
  c.setup(windows);
  // Drops what setup caused, so that the expected list covers act alone.
  windows.Clear();
  c.act(windows);
  EXPECT_EQ(c.expected, windows.Names()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Windows,
    MessageSequenceTest,
    ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<SequenceCase>& param) {
      // Test names may hold only letters, digits and underscores, so "create visible" becomes
      // "create_visible". Two cases must not end up with the same name.
      std::string name = param.param.name;
      for (char& ch : name) {
        if (ch == ' ')
          ch = '_';
      }
      return name;
    });

// Walks the top-level windows from the top down and keeps those in |among|, so other windows on
// the screen cannot disturb the comparison. A window that is not top-level or is gone is missing
// from the result.
std::vector<HWND> TopLevelOrder(const std::vector<HWND>& among) {
  std::vector<HWND> order;
  for (HWND at = GetTopWindow(nullptr); at; at = GetWindow(at, GW_HWNDNEXT)) {
    for (HWND h : among) {
      if (h == at)
        order.push_back(at);
    }
  }
  return order;
}

// Follows four windows through a series of moves, each starting from the order the last one left.
// The steps therefore cannot be swapped or removed one by one.
TEST(WindowZOrderTest, TopMostBandAndOwnedWindowsStayAboveTheirOwner) {
  RecordingWindows windows;
  HWND owner = windows.Create("owner", kPopup, 0, {0, 0, 100, 100});
  HWND owned = windows.Create("owned", kPopup, 0, {0, 0, 50, 50}, owner);
  HWND other = windows.Create("other", kPopup, 0, {0, 0, 100, 100});
  HWND topmost =
      windows.Create("topmost", kPopup, WS_EX_TOPMOST, {0, 0, 10, 10});
  // Made last but one, the plain window still stays below the top-most.
  EXPECT_EQ((std::vector<HWND>{topmost, other, owned, owner}),
            TopLevelOrder({owner, owned, other, topmost}));
  EXPECT_EQ(owner, GetWindow(owned, GW_OWNER));

  // Only now, so that the record holds what the moves cause and nothing from the creation.
  windows.Watch({WM_WINDOWPOSCHANGED});
  windows.Clear();
  // Raising the owner brings its owned window along, above it, and the
  // owned window hears of its new place.
  SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // The owner rises above |other| but not above |topmost|, as HWND_TOP means the top of the
  // window's own band.
  EXPECT_EQ((std::vector<HWND>{topmost, owned, owner, other}),
            TopLevelOrder({owner, owned, other, topmost}));
  EXPECT_EQ((std::vector<std::string>{"owner:WM_WINDOWPOSCHANGED",
                                      "owned:WM_WINDOWPOSCHANGED"}),
            windows.Names());
  EXPECT_EQ(owned, GetWindow(owner, GW_HWNDPREV));

  // Insert-after puts a window right below another; an owned window is
  // never put below its owner.
  SetWindowPos(other, topmost, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // |other| lands between |topmost| and the owned pair, and the pair keeps its own order.
  EXPECT_EQ((std::vector<HWND>{topmost, other, owned, owner}),
            TopLevelOrder({owner, owned, other, topmost}));
  SetWindowPos(owned, HWND_BOTTOM, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Asked to go to the very bottom, the owned window still has its owner next below it.
  EXPECT_EQ(owner, GetWindow(owned, GW_HWNDNEXT));

  // HWND_TOPMOST and HWND_NOTOPMOST move a window between the bands.
  SetWindowPos(other, HWND_TOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_TRUE(GetWindowLongPtrW(other, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // Entering the top-most band puts |other| above |topmost|, which was there before it.
  EXPECT_EQ(other, GetTopWindow(nullptr));
  SetWindowPos(topmost, HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_FALSE(GetWindowLongPtrW(topmost, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // A window that leaves the band goes to the top of the normal windows, not back to some earlier
  // place: |topmost| is now second, above the owned pair.
  EXPECT_EQ((std::vector<HWND>{other, topmost, owned, owner}),
            TopLevelOrder({owner, owned, other, topmost}));
}

// Checks one captioned frame and its child, first for sizes and coordinates, then for links in the
// tree and for hits by a point.
TEST(WindowGeometryTest, RectanglesCoordinatesAndTheTree) {
  RecordingWindows windows;
  HWND frame = windows.Create("frame", WS_POPUP | WS_CAPTION | WS_THICKFRAME, 0,
                              {100, 50, 500, 350});
  HWND child = windows.Create("child", WS_CHILD | WS_VISIBLE, 0,
                              {10, 20, 110, 70}, frame);
  RECT rect, client, expected = {100, 50, 500, 350};
  ASSERT_TRUE(GetWindowRect(frame, &rect));
  EXPECT_TRUE(EqualRect(&expected, &rect));
  // The default frame: 8 pixels of sizing border and a 23-pixel caption.
  ASSERT_TRUE(GetClientRect(frame, &client));
  // The border counts on both sides and the caption once: 400 - 16 = 384 wide and 300 - 16 - 23 =
  // 261 high.
  EXPECT_EQ(400 - 16, client.right);
  EXPECT_EQ(300 - 16 - 23, client.bottom);
  // The way back: a 384x261 client area with the same styles must give the 400x300 window again.
  RECT adjusted = {0, 0, client.right, client.bottom};
  AdjustWindowRectEx(&adjusted, WS_POPUP | WS_CAPTION | WS_THICKFRAME, FALSE,
                     0);
  EXPECT_EQ(400, adjusted.right - adjusted.left);
  EXPECT_EQ(300, adjusted.bottom - adjusted.top);

  POINT pt = {0, 0};
  ClientToScreen(child, &pt);
  // Window corner, border and child offset add up: 118 across, and with the caption 101 down. The
  // child has no border, so its client area starts at its own corner.
  EXPECT_EQ(100 + 8 + 10, pt.x);
  EXPECT_EQ(50 + 8 + 23 + 20, pt.y);
  // Takes off the frame's client corner at (108, 81), which leaves the child's offset of (10, 20).
  ScreenToClient(frame, &pt);
  EXPECT_EQ(10, pt.x);
  EXPECT_EQ(20, pt.y);

  EXPECT_EQ(frame, GetParent(child));
  EXPECT_EQ(frame, GetAncestor(child, GA_ROOT));
  // A top-level window has no parent window of its own; GA_PARENT gives the desktop for it.
  EXPECT_EQ(GetDesktopWindow(), GetAncestor(frame, GA_PARENT));
  EXPECT_EQ(child, GetWindow(frame, GW_CHILD));
  EXPECT_TRUE(IsChild(frame, child));

  // WindowFromPoint finds the deepest shown window, not hidden ones.
  ShowWindow(frame, SW_SHOWNOACTIVATE);
  // The point is (123, 106), inside the child, which spans 118 to 218 across and 101 to 151 down.
  EXPECT_EQ(child, WindowFromPoint(POINT{100 + 8 + 15, 50 + 31 + 25}));
  // Inside the frame but to the right of the child and below it.
  EXPECT_EQ(frame, WindowFromPoint(POINT{450, 300}));
  ShowWindow(child, SW_HIDE);
  EXPECT_EQ(frame, WindowFromPoint(POINT{100 + 8 + 15, 50 + 31 + 25}));
  ShowWindow(child, SW_SHOWNA);
  EnableWindow(child, FALSE);
  // A disabled child gives its parent.
  EXPECT_EQ(frame, WindowFromPoint(POINT{100 + 8 + 15, 50 + 31 + 25}));

  // SetParent keeps the position relative to the new parent.
  HWND other =
      windows.Create("other", WS_POPUP | WS_VISIBLE, 0, {600, 600, 700, 700});
  // Returns the parent the child had until now. The new one has no border and stands at (600,
  // 600), so the kept offset of (10, 20) puts the child at (610, 620).
  EXPECT_EQ(frame, SetParent(child, other));
  pt = {0, 0};
  ClientToScreen(child, &pt);
  EXPECT_EQ(610, pt.x);
  EXPECT_EQ(620, pt.y);
  // Accepting this would close a ring, as |child| is by now a child of |other|.
  EXPECT_EQ(nullptr, SetParent(other, child));  // Not its own descendant.
}

// Takes one window through maximised, minimised and normal on a monitor that does not start at the
// origin, where a mix-up of monitor and screen coordinates shows.
TEST(WindowPlacementTest, MaximiseOnTheSecondMonitorRestoreAndMinimise) {
  RECT monitors[] = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
  // Only the first monitor's work area is smaller than the monitor, by 40 rows at the bottom, so a
  // maximised size taken from the wrong monitor would differ.
  RECT work[] = {{0, 0, 1920, 1040}, {1920, 0, 3200, 1024}};
  ASSERT_TRUE(PlatformHeadlessSetMonitors(monitors, work, 2));
  EXPECT_EQ(2, GetSystemMetrics(SM_CMONITORS));
  EXPECT_EQ(3200, GetSystemMetrics(SM_CXVIRTUALSCREEN));
  {
    RecordingWindows windows;
    // Transparent margins of 5 pixels outside the work area.
    windows.OnMessage(WM_GETMINMAXINFO, [](HWND, WPARAM, LPARAM lp) {
      // The structure arrives filled in, so the size can be enlarged by 10 while the position is
      // simply set. That position counts from the corner of the window's monitor.
      auto* mmi = reinterpret_cast<MINMAXINFO*>(lp);
      mmi->ptMaxPosition = {-5, -5};
      mmi->ptMaxSize.x += 10;
      mmi->ptMaxSize.y += 10;
    });
    HWND hwnd = windows.Create("a", WS_POPUP | WS_MAXIMIZEBOX, 0,
                               {2000, 100, 2400, 400});
    ShowWindow(hwnd, SW_SHOW);
    HMONITOR second = MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info = {sizeof(info)};
    ASSERT_TRUE(GetMonitorInfoW(second, &info));
    EXPECT_EQ(1920, info.rcWork.left);
    EXPECT_EQ(0u, info.dwFlags & MONITORINFOF_PRIMARY);

    windows.Watch({WM_SIZE});
    ShowWindow(hwnd, SW_MAXIMIZE);
    // The second monitor starts at 1920 and is 1280x1024: the left edge is 1920 - 5 = 1915, the
    // width 1280 + 10 = 1290 and the height 1024 + 10 = 1034.
    RECT rect, maximised = {1915, -5, 1915 + 1290, -5 + 1034};
    GetWindowRect(hwnd, &rect);
    EXPECT_TRUE(EqualRect(&maximised, &rect));
    EXPECT_TRUE(IsZoomed(hwnd));
    ASSERT_FALSE(windows.log().empty());
    EXPECT_EQ(static_cast<WPARAM>(SIZE_MAXIMIZED), windows.log().back().wparam);

    WINDOWPLACEMENT placement = {sizeof(placement)};
    ASSERT_TRUE(GetWindowPlacement(hwnd, &placement));
    EXPECT_EQ(static_cast<UINT>(SW_SHOWMAXIMIZED), placement.showCmd);
    // The rectangle from before maximising is remembered, not the one now on screen.
    RECT normal = {2000, 100, 2400, 400};
    EXPECT_TRUE(EqualRect(&normal, &placement.rcNormalPosition));

    // Minimised from maximised, restored to maximised; then to normal.
    ShowWindow(hwnd, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(hwnd));
    EXPECT_EQ(static_cast<WPARAM>(SIZE_MINIMIZED), windows.log().back().wparam);
    EXPECT_NE(hwnd, GetActiveWindow());
    // It takes two restores to get back to normal: the first leaves the minimised state for the
    // maximised one, the second leaves that.
    ShowWindow(hwnd, SW_RESTORE);
    EXPECT_TRUE(IsZoomed(hwnd));
    ShowWindow(hwnd, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(hwnd));
    GetWindowRect(hwnd, &rect);
    EXPECT_TRUE(EqualRect(&normal, &rect));

    // A placement on the primary monitor, in workspace coordinates.
    placement.showCmd = SW_SHOWNORMAL;
    // The primary work area starts at (0, 0), so workspace and screen coordinates are the same
    // here.
    placement.rcNormalPosition = {10, 20, 210, 220};
    ASSERT_TRUE(SetWindowPlacement(hwnd, &placement));
    GetWindowRect(hwnd, &rect);
    EXPECT_EQ(10, rect.left);
    EXPECT_EQ(20, rect.top);
  }
  // The monitors are set for the whole process, so they are put back for other tests, after the
  // block above has ended the windows' recorder.
  ASSERT_TRUE(PlatformHeadlessSetMonitors(nullptr, nullptr, 0));
}

// Presses the button on the corner and lets the sizing loop run inside Pump(). Control returns
// here only when that loop has ended, so the drag itself has to come from a message handler.
TEST(SizeLoopTest, DraggingTheCornerResizesWithinTheTrackingLimits) {
  RecordingWindows windows;
  HWND hwnd = windows.Create("a", kSizable, 0, {100, 100, 400, 300});
  ShowWindow(hwnd, SW_SHOW);
  RecordingWindows::Pump();
  windows.Watch(
      {WM_SYSCOMMAND, WM_ENTERSIZEMOVE, WM_SIZING, WM_SIZE, WM_EXITSIZEMOVE});
  // The person drags once the loop holds the pointer: the last step goes
  // below the minimum tracking size.
  windows.OnMessage(WM_ENTERSIZEMOVE, [](HWND, WPARAM, LPARAM) {
    // The corner was grabbed at (399, 299), one pixel inside the edges at 400 and 300. That
    // distance is kept, so the pointer at 449 puts the right edge at 450.
    PlatformHeadlessMouseMove(449, 349);
    // Would leave a window of 21x11.
    PlatformHeadlessMouseMove(120, 110);
    PlatformHeadlessMouseMove(479, 359);
    // Letting the button go ends the loop; without it Pump() would not return.
    PlatformHeadlessMouseButton(VK_LBUTTON, FALSE);
  });
  windows.Clear();
  PlatformHeadlessMouseMove(399, 299);  // The bottom-right corner.
  PlatformHeadlessMouseButton(VK_LBUTTON, TRUE);
  RecordingWindows::Pump();
  // Three moves give three pairs of WM_SIZING and WM_SIZE, so the moves are neither merged nor
  // dropped, not even the one below the minimum.
  EXPECT_EQ((std::vector<std::string>{"a:WM_SYSCOMMAND", "a:WM_ENTERSIZEMOVE",
                                      "a:WM_SIZING", "a:WM_SIZE", "a:WM_SIZING",
                                      "a:WM_SIZE", "a:WM_SIZING", "a:WM_SIZE",
                                      "a:WM_EXITSIZEMOVE"}),
            windows.Names());
  // The low bits of the command tell which edge or corner is dragged, here the bottom right. Entry
  // 2, checked next, is the first WM_SIZING and names the same corner.
  EXPECT_EQ(static_cast<WPARAM>(SC_SIZE + WMSZ_BOTTOMRIGHT),
            windows.log()[0].wparam);
  EXPECT_EQ(static_cast<WPARAM>(WMSZ_BOTTOMRIGHT), windows.log()[2].wparam);
  // Follows from the last move alone: 479 + 1 = 480 and 359 + 1 = 360. The step below the minimum
  // leaves no trace.
  RECT rect, expected = {100, 100, 480, 360};
  GetWindowRect(hwnd, &rect);
  EXPECT_TRUE(EqualRect(&expected, &rect));
  // The loop takes the capture for the drag and must give it back when it ends.
  EXPECT_EQ(nullptr, GetCapture());
}

TEST(SizeLoopTest, TheMinimumTrackingSizeHoldsTheMovingEdge) {
  RecordingWindows windows;
  HWND hwnd = windows.Create("a", kSizable, 0, {100, 100, 400, 300});
  ShowWindow(hwnd, SW_SHOW);
  windows.OnMessage(WM_ENTERSIZEMOVE, [](HWND, WPARAM, LPARAM) {
    // Pulls the bottom-right corner onto the top-left one, which would leave a window of a single
    // pixel.
    PlatformHeadlessMouseMove(100, 100);
    PlatformHeadlessMouseButton(VK_LBUTTON, FALSE);
  });
  PlatformHeadlessMouseMove(399, 299);
  PlatformHeadlessMouseButton(VK_LBUTTON, TRUE);
  RecordingWindows::Pump();
  RECT rect;
  GetWindowRect(hwnd, &rect);
  // The left edge must not give way: the size is held at the minimum by stopping the dragged right
  // and bottom edges.
  EXPECT_EQ(100, rect.left);
  EXPECT_EQ(GetSystemMetrics(SM_CXMINTRACK), rect.right - rect.left);
  EXPECT_EQ(GetSystemMetrics(SM_CYMINTRACK), rect.bottom - rect.top);
}

// Activation concerns windows of other threads too, so one that does not answer could block the
// caller. If it did, this test would hang and not fail.
TEST(WindowActivationTest, ABusyThreadsWindowDoesNotHoldActivationUp) {
  // A window of another thread that is not reading its queue.
  HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The window is created on this thread and so belongs to its queue. The wait below handles no
  // messages, which is what makes the thread busy.
  std::thread busy([&] {
    RecordingWindows theirs;
    theirs.Create("theirs", kPopup, 0, {0, 0, 10, 10});
    SetEvent(made);
    WaitForSingleObject(done, INFINITE);
  });
  // The other window must exist before the activation, or there would be nothing to be held up by.
  WaitForSingleObject(made, INFINITE);
  {
    RecordingWindows windows;
    HWND hwnd = windows.Create("a", kPopup, 0, {0, 0, 10, 10});
    ShowWindow(hwnd, SW_SHOW);  // Returns: WM_ACTIVATEAPP is only queued.
    EXPECT_EQ(hwnd, GetActiveWindow());
  }
  // Must come before join(), as the thread waits for this event without a time limit.
  SetEvent(done);
  busy.join();
  CloseHandle(made);
  CloseHandle(done);
}

TEST(DeferWindowPosTest, AppliesEveryPositionAtTheEnd) {
  RecordingWindows windows;
  HWND a = windows.Create("a", kPopup, 0, {0, 0, 10, 10});
  HWND b = windows.Create("b", kPopup, 0, {0, 0, 10, 10});
  HDWP dwp = BeginDeferWindowPos(2);
  // The numbers are position and size, so a ends up at {5, 6, 25, 36}. The returned handle
  // replaces the old one, since the call may move the structure or fail.
  dwp = DeferWindowPos(dwp, a, nullptr, 5, 6, 20, 30, SWP_NOZORDER);
  // SWP_NOSIZE makes the two zeroes for the size count for nothing: b keeps its 10x10 and ends up
  // at {50, 60, 60, 70}.
  dwp =
      DeferWindowPos(dwp, b, nullptr, 50, 60, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
  RECT rect;
  GetWindowRect(a, &rect);
  EXPECT_EQ(0, rect.left);  // Nothing moves before the end.
  ASSERT_TRUE(EndDeferWindowPos(dwp));
  GetWindowRect(a, &rect);
  RECT expected_a = {5, 6, 25, 36};
  EXPECT_TRUE(EqualRect(&expected_a, &rect));
  GetWindowRect(b, &rect);
  RECT expected_b = {50, 60, 60, 70};
  EXPECT_TRUE(EqualRect(&expected_b, &rect));
  // A bad window frees the structure and fails.
  dwp = BeginDeferWindowPos(1);
  // No EndDeferWindowPos() may follow, since the handle is no longer valid after the failure.
  EXPECT_EQ(nullptr, DeferWindowPos(dwp, reinterpret_cast<HWND>(0x1234),
                                    nullptr, 0, 0, 0, 0, 0));
}

}  // namespace
}  // namespace user
}  // namespace platform
