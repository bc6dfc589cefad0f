#include "ui_framework/core/base/ui_thread.h"

#include <thread>

#include "gtest/gtest.h"
#include "ui_framework/core/animation/timer_service.h"
#include "ui_framework/core/controls/container.h"

namespace velk_ui {
namespace {

#if !defined(NDEBUG)
// The controls and the framework's services are the UI thread's: a call
// from another thread ends the process at its check instead of racing the
// tree. Each case runs in a fresh process whose main thread binds first.
TEST(UiThreadDeathTest, FrameworkEntriesOffTheUiThreadFailTheirCheck) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Container container;
  Control* child = new Control;
  container.AddChild(child);  // the UI thread: nothing
  EXPECT_DEATH(std::thread([&] { child->SetVisible(false); }).join(),
               "wrong thread");
  EXPECT_DEATH(std::thread([&] { container.RemoveChild(child); }).join(),
               "wrong thread");
  EXPECT_DEATH(std::thread([] { TimerService::Instance(); }).join(),
               "wrong thread");
}
#endif

}  // namespace
}  // namespace velk_ui
