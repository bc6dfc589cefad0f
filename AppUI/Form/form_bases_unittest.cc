// The dialogs' close protocol: a panel's buttons close its window with 1 or
// 2 unless the dialog's handler decides, a title-bar dialog's buttons do
// the same through its virtual steps, and the system close answers 2.

#include <memory>
#include <string>
#include <vector>

#include "AppUI/Form/common_form_panel_base.h"
#include "AppUI/Form/form_base.h"
#include "AppUI/Form/form_test_util.h"
#include "gtest/gtest.h"
#include "platform/headless.h"
#include "ui_framework/core/windows/modal_loop.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/label/label.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

// What ends a handler's run: a code no button posts.
const int kHandlerCode = 7;

void ClickControl(velk_ui::Control* control) {
  form_test::ClickOrClose(control);
}

// How window lists and task bars name |hwnd|.
std::wstring WindowText(HWND hwnd) {
  wchar_t text[64] = {};
  GetWindowTextW(hwnd, text, 64);
  return text;
}

// A dialog of the new-list form's skin layout (its panel, title line and
// buttons), built as any plain form that uses the panel.
class PanelDialog {
 public:
  PanelDialog() : panel_(new CommonFormPanelBase()) {
    form_.set_element_name("NewListForm");
    panel_->set_element_name("NewListFormPanel");
    form_.AddChild(panel_);
  }

  // Shows the dialog modally, clicks |button| inside the loop and answers
  // the loop's close code.
  int RunClicking(velk_ui::Button* (CommonFormPanelBase::*button)() const) {
    EXPECT_TRUE(form_.Create(nullptr));
    velk_ui::NestedLoopStepper stepper;
    stepper.When([this] { return IsWindowVisible(form_.GetHwnd()) != 0; },
                 [this, button] { ClickControl((panel_->*button)()); });
    return velk_ui::RunModal(&form_);
  }

  // A handler that logs its name and ends the loop itself.
  CommonFormPanelBase::ClickHandler Logging(const std::string& name) {
    return [this, name](velk_ui::Control*) {
      ran_.push_back(name);
      PostMessageW(form_.GetHwnd(), WM_CLOSE, kHandlerCode, 0);
    };
  }

  CommonFormPanelBase* panel() { return panel_; }
  velk_ui::Form* form() { return &form_; }
  const std::vector<std::string>& ran() const { return ran_; }

 private:
  velk_ui::Form form_;
  CommonFormPanelBase* panel_;
  std::vector<std::string> ran_;
};

TEST(CommonFormPanelBaseTest, AButtonRunsItsOwnHandlerOrClosesTheWindow) {
  typedef velk_ui::Button* (CommonFormPanelBase::*ButtonOf)() const;
  struct Case {
    const char* name;
    const char* handler;  // the one handler set, or null
    ButtonOf button;
    int code;
    const char* ran;  // the handler that ran, or null
  };
  const Case cases[] = {
      {"ok closes with 1", nullptr, &CommonFormPanelBase::ok_button, 1,
       nullptr},
      {"ok handler decides", "ok", &CommonFormPanelBase::ok_button,
       kHandlerCode, "ok"},
      {"cancel closes with 2", nullptr, &CommonFormPanelBase::cancel_button, 2,
       nullptr},
      {"close closes with 2", nullptr, &CommonFormPanelBase::close_button, 2,
       nullptr},
      {"close ignores the cancel handler", "cancel",
       &CommonFormPanelBase::close_button, 2, nullptr},
      {"cancel ignores the close handler", "close",
       &CommonFormPanelBase::cancel_button, 2, nullptr},
      {"cancel handler decides", "cancel", &CommonFormPanelBase::cancel_button,
       kHandlerCode, "cancel"},
      {"close handler decides", "close", &CommonFormPanelBase::close_button,
       kHandlerCode, "close"},
  };
  form_test::FormWorld world;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelDialog dialog;
    if (c.handler) {
      const std::string handler = c.handler;
      CommonFormPanelBase* panel = dialog.panel();
      (handler == "ok"      ? panel->ok_handler
       : handler == "close" ? panel->close_handler
                            : panel->cancel_handler) = dialog.Logging(handler);
    }
    EXPECT_EQ(c.code, dialog.RunClicking(c.button));
    EXPECT_EQ(
        c.ran ? std::vector<std::string>{c.ran} : std::vector<std::string>{},
        dialog.ran());
  }
}

