#include "AppUI/Form/ConfigForm/color_button.h"

#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/image/image.h"

ColorButton::ColorButton(const std::wstring& text)
    : swatch_(new velk_ui::Image()), button_(new velk_ui::Button()) {
  swatch_->set_element_name("ColorImage");
  swatch_->SetMouseTransparent(true);
  AddChild(swatch_);
  button_->set_element_name("SelectColorButton");
  button_->SetText(text.c_str());
  AddChild(button_);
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
