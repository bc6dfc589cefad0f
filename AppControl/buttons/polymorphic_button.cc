/*
 * Draws one slice of the strip that belongs to the button's drawn state, unscaled at the top left
 * corner.
 */
#include "AppControl/buttons/polymorphic_button.h"

#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/core/drawing/canvas.h"

PolymorphicButton::PolymorphicButton() = default;

PolymorphicButton::~PolymorphicButton() = default;

void PolymorphicButton::Paint(velk_ui::Canvas* canvas) {
  const velk_ui::Bitmap* strip = picture(DrawnState());
  // The count check also keeps the division below from dividing by zero.
  if (!strip || look_count_ < 1)
    return;
  // A strip 90 wide with 3 looks gives slices of 30, and look 2 runs from 60 up to, but not
  // including, 90.
  const int slice = strip->width() / look_count_;
  const RECT part = {slice * current_look_, 0, slice * current_look_ + slice,
                     strip->height()};
  velk_ui::Bitmap look;
  if (!strip->ExtractSubset(&look, part))
    return;
  canvas->DrawBitmap(look, 0, 0);
}
