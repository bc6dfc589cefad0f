/*
 * Lets the user settle on one colour. Swatch 0 holds the current choice, and a click on another
 * swatch or on the add button changes only that swatch. The caller's result is written in the OK
 * handler alone, so closing in another way leaves it as it was.
 */
#include "AppUI/Form/color_select_form.h"

#include "AppUI/Form/common_form_panel_base.h"
#include "platform/commdlg.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/image/image.h"
#include "ui_framework/widgets/label/label.h"

namespace {

const char* const kSwatchNames[ColorSelectForm::kSwatchCount] = {
    "HistoryImage0", "HistoryImage1", "HistoryImage2", "HistoryImage3"};

// 0x00BBGGRR to opaque 0xAARRGGBB.
uint32_t ToArgb(COLORREF color) {
  // The red and blue bytes trade places: 0x000080FF has red FF, green 80 and blue 00, and becomes
  // 0xFFFF8000.
  return 0xFF000000u | (GetRValue(color) << 16) | (GetGValue(color) << 8) |
         GetBValue(color);
}

}  // namespace

ColorSelectForm::ColorSelectForm(const std::vector<uint32_t>* colors,
                                 uint32_t* result)
    : colors_(colors), result_(result) {
  set_element_name("ColorSelectForm");
  DisableMaximize();
  auto panel = std::make_unique<CommonFormPanelBase>();
  panel->set_element_name("ColorSelectFormPanel");
  panel->set_no_focus(true);
  panel_ = AddChild(std::move(panel));
  // Inside a constructor the virtual call runs this class's GetTitleText, so a subclass's override
  // does not take effect here.
  panel_->SetTitle(GetTitleText());
  for (int i = 0; i < kSwatchCount; ++i) {
    auto swatch = std::make_unique<velk_ui::Image>();
    // The current choice starts as the first recent colour. A shorter list
    // leaves the missing swatches empty.
    const size_t from = i == 0 ? 0 : static_cast<size_t>(i - 1);
    // Colours A, B, C fill the four swatches as A, A, B, C.
    if (colors_ && from < colors_->size())
      swatch->set_color((*colors_)[from]);
    if (i > 0) {
      swatch->SetClickHandler(
          [this](velk_ui::Control* clicked) { OnColorClicked(clicked); });
    }
    swatch->set_element_name(kSwatchNames[i]);
    swatches_[i] = panel_->AddChild(std::move(swatch));
  }
  // An assigned ok_handler replaces the panel's own closing, so OnOkClicked has to close the
  // window itself.
  panel_->ok_handler = [this](velk_ui::Control* clicked) {
    OnOkClicked(clicked);
  };
  auto add_color = std::make_unique<velk_ui::Button>();
  add_color->set_element_name("AddColorButton");
  add_color->SetClickHandler(
      [this](velk_ui::Control* clicked) { OnColorClicked(clicked); });
  add_color->SetText(L"添加颜色");
  add_color_ = panel_->AddChild(std::move(add_color));
}

ColorSelectForm::~ColorSelectForm() {
  if (GetHwnd())
    DestroyWindow(GetHwnd());
}

void ColorSelectForm::OnWindowCreated() {
  velk_ui::Form::OnWindowCreated();
  SetLayered(true);
}

std::wstring ColorSelectForm::GetTitleText() {
  return L"更改配色";
}

// static
COLORREF* ColorSelectForm::CustomColors() {
  // ChooseColorW reads these entries and writes the user's edits back, so the array must stay
  // writable and hold 16 values.
  static COLORREF colors[kCustomColorCount] = {
      0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
      0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
      0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  return colors;
}

void ColorSelectForm::OnOkClicked(velk_ui::Control*) {
  if (result_)
    *result_ = swatches_[0]->color();
  // Posted rather than sent, so the click handler returns before the window begins to close. The
  // code 1 matches the panel's default for OK.
  if (GetHwnd() && IsWindow(GetHwnd()))
    PostMessageW(GetHwnd(), WM_CLOSE, 1, 0);
}

void ColorSelectForm::OnColorClicked(velk_ui::Control* clicked) {
  if (clicked == add_color_) {
    CHOOSECOLORW choose = {};
    choose.lStructSize = sizeof(choose);
    choose.hwndOwner = GetHwnd();
    choose.lpCustColors = CustomColors();
    // Zero means the user cancelled or the dialog failed, and the current choice then stays.
    if (ChooseColorW(&choose))
      SetCurrent(ToArgb(choose.rgbResult));
    return;
  }
  for (int i = 1; i < kSwatchCount; ++i) {
    if (clicked == swatches_[i]) {
      SetCurrent(swatches_[i]->color());
      return;
    }
  }
}

void ColorSelectForm::SetCurrent(uint32_t color) {
  if (swatches_[0]->color() == color)
    return;
  swatches_[0]->set_color(color);
  swatches_[0]->Invalidate(nullptr);
}
