// A colour swatch with the button that changes it (the lyric page's
// unsung and sung colours).

#ifndef APPUI_FORM_CONFIGFORM_COLOR_BUTTON_H_
#define APPUI_FORM_CONFIGFORM_COLOR_BUTTON_H_

#include <stdint.h>

#include <string>

#include "ui_framework/core/controls/container.h"

namespace velk_ui {
class Button;
class Image;
}  // namespace velk_ui

class ColorButton : public velk_ui::Container {
 public:
  explicit ColorButton(const std::wstring& text);
  ~ColorButton() override;

  // Repaints when the colour changes.
  void SetColor(uint32_t color);
  uint32_t color() const;
  void SetClickHandler(ControlFunction handler);

  velk_ui::Button* button() const { return button_; }

 private:
  // Children of the row, which owns them.
  velk_ui::Image* swatch_ = nullptr;
  velk_ui::Button* button_ = nullptr;
};

#endif  // APPUI_FORM_CONFIGFORM_COLOR_BUTTON_H_
