/*
 * Draws a button whose skin may supply an icon: ApplySkin fetches it, PaintBackground lays it over
 * the plain button background, and PaintText starts the text after its width.
 */
#include "ui_framework/widgets/buttons/icon_button.h"

#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/core/drawing/text_drawing.h"
#include "ui_framework/core/skin/skin_item.h"
#include "ui_framework/widgets/drawing/picture_drawing.h"

namespace velk_ui {

IconButton::IconButton() = default;

const char* IconButton::GetTypeName() const {
  return "IconButton";
}

void IconButton::ApplySkin(bool layout, SkinItem* item) {
  if (layout && item)
    icon_ = item->GetPicture("IconBitmap");
  Button::ApplySkin(layout, item);
}

void IconButton::PaintBackground(Canvas* canvas) {
  Button::PaintBackground(canvas);
  // Centred by height: a 16 high icon in a 28 high button starts at 6.
  if (icon_)
    DrawNatural(canvas, icon_, 0, (GetHeight() - icon_->height()) / 2);
}

void IconButton::PaintText(Canvas* canvas) {
  if (text().empty())
    return;
  RECT rect = GetLocalRect();
  // Without an icon the text keeps the whole width.
  if (icon_)
    rect.left += icon_->width();
  DrawTextEx(rect, text(), std::wstring(), canvas, DT_VCENTER | DT_NOPREFIX,
             text_color_of(DrawnState()), nullptr, 12, 0);
}

}  // namespace velk_ui
