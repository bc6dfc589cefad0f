// What the widgets' tests share: a skin made on the spot (class nodes and
// the elements of one window), that window shown on the headless screen at
// (100, 100), its messages pumped, and the screen read back.

#ifndef UI_FRAMEWORK_WIDGETS_TESTING_WIDGET_TEST_UTIL_H_
#define UI_FRAMEWORK_WIDGETS_TESTING_WIDGET_TEST_UTIL_H_

#include <stdint.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/temp_folder.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/core/windows/form.h"

namespace velk_ui {

// The window's place on the screen and its size.
const int kWindowLeft = 100;
const int kWindowTop = 100;
const int kWindowWidth = 400;
const int kWindowHeight = 300;

struct WidgetSkin {
  // Class nodes inside "Common".
  std::string common;
  // Elements inside the window's element "Test".
  std::string elements;
  // Elements of other windows, beside "Test" in "Forms".
  std::string forms;
  // Picture files by name.
  std::map<std::string, std::vector<uint8_t>> pictures;
};

void PumpMessages();
// The composed screen's pixel, 0x00RRGGBB.
uint32_t ScreenPixel(int x, int y);
// Moves the clock of ticks, timers and multimedia timers on, then pumps.
void AdvanceClock(DWORD milliseconds);
// Pumps this thread's messages until |done| answers true (true) or
// test_support::kNoHangMs of real time pass (false); the driven clock plays
// no part.
bool PumpUntil(const std::function<bool()>& done);

// Runs a step inside a nested loop (a pop-up's, a modal dialog's) that the
// test cannot leave while it runs, once |ready| holds: the loop dispatches
// the stepper's timer messages. One step at a time; messages are pumped
// before it, so layered windows have drawn where the step clicks.
// A loop that never ends (its moment never comes, or the step's input was
// lost) fails the test within test_support::kNoHangMs and is ended with a
// WM_QUIT, instead of holding the test until its time-out.
class NestedLoopStepper {
 public:
  NestedLoopStepper();
  ~NestedLoopStepper();

  void When(std::function<bool()> ready, std::function<void()> step);
  bool done() const { return !step_; }

 private:
  typedef std::chrono::steady_clock Clock;

  static NestedLoopStepper*& current();
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  // Fails and ends the loop the timer came in when it has run too long.
  void CheckHang();

  HWND hwnd_;
  std::function<bool()> ready_;
  std::function<void()> step_;
  // Since when the timer has come without a pause, out of the test's waits.
  Clock::time_point since_;
  Clock::time_point last_tick_;
  bool hung_ = false;
};

class WidgetTest : public testing::Test {
 protected:
  WidgetTest();
  ~WidgetTest() override;

  void LoadSkin(const WidgetSkin& skin);
  // Creates and shows the window "Test" holding |controls| (the window
  // takes them), skinned from the loaded skin.
  Form* ShowWindowWith(const std::vector<Control*>& controls);
  // A screen point at (x, y) of |control|.
  POINT ScreenPoint(Control* control, int x, int y);
  uint32_t PixelOf(Control* control, int x, int y);

  test_support::TempFolder folder_;
  SkinManager manager_;
  std::unique_ptr<Form> window_;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_TESTING_WIDGET_TEST_UTIL_H_
