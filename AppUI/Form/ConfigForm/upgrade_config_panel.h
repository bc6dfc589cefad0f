// Page 5 of the settings dialog: the program's version, a check for a
// newer one on request, and the about section (the mobile editions'
// download page, the feedback dialog, the forum). It holds no settings.

#ifndef APPUI_FORM_CONFIGFORM_UPGRADE_CONFIG_PANEL_H_
#define APPUI_FORM_CONFIGFORM_UPGRADE_CONFIG_PANEL_H_

#include <array>
#include <memory>
#include <string>

#include "AppUI/Form/ConfigForm/config_panel.h"
#include "AppUI/Form/ConfigForm/config_services.h"
#include "ui_framework/widgets/label/label.h"

namespace velk_ui {
class Button;
class Image;
}  // namespace velk_ui

class UpgradeConfigPanel : public ConfigPanel,
                           public velk_ui::Label::EventListener {
 public:
  static const wchar_t kMobileDownloadUrl[];
  static const wchar_t kForumUrl[];
  static const wchar_t kCheckText[];
  static const wchar_t kCheckingText[];

  explicit UpgradeConfigPanel(const ConfigServices& services);
  ~UpgradeConfigPanel() override;

  void LoadConfig() override {}
  void ApplyConfig() override {}

  // "当前客户端版本为 " and the running program's version.
  static std::wstring VersionText();

  void OnButtonClicked(velk_ui::Control* clicked);
  // velk_ui::Label::EventListener:
  void OnLabelClicked(velk_ui::Label* label, int part) override;
  // The check's answer, from any thread; null when the check failed.
  void OnCheckUpgradeResult(std::shared_ptr<LastestVersionInfo> info);

  velk_ui::Label* version_label() const { return version_; }
  velk_ui::Button* check_button() const { return check_; }
  velk_ui::Button* download_button(int index) const {
    return downloads_[index];
  }
  velk_ui::Button* feedback_button() const { return feedback_; }
  velk_ui::Label* forum_label() const { return forum_; }

 private:
  void Open(const std::wstring& url);

  const ConfigServices services_;
  // Owned by the page as its children.
  velk_ui::Label* version_ = nullptr;
  velk_ui::Button* check_ = nullptr;
  velk_ui::Label* about_ = nullptr;
  velk_ui::Image* company_logo_ = nullptr;
  std::array<velk_ui::Button*, 3> downloads_ = {};
  std::array<velk_ui::Image*, 3> logos_ = {};
  velk_ui::Label* feedback_label_ = nullptr;
  velk_ui::Button* feedback_ = nullptr;
  velk_ui::Label* forum_ = nullptr;
  // Answers posted to the UI thread reach the page only while it lives.
  std::shared_ptr<UpgradeConfigPanel*> self_;
};

#endif  // APPUI_FORM_CONFIGFORM_UPGRADE_CONFIG_PANEL_H_
