/*
 * Gives form tests real windows to work on. FormWorld installs a skin manager, then creates and
 * registers a main form; RunModal opens a dialog owned by that form and runs its steps inside the
 * modal loop, and Keep saves what the screen shows. SongLibraryFormTest adds a pump that
 * alternates library tasks with window messages.
 */
#include "AppUI/Form/form_test_util.h"

#include <vector>

#include "AppUI/Form/main_window_form.h"
#include "gtest/gtest.h"
#include "platform/headless.h"
#include "support/display_backend.h"
#include "support/no_hang.h"
#include "support/screenshot.h"
#include "ui_framework/core/windows/form.h"
#include "ui_framework/core/windows/modal_loop.h"
#include "ui_framework/core/windows/ui_shutdown.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace form_test {

void ClickOrClose(velk_ui::Control* control) {
  if (control->GetWidth() <= 0 || control->GetHeight() <= 0 ||
      !control->IsVisible()) {
    ADD_FAILURE() << "no place to click " << control->element_name();
    velk_ui::WindowContainer* window = control->GetWindowContainer();
    if (window)
      PostMessageW(window->GetHwnd(), WM_CLOSE, static_cast<WPARAM>(-1), 0);
    return;
  }
  // The middle in the control's own coordinates, moved to screen coordinates because the click is
  // given there: an 80 by 30 control is hit at its (40, 15).
  POINT point = {control->GetWidth() / 2, control->GetHeight() / 2};
  control->ClientToScreen(&point);
  PlatformHeadlessClick(point.x, point.y, VK_LBUTTON);
}

FormWorld::FormWorld() {
  velk_ui::SkinManager::SetGlobal(&manager_);
  manager_.Load(L"" QIRVO_SKIN_PACKAGE);
  manager_.ApplyRootAttributes();
  main_ = std::make_unique<velk_ui::Form>();
  main_->set_element_name("MainFormStandIn");
  EXPECT_TRUE(main_->Create(nullptr));
  RECT bounds = kMainRect;
  main_->SetBounds(&bounds);
  main_->ShowWindow(true, false);
  SetMainWindowForm(main_.get());
  velk_ui::PumpMessages();
}

FormWorld::~FormWorld() {
  // Unregistered before the form is destroyed, so the registered pointer never outlives it. The
  // global skin manager is cleared here too, since manager_ itself dies only after this body.
  SetMainWindowForm(nullptr);
  main_.reset();
  velk_ui::SkinManager::SetGlobal(nullptr);
  velk_ui::UiShutdown();
}

int FormWorld::RunModal(velk_ui::WindowContainer* form,
                        std::function<void()> steps) {
  EXPECT_TRUE(form->Create(main_->GetHwnd()));
  velk_ui::NestedLoopStepper stepper;
  // Queued before the loop starts, because RunModal returns only after the dialog has closed.
  stepper.When([form] { return IsWindowVisible(form->GetHwnd()) != 0; },
               std::move(steps));
  return velk_ui::RunModal(form);
}

// static
std::string FormWorld::Keep(HWND window, const std::string& name) {
  RECT area = {};
  if (!GetWindowRect(window, &area))
    return std::string();
  // Drawn once something other than the desktop shows at its middle.
  const int width = area.right - area.left;
  // Index of the middle pixel, rows stored one after another: a 1000 by 680 window gives 340 *
  // 1000 + 500 = 340500.
  const size_t middle =
      static_cast<size_t>((area.bottom - area.top) / 2 * width + width / 2);
  std::vector<uint32_t> pixels = test_support::AwaitScreenArea(
      area, [middle](const std::vector<uint32_t>& seen) {
        return middle < seen.size() &&
               seen[middle] != PLATFORM_HEADLESS_DESKTOP_COLOR;
      });
  return test_support::KeepScreenshot(area, pixels, name);
}

SongLibraryFormTest::SongLibraryFormTest(
    list_test::SongLibrary::ReaderFactory reader)
    : library_(std::move(reader)) {}

bool SongLibraryFormTest::Pump(const std::function<bool()>& done) {
  const ULONGLONG give_up = GetTickCount64() + test_support::kNoHangMs;
  while (!done()) {
    library_.main_loop().RunAllPending();
    velk_ui::PumpMessages();
    if (GetTickCount64() >= give_up)
      return false;
    // Sleeps until a message arrives, but at most 10 ms, so library tasks and the deadline are
    // looked at again even when no message comes.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

}  // namespace form_test
