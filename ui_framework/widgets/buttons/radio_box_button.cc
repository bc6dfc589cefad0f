/*
 * Keeps one radio choice in step with its group and draws it from the selected flag. A click or
 * SetSelected sets the flag first and then calls the group's Select, which clears the others
 * through their SetSelected; clearing does not call the group again, so the exchange ends there.
 * Painting takes picture and text colour from the selected or the plain set, both indexed by
 * DrawnState.
 */
#include "ui_framework/widgets/buttons/radio_box_button.h"

#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/core/drawing/text_drawing.h"
#include "ui_framework/core/drawing/typeface.h"
#include "ui_framework/core/skin/skin_item.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/widgets/buttons/radio_group.h"
#include "ui_framework/widgets/drawing/picture_drawing.h"

namespace velk_ui {

namespace {

// Both name tables follow the order of DrawnState's looks, since one index picks picture and
// colour.
const char* const kSelectedNames[] = {"SelectNormal", "SelectHover",
                                      "SelectDown", "SelectDisabled"};
const char* const kSelectedColorNames[] = {
    "SelectedNormalTextColor", "SelectedHoverTextColor",
    "SelectedDownTextColor", "SelectedDisabledTextColor"};
const int kRadioTextGap = 2;

}  // namespace

RadioBoxButton::RadioBoxButton(RadioGroup* group) : group_(group) {
  if (group)
    group->AddButton(this);
}

bool RadioBoxButton::WantsReturnKey() const {
  return false;
}

const char* RadioBoxButton::GetTypeName() const {
  return "RadioBoxButton";
}

void RadioBoxButton::SetSelected(bool selected, bool notify) {
  if (!always_notify_ && selected == selected_)
    return;
  // Set before Select runs, so a selection handler that asks the group for GetSelected finds this
  // button.
  selected_ = selected;
  if (selected && group_)
    group_->Select(this, notify);
  Invalidate(nullptr);
}

void RadioBoxButton::OnClick(int x, int y) {
  // Code run by Control's click handling still sees the selected state from before the click.
  Control::OnClick(x, y);
  if (selected_ && !always_notify_)
    return;
  selected_ = true;
  if (group_)
    group_->Select(this, true);
  Invalidate(nullptr);
}

const Bitmap* RadioBoxButton::CurrentPicture() const {
  const int look = DrawnState();
  return selected_ ? selected_pictures_[look] : picture(look);
}

void RadioBoxButton::Paint(Canvas* canvas) {
  PaintImage(canvas);
  PaintText(canvas);
}

void RadioBoxButton::PaintImage(Canvas* canvas) {
  const Bitmap* box = CurrentPicture();
  if (!box)
    return;
  if (stretch_picture_)
    DrawCentreStretched(canvas, box, GetLocalRect());
  else
    DrawNatural(canvas, box, 0, (GetHeight() - box->height()) / 2);
}

void RadioBoxButton::DrawBoldText(Canvas* canvas, uint32_t color) {
  SkinManager* manager = SkinManager::global();
  std::shared_ptr<Typeface> typeface =
      manager ? manager->GetDefaultTypeface() : Typeface::Default();
  LOGFONTW font = typeface->ToLogFont();
  font.lfWeight = FW_BOLD;
  font.lfHeight = text_size();
  RenderGdiText(nullptr, font, canvas, GetLocalRect(), text(),
                DT_CENTER | DT_VCENTER | DT_NOPREFIX, color);
}

void RadioBoxButton::PaintText(Canvas* canvas) {
  if (text().empty())
    return;
  const int look = DrawnState();
  const uint32_t color =
      selected_ ? selected_colors_[look] : text_color_of(look);
  // Bold text is centred over the whole button, whatever picture is drawn.
  if (bold_text_) {
    DrawBoldText(canvas, color);
    return;
  }
  const Bitmap* box = CurrentPicture();
  if (!box || stretch_picture_) {
    DrawTextEx(GetLocalRect(), text(), std::wstring(), canvas,
               DT_CENTER | DT_VCENTER | DT_NOPREFIX, color, nullptr, 12, 0);
    return;
  }
  RECT rect = GetLocalRect();
  // A box 16 wide puts the text at 18.
  rect.left = box->width() + kRadioTextGap;
  DrawTextEx(rect, text(), std::wstring(), canvas, DT_VCENTER | DT_NOPREFIX,
             color, nullptr, 12, 0);
}

void RadioBoxButton::ApplySkin(bool layout, SkinItem* item) {
  if (layout && item) {
    for (int look = 0; look < 4; ++look) {
      selected_pictures_[look] = item->GetPicture(kSelectedNames[look]);
      // A colour the skin leaves out keeps its earlier value; a picture is replaced even by null,
      // which the painting code tests for.
      if (const uint32_t* color = item->GetColor(kSelectedColorNames[look]))
        selected_colors_[look] = *color;
    }
  }
  Button::ApplySkin(layout, item);
}

}  // namespace velk_ui
