// The upgrade and about page against the services' stand-in: a check
// disables its button until the answer, a newer version's answer is shown,
// a failed check only restores the button, closing the dialog during a
// check cancels it; the about section's links and the feedback dialog.

#include <memory>
#include <string>
#include <vector>

#include "AppUI/Form/ConfigForm/config_form.h"
#include "AppUI/Form/ConfigForm/config_form_test_util.h"
#include "AppUI/Form/ConfigForm/upgrade_config_panel.h"
#include "AppUI/Form/feedback_form.h"
#include "HttpClient/CURLWraper/connect_to.h"
#include "core/upgrade/upgrade_check_request.h"
#include "core/upgrade/upgrade_manager.h"
#include "gtest/gtest.h"
#include "platform/headless.h"
#include "service_standin/release_service.h"
#include "service_standin/service_standin.h"
#include "support/scoped_environment.h"
#include "ui_framework/core/windows/modal_loop.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/edit/edit_box.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

const char kNewer[] =
    "{\"code\":200,\"data\":{\"versioIntro\":\"\",\"versionType\":\"r\","
    "\"versionNumber\":999999,\"fileUrl\":\"http://d/q.deb\","
    "\"alertIntervalDay\":3}}";

class UpgradePageTest : public testing::Test {
 protected:
  UpgradePageTest() {
    services_.upgrade = &upgrade_;
    services_.show_upgrade_result =
        [this](std::shared_ptr<LastestVersionInfo> info) {
          shown_.push_back(info->versionNumber);
        };
    services_.open_url = [this](const std::wstring& url) {
      opened_.push_back(url);
    };
    services_.send_feedback = [this](const std::wstring& contact,
                                     const std::wstring& content) {
      // Contact and content are joined with a bar, so a comment without a contact is recorded as
      // "|more radio".
      sent_.push_back(contact + L"|" + content);
    };
  }

  static UpgradeConfigPanel* Page(ConfigForm* form) {
    return static_cast<UpgradeConfigPanel*>(
        form->page(ConfigForm::kUpgradePage));
  }

  service_standin::ServiceStandin standin_;
  bool started_ = standin_.Start();
  service_standin::ReleaseService release_{&standin_};
  test_support::ScopedEnvironment route_{Qirvo_Net::kConnectToVariable,
                                         standin_.ConnectTo()};
  config_test::ConfigWorld world_;
  UpgradeManager upgrade_;
  ConfigServices services_;
  std::vector<int> shown_;
  std::vector<std::wstring> opened_;
  std::vector<std::wstring> sent_;
};

TEST_F(UpgradePageTest, ACheckAsksTheServiceAndShowsANewerVersion) {
  ASSERT_TRUE(started_);
  ConfigForm form(ConfigForm::kUpgradePage, services_);
  UpgradeConfigPanel* page = Page(&form);
  EXPECT_EQ(0u, UpgradeConfigPanel::VersionText().find(L"当前客户端版本为 "));
  // Both answers run through the same open page, so the second case also proves that the first one
  // left the button usable.
  const struct {
    const char* answer;
    std::vector<int> shown;
  } cases[] = {
      {kNewer, {999999}},
      // A refused answer: the button comes back, nothing is shown.
      {"{\"code\":201,\"data\":{}}", {}},
  };
  EXPECT_EQ(2, world_.Run(&form, [&] {
    EXPECT_FALSE(
        form_test::FormWorld::Keep(form.GetHwnd(), "config_upgrade_page.png")
            .empty());
    for (const auto& c : cases) {
      SCOPED_TRACE(c.answer);
      shown_.clear();
      release_.SetAnswer(c.answer);
      config_test::Click(page->check_button());
      // The answer reaches the page through a task on the main loop, which has not been run since
      // the click, so the button must still be disabled here.
      EXPECT_FALSE(page->check_button()->IsEnabled(false));
      EXPECT_EQ(UpgradeConfigPanel::kCheckingText,
                page->check_button()->text());
      // Window messages and the loop's tasks are both pumped, because the page gets its answer
      // from a posted task. The enabled button is the sign that OnCheckUpgradeResult has run.
      EXPECT_TRUE(velk_ui::PumpUntil([&] {
        world_.loop().RunAllPending();
        return page->check_button()->IsEnabled(false);
      }));
      EXPECT_EQ(UpgradeConfigPanel::kCheckText, page->check_button()->text());
      EXPECT_EQ(c.shown, shown_);
    }
    // Index 1 is the iPhone button; all three download buttons open the same page. The order of
    // these two clicks is the order expected in opened_.
    config_test::Click(page->download_button(1));
    config_test::Click(page->forum_label());
    config_test::Click(form.close_button());
  }));
  EXPECT_EQ((std::vector<std::wstring>{UpgradeConfigPanel::kMobileDownloadUrl,
                                       UpgradeConfigPanel::kForumUrl}),
            opened_);
}

