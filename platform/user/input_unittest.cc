// A person's mouse and keyboard through the headless backend: hit testing,
// click activation, double clicks, leave tracking, the wheel, key messages,
// key state and the characters TranslateMessage makes.

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/headless.h"
#include "platform/hotkey.h"
#include "platform/user/input_routing.h"
#include "platform/user/window_test_util.h"

namespace platform {
namespace user {
namespace {

// The characters (WM_CHAR, WM_DEADCHAR, WM_SYSCHAR) the window got.
std::wstring Typed(const RecordingWindows& windows, UINT message = WM_CHAR) {
  std::wstring typed;
  for (const Recorded& r : windows.log()) {
    if (r.message == message)
      typed.push_back(static_cast<wchar_t>(r.wparam));
  }
  return typed;
}

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hwnd_ = windows_.Create("a", WS_POPUP, 0, {0, 0, 100, 100});
    ShowWindow(hwnd_, SW_SHOW);
    ASSERT_EQ(hwnd_, GetFocus());
    RecordingWindows::Pump();
    windows_.Clear();
  }
  void TearDown() override {
    if (GetKeyState(VK_CAPITAL) & 1) {
      PlatformHeadlessKey(VK_CAPITAL, TRUE);
      PlatformHeadlessKey(VK_CAPITAL, FALSE);
    }
    PlatformHeadlessSetKeyboard("us");
    RecordingWindows::Pump();
  }

