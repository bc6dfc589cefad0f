// Toasts on the driven clock: one window over the main window's lower
// part, hidden at the tick that ends its time, replaced by the next toast,
// dropped while the main window is hidden, asked for from any thread.

#include <memory>
#include <string>
#include <thread>

#include "AppUI/Form/form_test_util.h"
#include "AppUI/Form/toast_box.h"
#include "AppUI/Form/toast_manager.h"
#include "base/at_exit.h"
#include "base/message_loop.h"
#include "common/main_message_loop.h"
#include "gtest/gtest.h"
#include "platform/headless.h"
#include "ui_framework/core/windows/form.h"
#include "ui_framework/widgets/label/label.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

class ToastTest : public testing::Test {
 protected:
  ToastTest() { qirvo::SetMainMessageLoop(&loop_); }
  ~ToastTest() override {
    if (ToastManager* manager = ToastManager::GetInstance())
      manager->CloseToast();
    exit_manager_.reset();
    qirvo::SetMainMessageLoop(nullptr);
  }

  // Moves the clock on and runs what came due.
  void Advance(DWORD ms) {
    PlatformAdvanceClock(ms);
    Run();
  }
  void Run() {
    velk_ui::PumpMessages();
    loop_.RunAllPending();
    velk_ui::PumpMessages();
  }
  ToastBox* Box() { return ToastManager::GetInstance()->toast_box(); }
  bool Showing() {
    ToastBox* box = Box();
    return box && IsWindowVisible(box->GetHwnd());
  }
  RECT BoxRect() {
    RECT rect = {};
    GetWindowRect(Box()->GetHwnd(), &rect);
    return rect;
  }

  MessageLoopForUI loop_;
  std::unique_ptr<base::AtExitManager> exit_manager_ =
      std::make_unique<base::AtExitManager>();
  form_test::FormWorld world_;
};

TEST_F(ToastTest, AToastFloatsOverTheMainWindowUntilItsTimeIsUp) {
  ToastManager* manager = ToastManager::GetInstance();
  EXPECT_FALSE(manager->ticking());  // No toast, no timer waking the program.
  ToastManager::Toast(L"正在清除缓存...", 1500);
  ASSERT_TRUE(Showing());
  EXPECT_TRUE(manager->ticking());
  EXPECT_EQ(L"正在清除缓存...", Box()->label()->GetText());
  const RECT rect = BoxRect();
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  const RECT main = form_test::kMainRect;
  EXPECT_EQ(Box()->label()->text_width() + ToastBox::kExtraWidth, width);
  EXPECT_EQ(Box()->label()->GetTextHeight() + ToastBox::kExtraHeight, height);
  EXPECT_EQ(main.left + (main.right - main.left - width) / 2, rect.left);
  EXPECT_EQ(main.bottom - ToastBox::kBottomGap, rect.bottom);
  EXPECT_FALSE(
      form_test::FormWorld::Keep(Box()->GetHwnd(), "toast.png").empty());

  // Counted in whole ticks of the one-second timer: 1500 ms ends at the
  // second tick.
  Advance(ToastManager::kTickMs);
  EXPECT_TRUE(Showing());
  Advance(ToastManager::kTickMs);
  EXPECT_FALSE(Showing());
  EXPECT_FALSE(manager->ticking());
  // Time passing while hidden brings nothing back.
  for (int tick = 0; tick < 10; ++tick)
    Advance(ToastManager::kTickMs);
  EXPECT_FALSE(Showing());
}

TEST_F(ToastTest, ALaterToastReplacesTheFirstAndRestartsItsTime) {
  ToastManager::Toast(L"正在清除缓存...", 1500);
  ToastBox* first = Box();
  Advance(ToastManager::kTickMs);
  const std::wstring longer =
      L"缓存清除完成，共释放了 1.2 GB 的空间，下次播放时会重新缓存";
  ToastManager::Toast(longer, 1500);
  EXPECT_EQ(first, Box());
  EXPECT_EQ(longer, Box()->label()->GetText());
  // Wider, one line, still centred.
  const RECT rect = BoxRect();
  const RECT main = form_test::kMainRect;
  EXPECT_EQ(Box()->label()->text_width() + ToastBox::kExtraWidth,
            rect.right - rect.left);
  EXPECT_EQ(1, Box()->label()->line_count());
  EXPECT_EQ(main.left + main.right, rect.left + rect.right);
  Advance(ToastManager::kTickMs);
  EXPECT_TRUE(Showing());
  Advance(ToastManager::kTickMs);
  EXPECT_FALSE(Showing());
}

TEST_F(ToastTest, AToastFollowsTheMainWindowAndIsDroppedWhileItIsHidden) {
  ToastManager::Toast(L"已添加到播放列表", 3000);
  ASSERT_TRUE(Showing());
  const RECT before = BoxRect();
  velk_ui::Form* main = world_.main_form();
  RECT moved = form_test::kMainRect;
  OffsetRect(&moved, 40, 30);
  main->SetBounds(&moved);
  Box()->UpdateLayout();
  RECT after = BoxRect();
  EXPECT_EQ(before.left + 40, after.left);
  EXPECT_EQ(before.top + 30, after.top);

  // Closed to the tray: nothing shows, then or later.
  main->SetVisible(false);
  ASSERT_FALSE(IsWindowVisible(main->GetHwnd()));
  for (int tick = 0; tick < 3; ++tick)
    Advance(ToastManager::kTickMs);
  EXPECT_FALSE(Showing());
  ToastManager::Toast(L"下载完成", 1500);
  EXPECT_FALSE(Showing());
  main->SetVisible(true);
  Run();
  EXPECT_FALSE(Showing());
}

TEST_F(ToastTest, AToastAskedForOnAnotherThreadShowsOnTheUiThread) {
  std::thread worker([] { ToastManager::Toast(L"歌词下载完成", 1500); });
  worker.join();
  EXPECT_FALSE(Box());
  Run();
  ASSERT_TRUE(Showing());
  EXPECT_EQ(L"歌词下载完成", Box()->label()->GetText());
  // The main window's close takes the toast window with it.
  HWND toast = Box()->GetHwnd();
  ToastManager::GetInstance()->CloseToast();
  EXPECT_FALSE(Box());
  EXPECT_FALSE(IsWindow(toast) && IsWindowVisible(toast));
}

}  // namespace
