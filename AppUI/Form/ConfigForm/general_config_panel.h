// Page 0 of the settings dialog: start with the desktop session, be the
// default player, what closing the main window does; and two boxes that
// bind a QQ or Sina Weibo account to the logged-in user at once, without
// OK or Apply.

#ifndef APPUI_FORM_CONFIGFORM_GENERAL_CONFIG_PANEL_H_
#define APPUI_FORM_CONFIGFORM_GENERAL_CONFIG_PANEL_H_

#include <memory>

#include "AppUI/Form/ConfigForm/config_panel.h"
#include "AppUI/Form/ConfigForm/config_services.h"
#include "core/user/user_bind_item.h"

namespace velk_ui {
class CheckBoxButton;
class Label;
class RadioBoxButton;
class RadioGroup;
}  // namespace velk_ui

struct GeneralConfigDataCache {
  bool auto_launch = false;
  bool default_player = true;
  // 0 hides the main window to the tray, 1 quits.
  int close_selection = 0;
};

class GeneralConfigPanel : public ConfigPanel {
 public:
  explicit GeneralConfigPanel(const ConfigServices& services);
  ~GeneralConfigPanel() override;

  void LoadConfig() override;
  void ApplyConfig() override;

  void OnCloseOptionChanged(velk_ui::RadioBoxButton* selected);
  void OnControlClicked(velk_ui::Control* clicked);

  const GeneralConfigDataCache& record() const { return record_; }
  velk_ui::CheckBoxButton* auto_launch_box() const { return auto_launch_; }
  velk_ui::CheckBoxButton* default_player_box() const {
    return default_player_;
  }
  velk_ui::RadioBoxButton* tray_button() const { return to_tray_.get(); }
  velk_ui::RadioBoxButton* quit_button() const { return quit_.get(); }
  velk_ui::CheckBoxButton* qq_box() const { return bind_qq_; }
  velk_ui::CheckBoxButton* weibo_box() const { return bind_weibo_; }

 private:
  void OnBindingBoxClicked(velk_ui::CheckBoxButton* box, ThirdUserType kind);
  void BindAccount(velk_ui::CheckBoxButton* box, ThirdUserType kind);

  const ConfigServices services_;
  // Owned by the page as children.
  velk_ui::CheckBoxButton* auto_launch_ = nullptr;
  velk_ui::CheckBoxButton* default_player_ = nullptr;
  velk_ui::Label* close_label_ = nullptr;
  velk_ui::RadioGroup* close_group_ = nullptr;
  // Held by the group, which they leave as they go.
  std::unique_ptr<velk_ui::RadioBoxButton> to_tray_;
  std::unique_ptr<velk_ui::RadioBoxButton> quit_;
  velk_ui::Label* bind_label_ = nullptr;
  velk_ui::CheckBoxButton* bind_qq_ = nullptr;
  velk_ui::CheckBoxButton* bind_weibo_ = nullptr;
  GeneralConfigDataCache record_;
};

#endif  // APPUI_FORM_CONFIGFORM_GENERAL_CONFIG_PANEL_H_