  RecordingWindows windows_;
  HWND hwnd_ = nullptr;
};

TEST_F(KeyboardTest, ShiftCapsLockDigitsAndPunctuationArriveAsTheRightChars) {
  windows_.Watch({WM_CHAR});
  const std::wstring text =
      L"Hello, World! 1+2=3; a_b \"q\" <x> [y] {z} ~`|\\?/";
  ASSERT_TRUE(PlatformHeadlessType(text.c_str()));
  RecordingWindows::Pump();
  EXPECT_EQ(text, Typed(windows_));

  // Caps Lock turns letters only; Shift under Caps Lock makes lower case.
  windows_.Clear();
  PlatformHeadlessKey(VK_CAPITAL, TRUE);
  PlatformHeadlessKey(VK_CAPITAL, FALSE);
  for (UINT vk : {UINT{'A'}, UINT{'1'}, UINT{VK_OEM_MINUS}}) {
    PlatformHeadlessKey(vk, TRUE);
    PlatformHeadlessKey(vk, FALSE);
  }
  PlatformHeadlessKey(VK_SHIFT, TRUE);
  for (UINT vk : {UINT{'B'}, UINT{'2'}, UINT{VK_OEM_2}}) {
    PlatformHeadlessKey(vk, TRUE);
    PlatformHeadlessKey(vk, FALSE);
  }
  PlatformHeadlessKey(VK_SHIFT, FALSE);
  RecordingWindows::Pump();
  EXPECT_EQ(L"A1-b@?", Typed(windows_));
  EXPECT_EQ(1, GetKeyState(VK_CAPITAL) & 1);

  // Typing under Caps Lock still gives the text as written.
  windows_.Clear();
  ASSERT_TRUE(PlatformHeadlessType(L"MiXeD 9("));
  RecordingWindows::Pump();
  EXPECT_EQ(L"MiXeD 9(", Typed(windows_));

  // Control keys and Ctrl combinations.
  windows_.Clear();
  PlatformHeadlessKey(VK_CONTROL, TRUE);
  PlatformHeadlessKey('C', TRUE);
  PlatformHeadlessKey('C', FALSE);
  PlatformHeadlessKey(VK_CONTROL, FALSE);
  for (UINT vk : {VK_RETURN, VK_BACK, VK_TAB, VK_ESCAPE, VK_LEFT}) {
    PlatformHeadlessKey(vk, TRUE);
    PlatformHeadlessKey(vk, FALSE);
  }
  RecordingWindows::Pump();
  EXPECT_EQ((std::wstring{3, L'\r', 8, L'\t', 27}), Typed(windows_));
  EXPECT_FALSE(PlatformHeadlessType(L"中"));  // Not on this keyboard.
}

TEST_F(KeyboardTest, DeadKeysOfTheInternationalLayout) {
  ASSERT_TRUE(PlatformHeadlessSetKeyboard("us-intl"));
  windows_.Watch({WM_CHAR, WM_DEADCHAR});
  ASSERT_TRUE(PlatformHeadlessType(L"café naïve à ñ ^"));
  RecordingWindows::Pump();
  EXPECT_EQ(L"café naïve à ñ ^", Typed(windows_));
  EXPECT_EQ(L"'\"`~^", Typed(windows_, WM_DEADCHAR));
  // An accent that does not combine gives itself, then the letter.
  windows_.Clear();
  PlatformHeadlessKey(VK_OEM_3, TRUE);
  PlatformHeadlessKey(VK_OEM_3, FALSE);
  PlatformHeadlessKey('X', TRUE);
  PlatformHeadlessKey('X', FALSE);
  RecordingWindows::Pump();
  EXPECT_EQ(L"`x", Typed(windows_));
}

TEST_F(KeyboardTest, AltMakesSystemKeysAndAltF4Closes) {
  windows_.Watch({WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR,
                  WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY});
  PlatformHeadlessKey(VK_MENU, TRUE);
  PlatformHeadlessKey('X', TRUE);
  // The state tables agree with the messages: GetAsyncKeyState at once,
  // GetKeyState once the message was retrieved.
  EXPECT_TRUE(GetAsyncKeyState(VK_MENU) & 0x8000);
  EXPECT_FALSE(GetKeyState(VK_MENU) & 0x8000);
  RecordingWindows::Pump();
  EXPECT_TRUE(GetKeyState(VK_MENU) & 0x8000);
  EXPECT_TRUE(GetKeyState('X') & 0x8000);
  BYTE keys[256];
  ASSERT_TRUE(GetKeyboardState(keys));
  EXPECT_TRUE(keys[VK_LMENU] & 0x80);
  PlatformHeadlessKey('X', FALSE);
  PlatformHeadlessKey(VK_F4, TRUE);
  RecordingWindows::Pump();
  EXPECT_EQ(
      (std::vector<std::string>{
          "a:WM_SYSKEYDOWN", "a:WM_SYSKEYDOWN", "a:WM_SYSCHAR", "a:WM_SYSKEYUP",
          "a:WM_SYSKEYDOWN", "a:WM_SYSCOMMAND", "a:WM_CLOSE", "a:WM_DESTROY"}),
      windows_.Names());
  EXPECT_EQ(static_cast<WPARAM>('x'), windows_.log()[2].wparam);
  EXPECT_TRUE(HIWORD(windows_.log()[1].lparam) & KF_ALTDOWN);
  EXPECT_FALSE(IsWindow(hwnd_));
  PlatformHeadlessKey(VK_F4, FALSE);
  PlatformHeadlessKey(VK_MENU, FALSE);
  EXPECT_FALSE(GetAsyncKeyState(VK_MENU) & 0x8000);
}

TEST_F(KeyboardTest, ARegisteredCombinationIsTakenBeforeTheFocusWindow) {
  HWND owner = windows_.Create("owner", WS_POPUP, 0, {0, 0, 10, 10});
  ASSERT_TRUE(RegisterHotKey(owner, 7, MOD_CONTROL | MOD_ALT, 'K'));
  windows_.Watch({WM_KEYDOWN, WM_HOTKEY});
  struct Case {
    const char* name;
    std::vector<UINT> held;
    // What the focus window and the hot key's owner get.
    std::vector<UINT> key_downs;
    int hot_keys;
  };
  const Case cases[] = {
      // The focus window hears the modifiers only.
      {"the combination", {VK_CONTROL, VK_MENU}, {VK_CONTROL, VK_MENU}, 1},
      {"fewer modifiers", {VK_CONTROL}, {VK_CONTROL, 'K'}, 0},
      {"none", {}, {'K'}, 0},
      {"more modifiers",
       {VK_CONTROL, VK_MENU, VK_SHIFT},
       {VK_CONTROL, VK_MENU, VK_SHIFT, 'K'},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    windows_.Clear();
    for (UINT vk : c.held)
      PlatformHeadlessKey(vk, TRUE);
    PlatformHeadlessKey('K', TRUE);
    PlatformHeadlessKey('K', FALSE);
    for (auto vk = c.held.rbegin(); vk != c.held.rend(); ++vk)
      PlatformHeadlessKey(*vk, FALSE);
    RecordingWindows::Pump();
    std::vector<UINT> key_downs;
    int hot_keys = 0;
    for (const Recorded& r : windows_.log()) {
      if (r.message == WM_KEYDOWN && r.window == "a")
        key_downs.push_back(static_cast<UINT>(r.wparam));
      if (r.message == WM_HOTKEY && r.window == "owner" && r.wparam == 7)
        ++hot_keys;
    }
    EXPECT_EQ(c.key_downs, key_downs);
    EXPECT_EQ(c.hot_keys, hot_keys);
  }
  EXPECT_TRUE(UnregisterHotKey(owner, 7));
}

class MouseTest : public ::testing::Test {
 protected:
  void TearDown() override { RecordingWindows::Pump(); }
};

TEST_F(MouseTest, HitTestPassesTransparentPartsToTheWindowBelow) {
  RecordingWindows windows;
  HWND below = windows.Create("below", WS_POPUP, 0, {0, 0, 200, 200});
  HWND above = windows.Create("above", WS_POPUP, 0, {50, 50, 150, 150});
  ShowWindow(below, SW_SHOWNOACTIVATE);
  ShowWindow(above, SW_SHOWNOACTIVATE);
  windows.Answer(above, WM_NCHITTEST, HTTRANSPARENT);
  windows.Watch({WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEACTIVATE, WM_LBUTTONDOWN,
                 WM_LBUTTONUP});
  ASSERT_TRUE(PlatformHeadlessClick(60, 70, VK_LBUTTON));
  RecordingWindows::Pump();
  // The move, the press (activating and raising the window below) and the
  // release (the raised window is asked alone), then the queued messages.
  EXPECT_EQ(
      (std::vector<std::string>{
          "above:WM_NCHITTEST", "below:WM_NCHITTEST", "below:WM_SETCURSOR",
          "above:WM_NCHITTEST", "below:WM_NCHITTEST", "below:WM_MOUSEACTIVATE",
          "below:WM_SETCURSOR", "below:WM_NCHITTEST", "below:WM_SETCURSOR",
          "below:WM_LBUTTONDOWN", "below:WM_LBUTTONUP"}),
      windows.Names());
  // Client coordinates and the buttons held.
  const Recorded& down = windows.log()[9];
  EXPECT_EQ(60, GET_X_LPARAM(down.lparam));
  EXPECT_EQ(70, GET_Y_LPARAM(down.lparam));
  EXPECT_EQ(static_cast<WPARAM>(MK_LBUTTON), down.wparam);
  EXPECT_EQ(below, GetActiveWindow());
  EXPECT_EQ(below, WindowFromPoint(POINT{60, 70}));
}

TEST_F(MouseTest, ClickActivationAndItsAnswers) {
  RecordingWindows windows;
  HWND a = windows.Create("a", WS_POPUP, 0, {0, 0, 100, 100});
  HWND b = windows.Create("b", WS_POPUP, 0, {200, 0, 300, 100});
  ShowWindow(a, SW_SHOW);
  ShowWindow(b, SW_SHOWNOACTIVATE);
  windows.Watch({WM_ACTIVATE, WM_LBUTTONDOWN});
  windows.Answer(b, WM_MOUSEACTIVATE, MA_NOACTIVATEANDEAT);
  PlatformHeadlessClick(250, 50, VK_LBUTTON);
  RecordingWindows::Pump();
  EXPECT_EQ(a, GetActiveWindow());  // Not activated, the press eaten.
  EXPECT_EQ((std::vector<std::string>{}), windows.Names());

  windows.Answer(a, WM_MOUSEACTIVATE, MA_ACTIVATE);
  ShowWindow(b, SW_SHOW);  // b active now
  windows.Clear();
  PlatformHeadlessClick(50, 50, VK_LBUTTON);
  RecordingWindows::Pump();
  EXPECT_EQ(a, GetActiveWindow());
  ASSERT_EQ(3u, windows.log().size());
  EXPECT_EQ("b:WM_ACTIVATE", windows.Names()[0]);
  EXPECT_EQ("a:WM_ACTIVATE", windows.Names()[1]);
  EXPECT_EQ(static_cast<WPARAM>(WA_CLICKACTIVE),
            LOWORD(windows.log()[1].wparam));
  EXPECT_EQ("a:WM_LBUTTONDOWN", windows.Names()[2]);
}

TEST_F(MouseTest, DoubleClicksOnlyForClassesThatAskAndLeaveOnceArmed) {
  RecordingWindows plain;
  HWND p = plain.Create("plain", WS_POPUP, 0, {0, 0, 100, 100});
  ShowWindow(p, SW_SHOW);
  plain.Watch({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
  PlatformHeadlessClick(10, 10, VK_LBUTTON);
  PlatformHeadlessClick(11, 10, VK_LBUTTON);
  RecordingWindows::Pump();
  EXPECT_EQ((std::vector<std::string>{"plain:WM_LBUTTONDOWN",
                                      "plain:WM_LBUTTONDOWN"}),
            plain.Names());
  DestroyWindow(p);

  RecordingWindows dbl(CS_DBLCLKS);
  HWND d = dbl.Create("dbl", WS_POPUP, 0, {0, 0, 100, 100});
  ShowWindow(d, SW_SHOW);
  dbl.Watch({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_MOUSELEAVE});
  PlatformHeadlessClick(10, 10, VK_LBUTTON);
  PlatformHeadlessClick(11, 10, VK_LBUTTON);
  PlatformHeadlessClick(11, 10, VK_LBUTTON);  // A third press starts again.
  PlatformHeadlessClick(60, 60, VK_LBUTTON);
  PlatformAdvanceClock(GetDoubleClickTime() + 1);
  PlatformHeadlessClick(60, 60, VK_LBUTTON);  // Too late.
  RecordingWindows::Pump();
  EXPECT_EQ(
      (std::vector<std::string>{"dbl:WM_LBUTTONDOWN", "dbl:WM_LBUTTONDBLCLK",
                                "dbl:WM_LBUTTONDOWN", "dbl:WM_LBUTTONDOWN",
                                "dbl:WM_LBUTTONDOWN"}),
      dbl.Names());

  // One WM_MOUSELEAVE per TrackMouseEvent.
  dbl.Clear();
  TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, d, 0};
  ASSERT_TRUE(TrackMouseEvent(&tme));
  PlatformHeadlessMouseMove(500, 500);
  PlatformHeadlessMouseMove(50, 50);
  PlatformHeadlessMouseMove(500, 500);
  RecordingWindows::Pump();
  EXPECT_EQ((std::vector<std::string>{"dbl:WM_MOUSELEAVE"}), dbl.Names());
  // Asked while the pointer is away: at once.
  ASSERT_TRUE(TrackMouseEvent(&tme));
  RecordingWindows::Pump();
  EXPECT_EQ(2u, dbl.Names().size());
}

TEST_F(MouseTest, CaptureWheelAndNonClientMessages) {
  RecordingWindows windows;
  HWND a = windows.Create("a", WS_POPUP | WS_CAPTION, 0, {0, 0, 200, 200});
  HWND b = windows.Create("b", WS_POPUP, 0, {300, 0, 400, 100});
  ShowWindow(b, SW_SHOWNOACTIVATE);
  ShowWindow(a, SW_SHOW);
  windows.Watch({WM_MOUSEMOVE, WM_NCMOUSEMOVE, WM_MOUSEWHEEL, WM_NCHITTEST});
  // The caption is non-client: screen coordinates and the hit code.
  PlatformHeadlessMouseMove(50, 10);
  SetCapture(a);
  // Captured: everything goes to a, as client messages, unasked.
  PlatformHeadlessMouseMove(350, 50);
  PlatformHeadlessMouseWheel(-WHEEL_DELTA, FALSE);
  RecordingWindows::Pump();
  EXPECT_EQ((std::vector<std::string>{"a:WM_NCHITTEST", "a:WM_NCMOUSEMOVE",
                                      "a:WM_MOUSEMOVE", "a:WM_MOUSEWHEEL"}),
            windows.Names());
  EXPECT_EQ(static_cast<WPARAM>(HTCAPTION), windows.log()[1].wparam);
  EXPECT_EQ(50, GET_X_LPARAM(windows.log()[1].lparam));
  POINT client = {350, 50};
  ScreenToClient(a, &client);
  EXPECT_EQ(client.x, GET_X_LPARAM(windows.log()[2].lparam));
  // The wheel: screen coordinates, the delta in the high word.
  EXPECT_EQ(350, GET_X_LPARAM(windows.log()[3].lparam));
  EXPECT_EQ(-WHEEL_DELTA, GET_WHEEL_DELTA_WPARAM(windows.log()[3].wparam));
  ReleaseCapture();
  POINT pt;
  GetCursorPos(&pt);
  EXPECT_EQ(350, pt.x);
  // ClipCursor keeps the pointer inside.
  RECT clip = {0, 0, 100, 100};
  ClipCursor(&clip);
  PlatformHeadlessMouseMove(500, 500);
  GetCursorPos(&pt);
  EXPECT_EQ(99, pt.x);
  ClipCursor(nullptr);
}

TEST_F(MouseTest, APressOnADisabledOwnerBringsItsModalPopup) {
  RecordingWindows windows;
  HWND owner = windows.Create("owner", WS_POPUP, 0, {0, 0, 200, 200});
  HWND modal = windows.Create("modal", WS_POPUP, 0, {50, 50, 100, 100}, owner);
  ShowWindow(owner, SW_SHOW);
  ShowWindow(modal, SW_SHOW);
  EnableWindow(owner, FALSE);
  SetActiveWindow(nullptr);
  windows.Watch({WM_LBUTTONDOWN, WM_SETCURSOR});
  PlatformHeadlessClick(10, 10, VK_LBUTTON);
  RecordingWindows::Pump();
  // The owner gets no press, only the cursor question with HTERROR.
  ASSERT_FALSE(windows.log().empty());
  for (const Recorded& r : windows.log()) {
    EXPECT_EQ("owner", r.window);
    EXPECT_EQ(static_cast<UINT>(WM_SETCURSOR), r.message);
    EXPECT_EQ(HTERROR, static_cast<short>(LOWORD(r.lparam)));
  }
  EXPECT_EQ(modal, GetActiveWindow());
  EXPECT_EQ(modal, GetWindow(owner, GW_ENABLEDPOPUP));
}

TEST_F(MouseTest, DragDetectAndTheCaptionMoveLoop) {
  RecordingWindows windows;
  HWND hwnd =
      windows.Create("a", WS_POPUP | WS_CAPTION, 0, {100, 100, 300, 300});
  ShowWindow(hwnd, SW_SHOW);
  RecordingWindows::Pump();
  // Within the drag rectangle, then out of it: a drag.
  PlatformHeadlessMouseMove(150, 150);
  PlatformHeadlessMouseButton(VK_LBUTTON, TRUE);
  PlatformHeadlessMouseMove(152, 151);
  PlatformHeadlessMouseMove(160, 150);
  EXPECT_TRUE(DragDetect(hwnd, POINT{150, 150}));
  EXPECT_EQ(nullptr, GetCapture());
  // Released inside it: a click.
  PlatformHeadlessMouseButton(VK_LBUTTON, FALSE);
  RecordingWindows::Pump();
  PlatformHeadlessMouseButton(VK_LBUTTON, TRUE);
  PlatformHeadlessMouseMove(161, 151);
  PlatformHeadlessMouseButton(VK_LBUTTON, FALSE);
  EXPECT_FALSE(DragDetect(hwnd, POINT{160, 150}));
  RecordingWindows::Pump();

  // Dragging the caption moves the window by as much as the pointer.
  windows.Watch({WM_ENTERSIZEMOVE, WM_MOVING, WM_MOVE, WM_EXITSIZEMOVE});
  windows.OnMessage(WM_ENTERSIZEMOVE, [](HWND, WPARAM, LPARAM) {
    PlatformHeadlessMouseMove(170, 125);
    PlatformHeadlessMouseButton(VK_LBUTTON, FALSE);
  });
  PlatformHeadlessMouseMove(150, 110);  // On the caption.
  PlatformHeadlessMouseButton(VK_LBUTTON, TRUE);
  RecordingWindows::Pump();
  EXPECT_EQ((std::vector<std::string>{"a:WM_ENTERSIZEMOVE", "a:WM_MOVING",
                                      "a:WM_MOVE", "a:WM_EXITSIZEMOVE"}),
            windows.Names());
  RECT rect;
  GetWindowRect(hwnd, &rect);
  EXPECT_EQ(120, rect.left);
  EXPECT_EQ(115, rect.top);
  EXPECT_EQ(320, rect.right);
}

// A backend's thread queues a person's clicks faster than the window's
// thread takes them. Each event finds its window once the messages before
// it were handled: the release outside the window that took the capture
// on the press still goes to it, and the press after the release that
// ended the capture goes to the window under the pointer.
TEST_F(MouseTest, QueuedInputIsRoutedAfterTheMessagesBeforeItWereTaken) {
  RecordingWindows windows;
  HWND handle = windows.Create("handle", WS_POPUP, 0, {0, 0, 100, 100});
  HWND button = windows.Create("button", WS_POPUP, 0, {150, 0, 250, 100});
  ShowWindow(button, SW_SHOWNOACTIVATE);
  ShowWindow(handle, SW_SHOW);
  windows.OnMessage(WM_LBUTTONDOWN, [handle](HWND hwnd, WPARAM, LPARAM) {
    if (hwnd == handle)
      SetCapture(hwnd);
  });
  windows.OnMessage(WM_LBUTTONUP, [](HWND, WPARAM, LPARAM) {
    if (GetCapture())
      ReleaseCapture();
  });
  RecordingWindows::Pump();
  windows.Watch({WM_LBUTTONDOWN, WM_LBUTTONUP});
  const struct {
    int x, y;
    int down;  // -1: a move only
  } events[] = {{50, 50, -1},  {50, 50, 1},  {120, 60, -1}, {120, 60, 0},
                {200, 50, -1}, {200, 50, 1}, {200, 50, 0}};
  for (const auto& event : events) {
    const int x = event.x, y = event.y, down = event.down;
    ASSERT_TRUE(QueueInputFor(
        handle,
        [x, y, down] {
          PlatformHeadlessMouseMove(x, y);
          if (down >= 0)
            PlatformHeadlessMouseButton(VK_LBUTTON, down != 0);
        },
        down >= 0 ? QS_MOUSEBUTTON : QS_MOUSEMOVE));
  }
  RecordingWindows::Pump();
  EXPECT_EQ((std::vector<std::string>{
                "handle:WM_LBUTTONDOWN", "handle:WM_LBUTTONUP",
                "button:WM_LBUTTONDOWN", "button:WM_LBUTTONUP"}),
            windows.Names());
  EXPECT_EQ(nullptr, GetCapture());
}

// The buttons GetKeyState reads, as "L", "R", "X1" and so on.
std::string HeldButtonsByKeyState() {
  const struct {
    int vk;
    const char* name;
  } buttons[] = {{VK_LBUTTON, "L"},
                 {VK_RBUTTON, "R"},
                 {VK_MBUTTON, "M"},
                 {VK_XBUTTON1, "X1"},
                 {VK_XBUTTON2, "X2"}};
  std::string held;
  for (const auto& button : buttons) {
    if (GetKeyState(button.vk) & 0x8000)
      held += button.name;
  }
  return held;
}

// A person's quick presses and moves, all routed before the window's thread
// takes the first: each message taken reads the buttons it was made with,
// not the buttons as they are by then. A move taken with the left button
// down is a drag's move even though the release is already queued.
TEST_F(MouseTest, KeyStateTellsTheButtonsOfTheMessageTaken) {
  RecordingWindows windows;
  HWND hwnd = windows.Create("a", WS_POPUP, 0, {0, 0, 200, 200});
  ShowWindow(hwnd, SW_SHOW);
  PlatformHeadlessMouseMove(10, 10);
  RecordingWindows::Pump();
  std::vector<std::string> seen;
  BOOL dragged = FALSE;
  for (UINT message :
       {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN,
        WM_RBUTTONUP, WM_XBUTTONDOWN, WM_XBUTTONUP}) {
    windows.OnMessage(
        message, [&seen, &dragged, hwnd, message](HWND, WPARAM wparam, LPARAM) {
          seen.push_back(MessageName(message) + ":" + HeldButtonsByKeyState());
          if (message == WM_MOUSEMOVE && (wparam & MK_LBUTTON) && !dragged)
            dragged = DragDetect(hwnd, POINT{10, 10});
        });
  }
  PlatformHeadlessMouseButton(VK_LBUTTON, TRUE);
  PlatformHeadlessMouseMove(40, 10);
  PlatformHeadlessMouseButton(VK_RBUTTON, TRUE);
  PlatformHeadlessMouseButton(VK_LBUTTON, FALSE);
  PlatformHeadlessMouseMove(50, 10);
  PlatformHeadlessMouseButton(VK_RBUTTON, FALSE);
  PlatformHeadlessMouseButton(VK_XBUTTON2, TRUE);
  PlatformHeadlessMouseButton(VK_XBUTTON2, FALSE);
  RecordingWindows::Pump();
  EXPECT_EQ((std::vector<std::string>{
                "WM_LBUTTONDOWN:L", "WM_MOUSEMOVE:L", "WM_RBUTTONDOWN:LR",
                "WM_LBUTTONUP:R", "WM_MOUSEMOVE:R",
                "WM_RBUTTONUP:", "WM_XBUTTONDOWN:X2", "WM_XBUTTONUP:"}),
            seen);
  EXPECT_TRUE(dragged);
  EXPECT_EQ("", HeldButtonsByKeyState());
}

// A click on an edit and the keys typed right after it, read by the
// backend in one burst before the window's thread looked: the press moves
// the focus, and every key reaches the clicked edit, after the click,
// however the thread looks for its messages.
TEST_F(MouseTest, KeysRightAfterAClickReachTheClickedEditInOrder) {
  const struct {
    const char* name;
    // Looks at the mouse's messages without taking them before each take,
    // as the UI pump's wait does.
    bool peeks_mouse_first;
  } looks[] = {{"takes each message", false},
               {"peeks at the mouse first", true}};
  for (const auto& look : looks) {
    SCOPED_TRACE(look.name);
    RecordingWindows windows;
    HWND form = windows.Create("form", WS_POPUP, 0, {0, 0, 300, 100});
    HWND list = windows.Create("list", WS_CHILD | WS_VISIBLE, 0,
                               {0, 0, 100, 100}, form);
    HWND edit = windows.Create("edit", WS_CHILD | WS_VISIBLE, 0,
                               {150, 0, 250, 100}, form);
    ShowWindow(form, SW_SHOW);
    SetFocus(list);
    windows.OnMessage(WM_LBUTTONDOWN, [edit](HWND hwnd, WPARAM, LPARAM) {
      if (hwnd == edit)
        SetFocus(edit);
    });
    RecordingWindows::Pump();
    windows.Watch({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_KEYDOWN, WM_CHAR});
    std::vector<std::function<void()>> burst = {
        [] {
          PlatformHeadlessMouseMove(200, 50);
          PlatformHeadlessMouseButton(VK_LBUTTON, TRUE);
        },
        [] { PlatformHeadlessMouseButton(VK_LBUTTON, FALSE); }};
    for (UINT vk : {UINT{'A'}, UINT{'B'}}) {
      burst.push_back([vk] { PlatformHeadlessKey(vk, TRUE); });
      burst.push_back([vk] { PlatformHeadlessKey(vk, FALSE); });
    }
    for (size_t i = 0; i < burst.size(); ++i) {
      ASSERT_TRUE(
          QueueInputFor(form, burst[i], i < 2 ? QS_MOUSEBUTTON : QS_KEY));
    }
    MSG msg;
    for (;;) {
      if (look.peeks_mouse_first)
        PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE);
      if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        break;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    EXPECT_EQ((std::vector<std::string>{
                  "edit:WM_LBUTTONDOWN", "edit:WM_LBUTTONUP", "edit:WM_KEYDOWN",
                  "edit:WM_CHAR", "edit:WM_KEYDOWN", "edit:WM_CHAR"}),
              windows.Names());
    EXPECT_EQ(L"ab", Typed(windows));
    DestroyWindow(form);
  }
}

// A double click is told by when the person pressed, not by when the
// window's thread routed each press: a thread busy with the first click
// still sees the pair, and two presses far apart stay two however soon
// they are routed.
TEST_F(MouseTest, DoubleClicksAreToldByWhenThePersonPressed) {
  const struct {
    const char* name;
    DWORD gap_ms;               // between the two presses, as made
    DWORD first_press_busy_ms;  // the thread's clock while it handles it
    UINT second;
  } cases[] = {
      {"a quick pair on a busy thread", 120, GetDoubleClickTime() * 3,
       WM_LBUTTONDBLCLK},
      {"a slow pair routed at once", GetDoubleClickTime() + 100, 0,
       WM_LBUTTONDOWN},
      {"a quick pair routed at once", 120, 0, WM_LBUTTONDBLCLK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingWindows windows(CS_DBLCLKS);
    HWND row = windows.Create("row", WS_POPUP, 0, {0, 0, 100, 100});
    ShowWindow(row, SW_SHOW);
    RecordingWindows::Pump();
    DWORD first_message_time = 0;
    const DWORD busy = c.first_press_busy_ms;
    windows.OnMessage(
        WM_LBUTTONDOWN, [&first_message_time, busy](HWND, WPARAM, LPARAM) {
          if (first_message_time == 0) {
            first_message_time = static_cast<DWORD>(GetMessageTime());
            PlatformAdvanceClock(busy);
          }
        });
    windows.Watch({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
    // Made a while ago: the thread reads them late.
    const DWORD made = GetTickCount() - 2000;
    const DWORD times[] = {made, made + 40, made + c.gap_ms,
                           made + c.gap_ms + 40};
    for (int i = 0; i < 4; ++i) {
      const bool down = i % 2 == 0;
      ASSERT_TRUE(QueueInputFor(
          row,
          [down] {
            PlatformHeadlessMouseMove(30, 30);
            PlatformHeadlessMouseButton(VK_LBUTTON, down ? TRUE : FALSE);
          },
          QS_MOUSEBUTTON, times[i]));
    }
    RecordingWindows::Pump();
    ASSERT_EQ(2u, windows.log().size());
    EXPECT_EQ(static_cast<UINT>(WM_LBUTTONDOWN), windows.log()[0].message);
    EXPECT_EQ(c.second, windows.log()[1].message);
    // The messages carry the person's time too.
    EXPECT_EQ(made, first_message_time);
    DestroyWindow(row);
  }
}

}  // namespace
}  // namespace user
}  // namespace platform
