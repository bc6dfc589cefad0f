// The message box as its callers use it: one button or two by its type,
// the answer of the button pressed, a long tip wrapped under "提示", and
// the pictures of both layouts kept.

#include <string>

#include "AppUI/Form/common_form_panel_base.h"
#include "AppUI/Form/form_test_util.h"
#include "AppUI/Form/message_box_window.h"
#include "gtest/gtest.h"
#include "platform/headless.h"
#include "ui_framework/core/windows/modal_loop.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/image/image.h"
#include "ui_framework/widgets/label/label.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

void ClickBoxControl(velk_ui::Control* control) {
  form_test::ClickOrClose(control);
}

// A control that is visible but laid out with no area does not count as seen.
bool Seen(velk_ui::Control* control) {
  return control->IsVisible() && control->GetWidth() > 0 &&
         control->GetHeight() > 0;
}

// The message box on screen: the innermost modal window.
MessageBoxWindow* ShownBox() {
  HWND hwnd = velk_ui::GetInnermostModalWindow();
  // A window that is not yet visible answers null, so a step waiting on this function does not run
  // before the box is shown.
  if (!hwnd || !IsWindowVisible(hwnd))
    return nullptr;
  // Another kind of modal window also gives null, through the cast.
  return dynamic_cast<MessageBoxWindow*>(
      velk_ui::WindowContainer::FromHwnd(hwnd));
}

TEST(MessageBoxWindowTest, EachTypeShowsItsButtonsAndAnswersThePressedOne) {
  form_test::FormWorld world;
  HWND owner = world.main_form()->GetHwnd();
  struct Case {
    int type;
    bool cancel_seen;
    // Names the panel's getter for the button to press, so that one loop can serve every case.
    velk_ui::Button* (CommonFormPanelBase::*press)() const;
    int answer;
    const char* picture;
  };
  const Case cases[] = {
      {MessageBoxWindow::kOk, false, &CommonFormPanelBase::ok_button, 1,
       "message_box_ok.png"},
      {MessageBoxWindow::kOkCancel, true, &CommonFormPanelBase::cancel_button,
       2, "message_box_okcancel.png"},
      {MessageBoxWindow::kOkCancel, true, &CommonFormPanelBase::close_button, 2,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    velk_ui::NestedLoopStepper stepper;
    // Starts as the opposite of the expected value, as owner_enabled does, so the checks after
    // Show fail if the step never ran.
    bool cancel_seen = !c.cancel_seen;
    bool owner_enabled = true;
    std::wstring title;
    // The step has to be registered before Show, which does not return until the box is closed; it
    // then runs inside the modal loop.
    stepper.When(
        [] { return ShownBox() != nullptr; },
        [&] {
          MessageBoxWindow* box = ShownBox();
          CommonFormPanelBase* panel = box->panel();
          cancel_seen = Seen(panel->cancel_button());
          owner_enabled = IsWindowEnabled(owner) != 0;
          title = panel->title()->GetText();
          EXPECT_TRUE(Seen(panel->ok_button()));
          EXPECT_TRUE(Seen(box->icon()));
          // The close button case has no picture, since its layout is the one already kept for the
          // Cancel case.
          if (c.picture) {
            EXPECT_FALSE(
                form_test::FormWorld::Keep(box->GetHwnd(), c.picture).empty());
          }
          // Pressed last, because the click may close the box and everything read from it must be
          // read before.
          ClickBoxControl((panel->*c.press)());
        });
    EXPECT_EQ(c.answer, MessageBoxWindow::Show(L"删除歌曲", c.type, owner,
                                               L"确定要删除选中的歌曲吗？"));
    EXPECT_EQ(c.cancel_seen, cancel_seen);
    // The owner is disabled while the box is up and has to be enabled again once Show returns.
    EXPECT_FALSE(owner_enabled);
    EXPECT_EQ(L"删除歌曲", title);
    EXPECT_TRUE(IsWindowEnabled(owner));
  }
}

TEST(MessageBoxWindowTest, ALongTipWrapsUnderItsCaption) {
  form_test::FormWorld world;
  const std::wstring message =
      L"下载目录不存在或无法写入，请在设置中选择另一个下载目录后再试一次。"
      L"The folder for downloads cannot be written to.";
  velk_ui::NestedLoopStepper stepper;
  // Zero can't pass the final check for more than one line, so that check also proves the step
  // ran.
  int lines = 0;
  std::wstring caption;
  stepper.When([] { return ShownBox() != nullptr; },
               [&] {
                 CommonFormPanelBase* panel = ShownBox()->panel();
                 velk_ui::Label* text = panel->GetMessageLabel();
                 lines = text->line_count();
                 caption = panel->title()->GetText();
                 EXPECT_EQ(MessageBoxWindow::kMessageTextSize,
                           text->text_size());
                 EXPECT_EQ(message, text->GetText());
                 EXPECT_FALSE(form_test::FormWorld::Keep(ShownBox()->GetHwnd(),
                                                         "message_box_tip.png")
                                  .empty());
                 ClickBoxControl(panel->ok_button());
               });
  // The step presses OK, hence 1. ShowTip takes no parent and finds the main form by itself.
  EXPECT_EQ(1, MessageBoxWindow::ShowTip(message));
  EXPECT_EQ(L"提示", caption);
  EXPECT_GT(lines, 1);
}

}  // namespace
