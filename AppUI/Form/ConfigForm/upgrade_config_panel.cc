/*
 * Shows the version text and turns clicks into calls on the services it was given. An update check
 * disables its button, hands the request to the upgrade manager and brings the answer back through
 * a task on the main message loop, where OnCheckUpgradeResult restores the button and passes on a
 * non-null result. The disabled button doubles as the mark of a check under way, which the
 * destructor uses to decide whether to cancel. Answers hold only a weak reference to self_, so one
 * that arrives after the page is gone is dropped.
 */
#include "AppUI/Form/ConfigForm/upgrade_config_panel.h"

#include "AppUI/Form/feedback_form.h"
#include "base/message_loop.h"
#include "common/format_util.h"
#include "common/main_message_loop.h"
#include "common/system_info.h"
#include "common/thread_in_self.h"
#include "core/upgrade/upgrade_check_request.h"
#include "core/upgrade/upgrade_manager.h"
#include "ui_framework/core/windows/modal_loop.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/image/image.h"

namespace {

// The version record's flag of a test build.
const DWORD kPrereleaseFlag = 0x2;
const uint32_t kForumHoverColor = 0xFF2BD1EF;

struct MobileEdition {
  const char* button;
  const char* logo;
  const wchar_t* text;
};

// The constructor pairs entry i with downloads_[i] and logos_[i] and loops over downloads_.size(),
// so this table needs as many entries as that array.
const MobileEdition kEditions[] = {
    {"AndroidVersionDownloadButton", "AndroidLogo", L"   Android下载"},
    {"iPhoneVersionDownloadButton", "iPhoneLogo", L"  iPhone下载"},
    {"iPadVersionDownloadButton", "iPadLogo", L"  iPad下载"},
};

std::unique_ptr<velk_ui::Image> MakeImage(const char* name) {
  auto image = std::make_unique<velk_ui::Image>();
  image->set_element_name(name);
  return image;
}

}  // namespace

const wchar_t UpgradeConfigPanel::kMobileDownloadUrl[] =
    L"https://www.qirvo.net/mobile/";
const wchar_t UpgradeConfigPanel::kForumUrl[] = L"https://bbs.qirvo.net/";
const wchar_t UpgradeConfigPanel::kCheckText[] = L"检查更新";
const wchar_t UpgradeConfigPanel::kCheckingText[] = L"正在检查更新...";

UpgradeConfigPanel::UpgradeConfigPanel(const ConfigServices& services)
    : services_(services), self_(std::make_shared<UpgradeConfigPanel*>(this)) {
  set_element_name("UpgradeConfigPanel");
  auto clicked = [this](velk_ui::Control* control) {
    OnButtonClicked(control);
  };
  version_ = AddChild(MakeLabel("AppVersionLabel", VersionText().c_str()));
  check_ = AddChild(MakeButton("CheckUpgradeButton", kCheckText));
  check_->SetClickHandler(clicked);
  about_ = AddChild(MakeLabel("AbountAppLabel", L"关于Qirvo"));
  company_logo_ = AddChild(MakeImage("CompanyLogoImage"));
  for (size_t i = 0; i < downloads_.size(); ++i) {
    downloads_[i] =
        AddChild(MakeButton(kEditions[i].button, kEditions[i].text));
    downloads_[i]->SetClickHandler(clicked);
    logos_[i] = AddChild(MakeImage(kEditions[i].logo));
  }
  feedback_label_ =
      AddChild(MakeLabel("FeebackLabel", L"有什么不爽，快来吐槽吧"));
  feedback_ = AddChild(MakeButton("FeebackButton", L"意见反馈"));
  feedback_->SetClickHandler(clicked);
  // This label alone is given the page as its listener, which is why OnLabelClicked opens the
  // forum without checking which label was clicked.
  forum_ = AddChild(MakeLabel("NavToForumLabel", L"访问官方论坛", this));
  forum_->set_underline(true);
  forum_->SetHoverTextColor(kForumHoverColor);
}

UpgradeConfigPanel::~UpgradeConfigPanel() {
  *self_ = nullptr;
  // A check under way answers nobody once the page is gone.
  if (!check_->IsEnabled(false) && services_.upgrade)
    services_.upgrade->CancelCheck();
}

// static
std::wstring UpgradeConfigPanel::VersionText() {
  const VS_FIXEDFILEINFO& info = GetAppFileVersionInfo();
  int revision = 0;
  // Also fills revision, so it has to be a statement of its own ahead of the formatting that uses
  // both numbers.
  const int number = VersionToNumber(info, &revision);
  std::wstring text =
      L"当前客户端版本为 " + VersionNumberToText(number, revision);
  if (info.dwFileFlags & kPrereleaseFlag)
    text += L"(Beta)";
  return text;
}

void UpgradeConfigPanel::OnButtonClicked(velk_ui::Control* clicked) {
  for (velk_ui::Button* download : downloads_) {
    if (clicked == download) {
      Open(kMobileDownloadUrl);
      return;
    }
  }
  if (clicked == feedback_) {
    std::unique_ptr<FeedbackForm> form =
        services_.send_feedback
            ? std::make_unique<FeedbackForm>(services_.send_feedback)
            : std::make_unique<FeedbackForm>();
    // The settings window becomes the feedback dialog's parent; a page that is not in a window
    // passes null. The form is a local that lives until RunModal has returned.
    velk_ui::WindowContainer* window = GetWindowContainer();
    if (form->Create(window ? window->GetHwnd() : nullptr))
      velk_ui::RunModal(form.get());
    return;
  }
  if (clicked != check_)
    return;
  check_->SetText(kCheckingText);
  check_->SetEnabled(false);
  // Without an upgrade service the check counts as failed at once: the null answer restores the
  // button and shows nothing.
  if (!services_.upgrade) {
    OnCheckUpgradeResult(nullptr);
    return;
  }
  // The callback captures a weak pointer instead of the page, so a pending check neither keeps the
  // page's cell alive nor touches a destroyed page.
  std::weak_ptr<UpgradeConfigPanel*> self = self_;
  services_.upgrade->CheckUpgrade(
      [self](std::shared_ptr<LastestVersionInfo> info) {
        // The controls are touched only from the posted task, whichever thread delivers the
        // answer. With no main loop left, the answer is dropped.
        MessageLoop* ui_loop = qirvo::GetMainMessageLoop();
        if (!ui_loop)
          return;
        ui_loop->PostTask(FROM_HERE, baseutils::NewFunctionTask([self, info] {
                            std::shared_ptr<UpgradeConfigPanel*> page =
                                self.lock();
                            // Both tests are needed: lock() fails once the cell is freed, and the
                            // cell holds null from the start of the page's destructor.
                            if (page && *page)
                              (*page)->OnCheckUpgradeResult(info);
                          }));
      });
}

void UpgradeConfigPanel::OnLabelClicked(velk_ui::Label* label, int part) {
  Open(kForumUrl);
}

void UpgradeConfigPanel::OnCheckUpgradeResult(
    std::shared_ptr<LastestVersionInfo> info) {
  check_->SetText(kCheckText);
  check_->SetEnabled(true);
  // A null answer means a failed check, which ends quietly with the button usable again.
  if (info && services_.show_upgrade_result)
    services_.show_upgrade_result(info);
}

void UpgradeConfigPanel::Open(const std::wstring& url) {
  if (services_.open_url)
    services_.open_url(url);
}
