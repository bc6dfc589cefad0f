#include "ui_framework/widgets/testing/widget_test_util.h"

#include "platform/headless.h"
#include "support/message_window.h"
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
  SetTimer(hwnd_, 1, 10, nullptr);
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
  if (msg == WM_TIMER && self && self->step_ && self->ready_()) {
    KillTimer(hwnd, 1);
    std::function<void()> step = std::move(self->step_);
    self->step_ = nullptr;
    PumpMessages();
    step();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace velk_ui
