// Typed key and mouse events built from window messages.

#include "platform/headless.h"
#include "platform/window_manager.h"
#include "ui_framework/core/base/ui_messages.h"
#include "ui_framework/core/input/event_flags.h"
#include "ui_framework/core/input/key_event.h"
#include "ui_framework/core/input/mouse_event.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace velk_ui {
namespace {

// Fields that are not passed, such as the time and the cursor point, stay zero, and the default
// null window leaves the message tied to no window.
MSG Message(UINT id, WPARAM wparam, LPARAM lparam, HWND hwnd = nullptr) {
  MSG message = {};
  message.hwnd = hwnd;
  message.message = id;
  message.wParam = wparam;
  message.lParam = lparam;
  return message;
}

using EventsTest = WidgetTest;

// The messages carry no Shift of their own, so the expected Shift flag can only come from the
// keyboard state set up first.
TEST_F(EventsTest, KeysCarryTheirTypeFlagsAndCode) {
  LoadSkin(WidgetSkin());
  ShowWindowWith({});
  // The keyboard state is the thread's once it has taken the key.
  PlatformHeadlessKey(VK_SHIFT, TRUE);
  PumpMessages();
  KeyEvent down(Message(WM_KEYDOWN, 'A', 0));
  EXPECT_EQ(kEventKeyPressed, down.type());
  EXPECT_EQ(kEventFlagShift, down.flags());
  EXPECT_EQ(0x41, down.key_code());
  // WM_CHAR holds a character in wParam, not a virtual key. The event still counts as a press, but
  // its key code stays 0 and the value is read through character().
  KeyEvent character(Message(WM_CHAR, 'A', 0));
  EXPECT_EQ(kEventKeyPressed, character.type());
  EXPECT_EQ(0, character.key_code());
  EXPECT_EQ('A', character.character());
  // Shift has to be up again before the last event, which expects the extended flag and nothing
  // else.
  PlatformHeadlessKey(VK_SHIFT, FALSE);
  PumpMessages();
  // 0x01000000 is bit 24 of lParam, the extended-key flag, which the arrow block's Right key sets.
  KeyEvent extended(Message(WM_KEYUP, VK_RIGHT, 0x01000000));
  EXPECT_EQ(kEventKeyReleased, extended.type());
  EXPECT_EQ(kEventFlagExtended, extended.flags());
}

// The message id decides the type together with the held buttons: WM_MOUSEMOVE is a drag with
// MK_LBUTTON and a plain move without it.
TEST_F(EventsTest, MouseMessagesCarryTheirTypeAndButtons) {
  struct Case {
    const char* name;
    UINT message;
    WPARAM wparam;
    int type;
    // Compared as a whole, so an extra flag fails too. The right release passes only MK_CONTROL
    // yet expects the right-button flag, which therefore has to come from the message id.
    int flags;
  } cases[] = {
      {"double click", WM_LBUTTONDBLCLK, MK_LBUTTON, kEventMousePressed,
       kEventFlagLeftButton | kEventFlagDoubleClick},
      {"drag", WM_MOUSEMOVE, MK_LBUTTON, kEventMouseDragged,
       kEventFlagLeftButton},
      {"move", WM_MOUSEMOVE, 0, kEventMouseMoved, 0},
      {"right release with Ctrl", WM_RBUTTONUP, MK_CONTROL, kEventMouseReleased,
       kEventFlagRightButton | kEventFlagControl},
      {"middle press", WM_MBUTTONDOWN, MK_MBUTTON, kEventMousePressed,
       kEventFlagMiddleButton},
      {"wheel", WM_MOUSEWHEEL, 0, kEventMouseWheel, 0},
      {"leave", UIM_MOUSELEAVE, 0, kEventMouseExited, 0},
      {"other", WM_PAINT, 0, kEventNone, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MouseEvent event(Message(c.message, c.wparam, MAKELPARAM(12, 34)));
    EXPECT_EQ(c.type, event.type());
    EXPECT_EQ(c.flags, event.flags());
  }
  // MAKELPARAM puts x in the low word and y in the high word, so 12 and 34 must come back
  // unswapped.
  MouseEvent client(Message(WM_MOUSEMOVE, 0, MAKELPARAM(12, 34)));
  EXPECT_EQ(12, client.x());
  EXPECT_EQ(34, client.y());
}

TEST_F(EventsTest, AControlsMouseEventSaysWhichButtonAndWhatIsHeld) {
  struct Case {
    const char* name;
    UINT message;
    WPARAM wparam;
    // The button the message itself is about: false for a drag, even though the left button is
    // held.
    bool left;
    bool right;
    // What is held according to wParam, whichever button the message reports: true for a right
    // release over a held left button.
    bool left_down;
    // Modifiers count as well as buttons: Shift with the left button already makes this false.
    bool only_left;
    bool shift;
    bool control;
  } cases[] = {
      {"left press", WM_LBUTTONDOWN, MK_LBUTTON, true, false, true, true, false,
       false},
      {"left press with Shift", WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, true,
       false, true, false, true, false},
      {"right release over a held left", WM_RBUTTONUP, MK_RBUTTON | MK_LBUTTON,
       false, true, true, false, false, false},
      {"drag with Ctrl", WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, false, false,
       true, false, false, true},
      {"middle release", WM_MBUTTONUP, MK_MBUTTON, false, false, false, false,
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MouseEvent event(c.message, c.wparam, MAKELPARAM(12, 34));
    EXPECT_EQ(c.left, event.IsLeftButton());
    EXPECT_EQ(c.right, event.IsRightButton());
    EXPECT_EQ(c.left_down, event.IsLeftButtonDown());
    EXPECT_EQ(c.only_left, event.IsOnlyLeftButtonDown());
    EXPECT_EQ(c.shift, event.IsShiftDown());
    EXPECT_EQ(c.control, event.IsControlDown());
  }
  // The point is the control's own: left of and above it stays negative,
  // and a wheel's is not taken for a screen point.
  MouseEvent outside(WM_MOUSEMOVE, MK_LBUTTON,
                     MAKELPARAM(static_cast<WORD>(-5), static_cast<WORD>(-7)));
  // As a WORD, -5 is 65531, so the coordinates have to be read back as signed 16-bit values.
  EXPECT_EQ(-5, outside.x());
  EXPECT_EQ(-7, outside.y());
  // A wheel message packs two values into wParam: the signed delta in the high word, here -120,
  // and the held keys in the low word.
  MouseEvent wheel(WM_MOUSEWHEEL,
                   MAKEWPARAM(MK_SHIFT, static_cast<WORD>(-WHEEL_DELTA)),
                   MAKELPARAM(3, 4));
  EXPECT_EQ(-WHEEL_DELTA, wheel.wheel_delta());
  EXPECT_TRUE(wheel.IsShiftDown());
  EXPECT_EQ(3, wheel.x());
  EXPECT_EQ(4, wheel.y());
}

TEST_F(EventsTest, NonClientPressesComeInClientCoordinates) {
  LoadSkin(WidgetSkin());
  // A real window is needed because a non-client message gives its point in screen coordinates,
  // which are converted through the window handle.
  Form* window = ShowWindowWith({});
  MouseEvent press(Message(WM_NCLBUTTONDOWN, HTCAPTION,
                           MAKELPARAM(kWindowLeft + 30, kWindowTop + 5),
                           window->GetHwnd()));
  EXPECT_EQ(kEventMousePressed, press.type());
  // wParam is a hit-test code here, not a button mask. HTCAPTION is 2, the same number as
  // MK_RBUTTON, so reading it as a mask would add a right button.
  EXPECT_EQ(kEventFlagLeftButton | kEventFlagNonClient, press.flags());
  EXPECT_EQ(30, press.x());
  EXPECT_EQ(5, press.y());
}

}  // namespace
}  // namespace velk_ui
