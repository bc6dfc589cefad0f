/*
 * Pairs a colour image with a button that is the only part to take clicks. The image holds the
 * colour itself and no copy is kept, so the getter and the unchanged check in SetColor both read
 * it there.
 */
#include "AppUI/Form/ConfigForm/color_button.h"

#include <memory>

#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/image/image.h"

ColorButton::ColorButton(const std::wstring& text) {
  swatch_ = AddChild(std::make_unique<velk_ui::Image>());
  swatch_->set_element_name("ColorImage");
  swatch_->SetMouseTransparent(true);
  button_ = AddChild(std::make_unique<velk_ui::Button>());
  button_->set_element_name("SelectColorButton");
  button_->SetText(text.c_str());
}

ColorButton::~ColorButton() {}

void ColorButton::SetColor(uint32_t color) {
  if (swatch_->color() == color)
    return;
  swatch_->set_color(color);
  swatch_->Invalidate(nullptr);
}

uint32_t ColorButton::color() const {
  return swatch_->color();
}

void ColorButton::SetClickHandler(ControlFunction handler) {
  button_->SetClickHandler(std::move(handler));
}
