// How the widgets lay their skin pictures over a rectangle. State and
// background pictures are nine-grids whose stretchable centre is the
// picture's middle pixel; bars and focus marks stretch along one axis only.
// A null picture draws nothing.

#ifndef UI_FRAMEWORK_WIDGETS_DRAWING_PICTURE_DRAWING_H_
#define UI_FRAMEWORK_WIDGETS_DRAWING_PICTURE_DRAWING_H_

#include <stdint.h>

#include "platform/types.h"

namespace velk_ui {

class Bitmap;
class Canvas;

// The nine-grid around the middle pixel. Narrower (or lower) than the
// picture, each outer piece is (destination size + 1) / 2 of the picture's
// edge, so a small bar keeps its rounded ends instead of shrinking them.
void DrawCentreStretched(Canvas* canvas,
                         const Bitmap* picture,
                         const RECT& dest,
                         uint8_t alpha = 255);
// Only the middle column stretches; the picture's full height covers the
// destination's height.
void DrawStretchedHorizontally(Canvas* canvas,
                               const Bitmap* picture,
                               const RECT& dest);
// Only the middle row stretches; the full width covers the destination's.
void DrawStretchedVertically(Canvas* canvas,
                             const Bitmap* picture,
                             const RECT& dest);
// The whole picture at its size, its top-left corner at (x, y).
void DrawNatural(Canvas* canvas, const Bitmap* picture, int x, int y);

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_DRAWING_PICTURE_DRAWING_H_
