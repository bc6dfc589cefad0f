// Tests that run once on each window backend: in this process on the
// headless screen, and in a child process of the same test binary on a
// virtual X display of its own (Xvfb). A person's mouse and keys, and
// another program taking the focus, reach the windows the way the backend
// delivers them.

#ifndef TESTS_SUPPORT_DISPLAY_BACKEND_H_
#define TESTS_SUPPORT_DISPLAY_BACKEND_H_

#include <stdint.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/user.h"

namespace test_support {

enum class DisplayBackend { kHeadless, kX11 };

// For gtest's messages.
void PrintTo(DisplayBackend backend, std::ostream* out);

// "headless", "x11": parameter names for INSTANTIATE_TEST_SUITE_P.
std::string DisplayBackendName(
    const testing::TestParamInfo<DisplayBackend>& info);

// A monitor and its work area, in screen coordinates.
struct TestMonitor {
  RECT monitor;
  RECT work;
};

// Runs |body| on |backend| with |monitors| (the first is the primary; empty:
// the backend's own). On X11 the work areas must be what one rectangle, the
// desktop's work area, leaves of each monitor. Headless: here. X11: in a child
// process that runs only the current test, on a display made for it; its result
// becomes this test's. Skips when Xvfb is missing.
void RunOnDisplayBackend(DisplayBackend backend,
                         const std::vector<TestMonitor>& monitors,
                         const std::function<void()>& body);

// The screen's pixel (0xRRGGBB) at a point, read until it is |expected| or
// kNoHangMs pass, this thread's messages pumped meanwhile (painting happens
// there); answers the last pixel read.
uint32_t AwaitScreenPixel(int x, int y, uint32_t expected);

// The screen's pixels (0xRRGGBB, row by row) of |area|, read until |done|
// accepts them or kNoHangMs pass, this thread's messages pumped meanwhile
// (PumpMessagesUntil); answers the last pixels read (empty when the screen
// cannot be read).
std::vector<uint32_t> AwaitScreenArea(
    const RECT& area,
    const std::function<bool(const std::vector<uint32_t>&)>& done);
// Until they are |expected|.
std::vector<uint32_t> AwaitScreenArea(const RECT& area,
                                      const std::vector<uint32_t>& expected);

// True in the child process that runs a test on a virtual X display.
bool OnVirtualDisplay();

// A person at the display the process shows its windows on. Each call
// returns once the display has the event; the window's thread gets its
// message later, through its queue.
class Person {
 public:
  Person();
  ~Person();
  Person(const Person&) = delete;
  Person& operator=(const Person&) = delete;

  void MoveTo(int x, int y);
  // Left button press and release at a screen point.
  void Click(int x, int y);
  // Right button press and release at a screen point.
  void RightClick(int x, int y);
  // The left button pressed or released where the pointer is (a drag).
  void Button(bool down);
  // One notch of the wheel away from the person, over a screen point.
  void Wheel(int x, int y);
  // VK_RETURN, VK_ESCAPE, VK_TAB, VK_SPACE, VK_BACK, VK_DELETE, VK_HOME,
  // VK_END, VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_SHIFT, VK_CONTROL, VK_MENU,
  // letters and digits.
  void Key(UINT vk, bool down);
  // Types letters, digits and spaces key by key (Shift for capitals).
  void Type(const std::wstring& text);
  // Another program's window takes the keyboard focus: the process's
  // windows are deactivated.
  void FocusAnotherProgram();
  // Another program holds Ctrl+Alt+|vk| as its global shortcut from now on
  // (X11: grabbed from the desktop by the person's own connection;
  // headless: a hot key of this thread stands for it). False when it could
  // not be taken.
  bool HoldShortcut(UINT vk);

 private:
  struct X11;
  X11* x11_ = nullptr;
  bool holds_headless_shortcut_ = false;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_DISPLAY_BACKEND_H_
