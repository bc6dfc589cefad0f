/*
 * Adds a check state to the push button and draws it as a small picture beside the text. Two
 * numbers pick that picture: check_state_ chooses the set, where clear uses the pictures of
 * Button, and the mouse or disabled look chooses the entry in it. Clicks and SetCheckState change
 * the state and invalidate, and Paint reads it back through CurrentPicture.
 */
#include "ui_framework/widgets/buttons/check_box_button.h"

#include <cairo.h>

#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/drawing/text_drawing.h"
#include "ui_framework/core/skin/skin_item.h"
#include "ui_framework/widgets/drawing/picture_drawing.h"

namespace velk_ui {

namespace {

// Both tables follow the order of Button::State, since CurrentPicture indexes the loaded pictures
// by look.
const char* const kHalfNames[] = {"HalfSelectedNormal", "HalfSelectedHover",
                                  "HalfSelectedDown", "HalfSelectedDisabled"};
const char* const kFullNames[] = {"FullSelectedNormal", "FullSelectedHover",
                                  "FullSelectedDown", "FullSelectedDisabled"};
// The gap between the box and its text.
const int kCheckTextGap = 2;

}  // namespace

CheckBoxButton::CheckBoxButton() = default;

bool CheckBoxButton::WantsReturnKey() const {
  return false;
}

const char* CheckBoxButton::GetTypeName() const {
  return "CheckBoxButton";
}

// False means only that the half state is not allowed. Setting the current state again succeeds
// without a repaint, and the click handler is not called from here.
bool CheckBoxButton::SetCheckState(int state) {
  if (state == kHalf && !allow_half_state_)
    return false;
  if (state == check_state_)
    return true;
  check_state_ = state;
  Invalidate(nullptr);
  return true;
}

bool CheckBoxButton::HandleMessage(UINT message,
                                   WPARAM wparam,
                                   LPARAM lparam,
                                   LRESULT* result) {
  // The wparam of these messages carries the modifier keys held. Returning before Button sees the
  // message means it starts no press and changes no look.
  if (!accept_modified_clicks_ &&
      (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) &&
      (wparam & (MK_CONTROL | MK_SHIFT))) {
    return false;
  }
  return Button::HandleMessage(message, wparam, lparam, result);
}

void CheckBoxButton::OnClick(int x, int y) {
  if (toggle_on_click_) {
    if (allow_half_state_)
      check_state_ = (check_state_ + 1) % 3;
    else
      check_state_ = check_state_ == kClear ? kFull : kClear;
    Invalidate(nullptr);
  }
  // Runs after the state has moved on, so a click handler reads the new value.
  Control::OnClick(x, y);
}

const Bitmap* CheckBoxButton::CurrentPicture() const {
  const int look = IsEnabled(false) ? state() : kDisabled;
  if (check_state_ == kHalf)
    return half_[look];
  if (check_state_ == kFull)
    return full_[look];
  return picture(look);
}

void CheckBoxButton::DrawFocusRect(Canvas* canvas, const RECT& text_box) {
  cairo_t* cr = canvas->cairo();
  cairo_save(cr);
  const double dashes[] = {1, 1};
  cairo_set_dash(cr, dashes, 2, 0);
  cairo_set_line_width(cr, 1);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_source_rgb(cr, 0, 0, 0);
  // The half pixel puts the one-pixel line on pixel centres. For text from 10 to 40 it runs from
  // 8.5 to 41.5, leaving one blank column on each side.
  cairo_rectangle(cr, text_box.left - 2 + 0.5, text_box.top - 2 + 0.5,
                  text_box.right - text_box.left + 3,
                  text_box.bottom - text_box.top + 3);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void CheckBoxButton::Paint(Canvas* canvas) {
  const Bitmap* box = CurrentPicture();
  const RECT local = GetLocalRect();
  if (!box)
    canvas->FillRect(local, kMissingPicture);
  else if (stretch_picture_)
    DrawStretchedHorizontally(canvas, box, local);
  else
    DrawNatural(canvas, box, 0, (GetHeight() - box->height()) / 2);
  if (text().empty())
    return;
  const uint32_t color = text_color_of(DrawnState());
  // A stretched or missing picture takes up the whole control, so the text is centred over it
  // instead of standing to its right.
  if (!box || stretch_picture_) {
    DrawTextEx(local, text(), std::wstring(), canvas,
               DT_CENTER | DT_VCENTER | DT_NOPREFIX, color, nullptr, 12, 0);
    if (HasFocus())
      DrawStretchedHorizontally(canvas, focus_picture(), local);
    return;
  }
  RECT rect = local;
  rect.left = box->width() + kCheckTextGap;
  DrawTextEx(rect, text(), std::wstring(), canvas, DT_VCENTER | DT_NOPREFIX,
             color, nullptr, 12, 0);
  if (HasFocus()) {
    RECT extent = {0, 0, 0, 0};
    // Uses the same rectangle and flags as the drawing above, so that the extent matches the text
    // the focus frame goes around.
    DrawTextEx(rect, text(), std::wstring(), canvas, DT_VCENTER | DT_NOPREFIX,
               color, &extent, 12, 0);
    DrawFocusRect(canvas, extent);
  }
}

void CheckBoxButton::ApplySkin(bool layout, SkinItem* item) {
  if (layout && item) {
    for (int look = 0; look < 4; ++look) {
      half_[look] = item->GetPicture(kHalfNames[look]);
      full_[look] = item->GetPicture(kFullNames[look]);
    }
  }
  Button::ApplySkin(layout, item);
}

}  // namespace velk_ui
