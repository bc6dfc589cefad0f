// The holder over forms of a test's own kind on the headless screen: made
// once, made again once the window went (the old one unwired first), a kind
// without a form answering null, closes reaching only the free-floating
// windows.

#include "AppUI/MainForm/secondary_form_holder.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/user.h"
#include "ui_framework/core/windows/form.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

// Records the system commands its window gets.
class HolderProbeForm : public velk_ui::Form {
 public:
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override {
    if (message == WM_SYSCOMMAND && wparam == SC_CLOSE) {
      ++closes;
      *result = 0;
      return true;
    }
    return velk_ui::Form::HandleMessage(message, wparam, lparam, result);
  }
  int closes = 0;
};

class SecondaryFormHolderTest : public velk_ui::WidgetTest {
 protected:
  SecondaryFormHolderTest() {
    LoadSkin(velk_ui::WidgetSkin());
    main_ = ShowWindowWith({});
  }

  SecondaryFormHolder::Kinds ProbeKinds() {
    SecondaryFormHolder::Kinds kinds;
    for (int which : {SecondaryFormHolder::kPlayinglist,
                      SecondaryFormHolder::kDesktopLyric}) {
      SecondaryFormHolder::Kind& kind = kinds[which];
      kind.owned_by_main_window = which == SecondaryFormHolder::kPlayinglist;
      kind.make = [] { return std::make_shared<HolderProbeForm>(); };
      kind.wire = [this](velk_ui::Form* form) { wired_.push_back(form); };
      kind.unwire = [this](velk_ui::Form* form) { unwired_.push_back(form); };
    }
    return kinds;
  }
  std::unique_ptr<SecondaryFormHolder> MakeHolder() {
    return std::make_unique<SecondaryFormHolder>(
        [this] { return main_->GetHwnd(); }, ProbeKinds());
  }

  velk_ui::Form* main_ = nullptr;
  std::vector<velk_ui::Form*> wired_;
  std::vector<velk_ui::Form*> unwired_;
};

TEST_F(SecondaryFormHolderTest, AFormIsMadeOnceAndAgainAfterItsWindowWent) {
  std::unique_ptr<SecondaryFormHolder> holder = MakeHolder();
  EXPECT_FALSE(holder->Held(SecondaryFormHolder::kDesktopLyric));

  std::shared_ptr<velk_ui::Form> first =
      holder->Get(SecondaryFormHolder::kDesktopLyric);
  ASSERT_TRUE(first);
  EXPECT_EQ(first, holder->Get(SecondaryFormHolder::kDesktopLyric));
  EXPECT_EQ(first, holder->Held(SecondaryFormHolder::kDesktopLyric));
  EXPECT_EQ(std::vector<velk_ui::Form*>{first.get()}, wired_);
  // The lyric window has no owner; the pop-up is the main window's.
  EXPECT_EQ(nullptr, GetWindow(first->GetHwnd(), GW_OWNER));
  std::shared_ptr<velk_ui::Form> popup =
      holder->Get(SecondaryFormHolder::kPlayinglist);
  ASSERT_TRUE(popup);
  EXPECT_EQ(main_->GetHwnd(), GetWindow(popup->GetHwnd(), GW_OWNER));

  // Its window destroyed: the old form leaves its sources, a new one comes.
  DestroyWindow(first->GetHwnd());
  velk_ui::PumpMessages();
  EXPECT_FALSE(holder->Held(SecondaryFormHolder::kDesktopLyric));
  std::shared_ptr<velk_ui::Form> second =
      holder->Get(SecondaryFormHolder::kDesktopLyric);
  ASSERT_TRUE(second);
  EXPECT_NE(first, second);
  EXPECT_EQ(std::vector<velk_ui::Form*>{first.get()}, unwired_);
  EXPECT_EQ(3u, wired_.size());

  // The holder's end unwires what it holds.
  unwired_.clear();
  holder.reset();
  EXPECT_EQ((std::vector<velk_ui::Form*>{second.get(), popup.get()}), unwired_);
}

TEST_F(SecondaryFormHolderTest, MissingFormsAreNullAndClosesSkipThePopup) {
  std::unique_ptr<SecondaryFormHolder> holder = MakeHolder();
  // The mini player has no form here.
  EXPECT_FALSE(holder->Get(SecondaryFormHolder::kMini));
  holder->CloseForms();  // Nothing made yet: nothing to close.

  auto lyric = std::static_pointer_cast<HolderProbeForm>(
      holder->Get(SecondaryFormHolder::kDesktopLyric));
  auto popup = std::static_pointer_cast<HolderProbeForm>(
      holder->Get(SecondaryFormHolder::kPlayinglist));
  holder->CloseForms();
  EXPECT_EQ(1, lyric->closes);
  EXPECT_EQ(0, popup->closes);

  // The program's kinds: nothing built yet is a null, not a crash.
  SecondaryFormHolder program([] { return HWND(nullptr); });
  for (auto which :
       {SecondaryFormHolder::kPlayinglist, SecondaryFormHolder::kDesktopLyric,
        SecondaryFormHolder::kMini}) {
    SCOPED_TRACE(which);
    if (!SecondaryFormHolder::ProgramKinds()[which].make) {
      EXPECT_FALSE(program.Get(which));
    }
  }
  program.CloseForms();
}

}  // namespace
