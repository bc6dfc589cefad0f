// Page 2 of the settings dialog: the desktop lyric's font, size and style,
// its unsung and sung colours (each with its recent colours), and its lock,
// with a karaoke preview that shows the choices as they are made. The
// desktop lyric follows once the page is applied.

#ifndef APPUI_FORM_CONFIGFORM_LYRIC_CONFIG_PANEL_H_
#define APPUI_FORM_CONFIGFORM_LYRIC_CONFIG_PANEL_H_

#include <stdint.h>

#include <vector>

#include "AppUI/Form/ConfigForm/config_panel.h"
#include "AppUI/Form/ConfigForm/config_services.h"
#include "core/Config/config_ex.h"

class ColorButton;
class ComboboxPanel;

namespace velk_ui {
class Button;
class CheckBoxButton;
class Combobox;
class Image;
class Label;
class LyricPainter;
}  // namespace velk_ui

struct LyricConfigDataCache {
  ConfigFont font;
  // Most recent first; the first is the colour in use.
  std::vector<uint32_t> unplayed_colors;
  std::vector<uint32_t> played_colors;
  bool locked = false;
};

class LyricConfigPanel : public ConfigPanel {
 public:
  static constexpr int kSizeCount = 10;
  static const int kSizes[kSizeCount];
  static constexpr int kStyleCount = 4;
  static const wchar_t* const kStyleNames[kStyleCount];

  explicit LyricConfigPanel(const ConfigServices& services);
  ~LyricConfigPanel() override;

  void LoadConfig() override;
  void ApplyConfig() override;

  void FillFontList();
  void LoadLyricSettings(bool defaults);
  void OnComboSelected(velk_ui::Combobox* box, int row);
  void OnControlClicked(velk_ui::Control* clicked);

  // Moves |color| to the front of |list|, pushing the last one out when it
  // was not there; the list keeps its length.
  static void MoveColorToFront(std::vector<uint32_t>* list, uint32_t color);

  const LyricConfigDataCache& record() const { return record_; }
  ComboboxPanel* font_box() const { return font_; }
  ComboboxPanel* size_box() const { return size_; }
  ComboboxPanel* style_box() const { return style_; }
  ColorButton* unplayed_button() const { return unplayed_; }
  ColorButton* played_button() const { return played_; }
  velk_ui::Button* reset_button() const { return reset_; }
  velk_ui::LyricPainter* preview() const { return preview_; }
  velk_ui::CheckBoxButton* lock_box() const { return lock_; }

 private:
  void ChooseColor(std::vector<uint32_t>* list, ColorButton* button);

  // Owned by the page as its children.
  ComboboxPanel* font_ = nullptr;
  ComboboxPanel* size_ = nullptr;
  ComboboxPanel* style_ = nullptr;
  velk_ui::Label* color_caption_ = nullptr;
  ColorButton* unplayed_ = nullptr;
  ColorButton* played_ = nullptr;
  velk_ui::Button* reset_ = nullptr;
  velk_ui::Label* preview_caption_ = nullptr;
  velk_ui::Image* preview_back_ = nullptr;
  velk_ui::LyricPainter* preview_ = nullptr;
  velk_ui::CheckBoxButton* lock_ = nullptr;
  LyricConfigDataCache record_;
};

#endif  // APPUI_FORM_CONFIGFORM_LYRIC_CONFIG_PANEL_H_
