// The small dialog in which the listener picks one lyric colour: the
// current choice, three recent colours to pick again with a click, and a
// button that opens the system colour dialog. On OK the current choice goes
// to the caller's result; cancelled, the result is left alone. UI thread
// only.

#ifndef APPUI_FORM_COLOR_SELECT_FORM_H_
#define APPUI_FORM_COLOR_SELECT_FORM_H_

#include <stdint.h>

#include <array>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "ui_framework/core/windows/form.h"

class CommonFormPanelBase;

namespace velk_ui {
class Button;
class Image;
}  // namespace velk_ui

class ColorSelectForm : public velk_ui::Form {
 public:
  static constexpr int kSwatchCount = 4;
  static constexpr int kCustomColorCount = 16;

  // |colors| (at least three, most recent first) and |result| belong to
  // the caller and outlive the dialog; |result| starts as colors[0].
  ColorSelectForm(const std::vector<uint32_t>* colors, uint32_t* result);
  ~ColorSelectForm() override;

  void OnWindowCreated() override;

  virtual std::wstring GetTitleText();
  void OnOkClicked(velk_ui::Control* clicked);
  void OnColorClicked(velk_ui::Control* clicked);

  // The system colour dialog's custom colours, kept for the whole run of
  // the program and shared by every chooser.
  static COLORREF* CustomColors();

  CommonFormPanelBase* panel() const { return panel_; }
  velk_ui::Image* swatch(int index) const { return swatches_[index]; }
  velk_ui::Button* add_color_button() const { return add_color_; }

 private:
  void SetCurrent(uint32_t color);

  // Owned by the form (the panel) and the panel (the rest) as children.
  CommonFormPanelBase* panel_ = nullptr;
  std::array<velk_ui::Image*, kSwatchCount> swatches_ = {};
  const std::vector<uint32_t>* colors_;
  uint32_t* result_;
  velk_ui::Button* add_color_ = nullptr;
};

#endif  // APPUI_FORM_COLOR_SELECT_FORM_H_
