// Page 3 of the settings dialog: the eight global hot keys, each recorded
// in its box; a key the system refused shows as a conflict. Applying
// stores the keys and registers them again (the applier marks the ones the
// system refuses).

#ifndef APPUI_FORM_CONFIGFORM_HOT_KEY_CONFIG_PANEL_H_
#define APPUI_FORM_CONFIGFORM_HOT_KEY_CONFIG_PANEL_H_

#include <stdint.h>

#include <array>

#include "AppUI/Form/ConfigForm/config_panel.h"
#include "AppUI/Form/ConfigForm/config_services.h"
#include "core/Config/config_key.h"

class HotKeyPanel;

namespace velk_ui {
class Button;
class Label;
}  // namespace velk_ui

class HotKeyConfigPanel : public ConfigPanel {
 public:
  static constexpr int kRowCount = kLastHotKey - kFirstHotKey + 1;
  // A refused key's text: the palette's faint text.
  static constexpr uint32_t kConflictColor = 0xFF5F6672;

  explicit HotKeyConfigPanel(const ConfigServices& services);
  ~HotKeyConfigPanel() override;

  void LoadConfig() override;
  void ApplyConfig() override;

  // The stored keys, or the defaults.
  void LoadHotKeys(bool defaults);
  void OnResetClicked();
  void OnHotKeyChanged(ConfigKey key, uint16_t value);

  // The values the page edits, by row (shared by every opening).
  static std::array<uint16_t, kRowCount>& WorkingValues();

  HotKeyPanel* row(int index) const { return rows_[index]; }
  velk_ui::Button* reset_button() const { return reset_; }
  velk_ui::Label* play_caption() const { return play_caption_; }

 private:
  // Owned by the page as its children.
  velk_ui::Label* play_caption_ = nullptr;
  velk_ui::Label* window_caption_ = nullptr;
  velk_ui::Button* reset_ = nullptr;
  std::array<HotKeyPanel*, kRowCount> rows_ = {};
};

#endif  // APPUI_FORM_CONFIGFORM_HOT_KEY_CONFIG_PANEL_H_