// The panel's title names the dialog's window too, set before the window
// is made or after; the form itself draws no second caption.
TEST(CommonFormPanelBaseTest, TheTitleNamesTheDialogsWindow) {
  form_test::FormWorld world;
  PanelDialog dialog;
  dialog.panel()->SetTitle(L"新建歌单");
  ASSERT_TRUE(dialog.form()->Create(nullptr));
  EXPECT_EQ(L"新建歌单", WindowText(dialog.form()->GetHwnd()));
  dialog.panel()->SetTitle(L"重命名歌单");
  EXPECT_EQ(L"重命名歌单", WindowText(dialog.form()->GetHwnd()));
  EXPECT_EQ(L"重命名歌单", dialog.panel()->title()->GetText());
  EXPECT_EQ(L"", dialog.form()->text());
}

TEST(CommonFormPanelBaseTest, AMessageShowsInTheMessageLine) {
  CommonFormPanelBase panel;
  panel.SetMessage(L"请输入歌单名称！");
  EXPECT_EQ(L"请输入歌单名称！", panel.GetMessageLabel()->GetText());
  // Outside a window a button's click closes nothing and does no harm.
  panel.OnOkClicked(panel.ok_button());
  panel.OnCancelClicked(panel.cancel_button());
}

// A title-bar dialog of its own: names itself and its OK button, logs its
// steps.
class NamedDialog : public FormBase {
 public:
  NamedDialog() { set_element_name("FormBaseGallery"); }

  std::wstring GetTitleText() override { return title_text; }
  std::wstring GetOkText() override { return L"提交"; }
  void BuildContent() override {
    steps.push_back("content after " + std::to_string(children().size()));
  }
  void OnOK() override {
    steps.push_back("ok");
    FormBase::OnOK();
  }

  std::wstring title_text = L"意见反馈";
  std::vector<std::string> steps;
};

TEST(FormBaseTest, TheTitleBarIsBuiltWithTheWindowAndItsButtonsClose) {
  form_test::FormWorld world;
  NamedDialog dialog;
  EXPECT_FALSE(dialog.title());
  EXPECT_FALSE(dialog.ok_button());
  ASSERT_TRUE(dialog.Create(nullptr));
  // Five title-bar controls first, then the body.
  EXPECT_EQ(std::vector<std::string>{"content after 5"}, dialog.steps);
  EXPECT_EQ(L"意见反馈", dialog.title()->GetText());
  EXPECT_EQ(L"提交", dialog.ok_button()->text());
  EXPECT_EQ(L"取消", dialog.cancel_button()->text());
  EXPECT_EQ(L"", dialog.close_button()->text());

  velk_ui::NestedLoopStepper stepper;
  stepper.When([&] { return IsWindowVisible(dialog.GetHwnd()) != 0; },
               [&] {
                 EXPECT_FALSE(form_test::FormWorld::Keep(dialog.GetHwnd(),
                                                         "form_base.png")
                                  .empty());
                 ClickControl(dialog.ok_button());
               });
  EXPECT_EQ(1, velk_ui::RunModal(&dialog));
  EXPECT_EQ("ok", dialog.steps.back());

  for (auto button : {&FormBase::cancel_button, &FormBase::close_button}) {
    stepper.When([&] { return IsWindowVisible(dialog.GetHwnd()) != 0; },
                 [&] { ClickControl((dialog.*button)()); });
    EXPECT_EQ(2, velk_ui::RunModal(&dialog));
  }
  // The system's close (Alt+F4) answers 2 as well.
  stepper.When(
      [&] { return IsWindowVisible(dialog.GetHwnd()) != 0; },
      [&] { PostMessageW(dialog.GetHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0); });
  EXPECT_EQ(2, velk_ui::RunModal(&dialog));
}

// The title bar's title names the window, and follows a new title.
TEST(FormBaseTest, TheTitleNamesTheWindow) {
  form_test::FormWorld world;
  NamedDialog dialog;
  ASSERT_TRUE(dialog.Create(nullptr));
  EXPECT_EQ(L"意见反馈", WindowText(dialog.GetHwnd()));
  dialog.title_text = L"搜索歌词";
  dialog.UpdateTitleBarTexts();
  EXPECT_EQ(L"搜索歌词", WindowText(dialog.GetHwnd()));
  EXPECT_EQ(L"", dialog.text());
}

TEST(FormBaseTest, DefaultTextsNameTheButtonsAndLeaveTheTitleAlone) {
  form_test::FormWorld world;
  FormBase dialog;
  dialog.set_element_name("FormBaseGallery");
  ASSERT_TRUE(dialog.Create(nullptr));
  EXPECT_EQ(L"", dialog.title()->GetText());
  EXPECT_EQ(L"确定", dialog.ok_button()->text());
  EXPECT_EQ(L"取消", dialog.cancel_button()->text());
  EXPECT_EQ(L"", dialog.close_button()->text());
  // A second window does not build a second title bar.
  const size_t children = dialog.children().size();
  DestroyWindow(dialog.GetHwnd());
  ASSERT_TRUE(dialog.Create(nullptr));
  EXPECT_EQ(children, dialog.children().size());
}

}  // namespace