TEST_F(UpgradePageTest, ClosingTheDialogDuringACheckCancelsIt) {
  ASSERT_TRUE(started_);
  release_.SetAnswer(kNewer);
  service_standin::Fault slow;
  // The delay holds the answer back long enough for the dialog to be closed while the check is
  // still under way.
  slow.delay_ms = 500;
  standin_.AddFault("/release/get.do", slow);
  {
    // The inner scope destroys the form, and with it the page, whose destructor cancels the check
    // before upgrade_ is used again below.
    ConfigForm form(ConfigForm::kUpgradePage, services_);
    EXPECT_EQ(2, world_.Run(&form, [&] {
      config_test::Click(Page(&form)->check_button());
      // Waits until the request has reached the service, so that cancelling hits a check in flight
      // and not one that has yet to start.
      ASSERT_TRUE(standin_.WaitForRequests("/release/get.do", 1));
      config_test::Click(form.cancel_button());
    }));
  }
  // A later check is answered; the cancelled one never reaches anybody.
  bool later = false;
  // This callback bypasses the page, so an entry in shown_ could come only from the cancelled
  // check.
  upgrade_.CheckUpgrade(
      [&later](std::shared_ptr<LastestVersionInfo>) { later = true; });
  EXPECT_TRUE(velk_ui::PumpUntil([&] {
    world_.loop().RunAllPending();
    return later;
  }));
  // Runs whatever is still queued, so a stray answer would show up in shown_ before it is checked.
  world_.loop().RunAllPending();
  EXPECT_TRUE(shown_.empty());
}

TEST_F(UpgradePageTest, FeedbackIsSentOnlyWithAComment) {
  // The content decides: a comment without a contact is sent, a contact without a comment is not,
  // and cancelling sends nothing even when both are filled in.
  const struct {
    const wchar_t* contact;
    const wchar_t* content;
    bool submit;
    std::vector<std::wstring> sent;
  } cases[] = {
      {L"", L"more radio", true, {L"|more radio"}},
      {L"me@example.org", L"", true, {}},
      {L"me@example.org", L"too loud", false, {}},
  };
  ConfigForm form(ConfigForm::kUpgradePage, services_);
  velk_ui::NestedLoopStepper in_feedback;
  EXPECT_EQ(2, world_.Run(&form, [&] {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::PrintToString(std::wstring(c.content)));
      sent_.clear();
      int code = -1;
      // The steps are set up before the click on the feedback button, because that click runs the
      // dialog's modal loop and returns only when the dialog has closed.
      in_feedback.When(
          [&form] {
            HWND top = velk_ui::GetInnermostModalWindow();
            // The settings dialog is modal too, so the steps wait until a different window is
            // innermost and visible.
            return top && top != form.GetHwnd() && IsWindowVisible(top);
          },
          [&] {
            auto* feedback =
                dynamic_cast<FeedbackForm*>(velk_ui::WindowContainer::FromHwnd(
                    velk_ui::GetInnermostModalWindow()));
            ASSERT_TRUE(feedback);
            EXPECT_EQ(L"提交", feedback->ok_button()->text());
            config_test::Click(feedback->contact_box());
            EXPECT_TRUE(PlatformHeadlessType(c.contact));
            config_test::Click(feedback->content_box());
            EXPECT_TRUE(PlatformHeadlessType(c.content));
            velk_ui::PumpMessages();
            if (c.submit) {
              EXPECT_FALSE(form_test::FormWorld::Keep(feedback->GetHwnd(),
                                                      "feedback_form.png")
                               .empty());
            }
            config_test::Click(c.submit ? feedback->ok_button()
                                        : feedback->cancel_button());
            // Reached only when the steps ran to their end. A failed ASSERT_TRUE leaves the lambda
            // early and code stays -1, which the check after the click reports.
            code = 0;
          });
      config_test::Click(Page(&form)->feedback_button());
      EXPECT_EQ(0, code);
      EXPECT_EQ(c.sent, sent_);
    }
    config_test::Click(form.close_button());
  }));
}

}  // namespace
