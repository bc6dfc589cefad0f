#include "ui_framework/widgets/testing/widget_test_util.h"

#include <algorithm>

#include "platform/headless.h"
#include "support/message_window.h"
#include "support/no_hang.h"
#include "support/pump_messages.h"
#include "ui_framework/core/skin/skin_test_util.h"
#include "ui_framework/core/windows/ui_shutdown.h"

namespace velk_ui {

void PumpMessages() {
  test_support::PumpPendingMessages();
}

uint32_t ScreenPixel(int x, int y) {
  RECT one = {x, y, x + 1, y + 1};
  DWORD pixel = 0;
  EXPECT_TRUE(PlatformHeadlessReadScreen(&one, &pixel));
  return pixel;
}

void AdvanceClock(DWORD milliseconds) {
  PlatformAdvanceClock(milliseconds);
  PumpMessages();
}

bool PumpUntil(const std::function<bool()>& done) {
  return test_support::PumpMessagesUntil(done);
}

WidgetTest::WidgetTest() {
  SkinManager::SetGlobal(&manager_);
}

WidgetTest::~WidgetTest() {
  // Input a test sent last (a key's release) is retrieved while its window
  // lives: the thread's key state would otherwise keep the key held into
  // the next test of this process.
  PumpMessages();
  if (window_ && window_->GetHwnd())
    DestroyWindow(window_->GetHwnd());
  window_.reset();
  PumpMessages();
  UiShutdown();
  SkinManager::SetGlobal(nullptr);
}

void WidgetTest::LoadSkin(const WidgetSkin& skin) {
  TestSkin files;
  files.definition =
      "<SkinRoot MainColor=\"0xFF101010\"><Common><Form/>" + skin.common +
      "</Common><Forms><Test Name=\"Test\" Position=\"" +
      std::to_string(kWindowLeft) + "," + std::to_string(kWindowTop) + "," +
      std::to_string(kWindowLeft + kWindowWidth) + "," +
      std::to_string(kWindowTop + kWindowHeight) + "\">" + skin.elements +
      "</Test>" + skin.forms + "</Forms></SkinRoot>";
  for (const auto& picture : skin.pictures)
    files.files[picture.first] = picture.second;
  const std::string folder = folder_.Path("skin");
  ASSERT_TRUE(files.WriteFolder(folder));
  manager_.Load(folder_.WidePath("skin"));
  manager_.ApplyRootAttributes();
}

Form* WidgetTest::ShowWindowWith(const std::vector<Control*>& controls) {
  window_ = std::make_unique<Form>();
  window_->set_element_name("Test");
  window_->DisableMaximize();
  for (Control* control : controls)
    window_->AddChild(control);
  EXPECT_TRUE(window_->Create(nullptr));
  window_->ShowWindow(true, false);
  PumpMessages();
  return window_.get();
}

POINT WidgetTest::ScreenPoint(Control* control, int x, int y) {
  POINT point = {x, y};
  control->ClientToScreen(&point);
  return point;
}

uint32_t WidgetTest::PixelOf(Control* control, int x, int y) {
  PumpMessages();
  POINT point = ScreenPoint(control, x, y);
  return ScreenPixel(point.x, point.y);
}

namespace {

// How often the stepper asks for its moment, and then watches its loop.
const UINT kStepperTickMs = 10;
const UINT kStepperWatchMs = 100;
// Beyond a wait's own bound before a loop under it counts as hung, and the
// pause in the timer that means the test left the loop: a loaded machine
// may stall the thread for a while.
const int kHangGraceMs = 5000;

}  // namespace

NestedLoopStepper::NestedLoopStepper()
    : hwnd_(test_support::MakeMessageWindow(&Proc)) {}

NestedLoopStepper::~NestedLoopStepper() {
  KillTimer(hwnd_, 1);
  DestroyWindow(hwnd_);
  current() = nullptr;
}

void NestedLoopStepper::When(std::function<bool()> ready,
                             std::function<void()> step) {
  ready_ = std::move(ready);
  step_ = std::move(step);
  current() = this;
  since_ = last_tick_ = Clock::now();
  SetTimer(hwnd_, 1, kStepperTickMs, nullptr);
}

void NestedLoopStepper::CheckHang() {
  const Clock::time_point now = Clock::now();
  const Clock::duration grace = std::chrono::milliseconds(kHangGraceMs);
  // A pause in the timer means the test did something else meanwhile.
  if (now - last_tick_ > grace)
    since_ = now;
  Clock::time_point end =
      since_ + std::chrono::milliseconds(test_support::kNoHangMs);
  // Under a wait, not before the wait gives up: only then can a loop that
  // one of its messages started be what keeps it.
  Clock::time_point deadline;
  if (test_support::CurrentWaitDeadline(&deadline))
    end = std::max(end, deadline + grace);
  const bool overdue = now > end;
  last_tick_ = now;
  if (!overdue)
    return;
  if (!hung_) {
    ADD_FAILURE() << "a nested loop ran on past the no-hang bound "
                  << (step_ ? "before its step's moment came"
                            : "after its step (input the step gave was lost?)")
                  << "; ended with WM_QUIT";
  }
  hung_ = true;
  since_ = now;
  // Each loop passes the quit on to the one it runs in once it ended.
  PostQuitMessage(0);
}

// static
NestedLoopStepper*& NestedLoopStepper::current() {
  static NestedLoopStepper* stepper = nullptr;
  return stepper;
}

// static
LRESULT CALLBACK NestedLoopStepper::Proc(HWND hwnd,
                                         UINT msg,
                                         WPARAM wp,
                                         LPARAM lp) {
  NestedLoopStepper* self = current();
  if (msg != WM_TIMER || !self)
    return DefWindowProcW(hwnd, msg, wp, lp);
  if (self->step_ && self->ready_()) {
    std::function<void()> step = std::move(self->step_);
    self->step_ = nullptr;
    PumpMessages();
    step();
    // The loop should end now; the timer stays, slower, to see that it did.
    self->since_ = self->last_tick_ = Clock::now();
    SetTimer(self->hwnd_, 1, kStepperWatchMs, nullptr);
    return 0;
  }
  self->CheckHang();
  return 0;
}

}  // namespace velk_ui
