/*
 * Draws skin pictures over a rectangle by choosing which part of the picture may stretch. Each
 * stretching function rejects undrawable input, lets CentreSpan work out the centre along its
 * stretching axes, and hands picture, centre and destination to the canvas's nine-piece drawing.
 * DrawNatural needs no centre and draws at a point.
 */
#include "ui_framework/widgets/drawing/picture_drawing.h"

#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/core/drawing/canvas.h"

namespace velk_ui {

namespace {

// The centre's start and end along one axis of |size| drawn over |dest|.
void CentreSpan(int size, int dest, LONG* start, LONG* end) {
  // For size 20 and dest 7, piece is 4 and the centre runs from 4 to 16, so the ends keep 4 pixels
  // each. For size 9 and dest 40 the last lines give 4 to 5, the one middle pixel.
  if (dest < size) {
    int piece = (dest + 1) / 2;
    *start = piece;
    *end = size - piece;
    if (*end < *start)
      *end = *start;
    return;
  }
  *start = size / 2;
  *end = size / 2 + 1;
}

bool Drawable(const Bitmap* picture, const RECT& dest) {
  return picture && !picture->empty() && dest.right > dest.left &&
         dest.bottom > dest.top;
}

}  // namespace

void DrawCentreStretched(Canvas* canvas,
                         const Bitmap* picture,
                         const RECT& dest,
                         uint8_t alpha) {
  if (!Drawable(picture, dest))
    return;
  RECT center;
  CentreSpan(picture->width(), dest.right - dest.left, &center.left,
             &center.right);
  CentreSpan(picture->height(), dest.bottom - dest.top, &center.top,
             &center.bottom);
  canvas->DrawBitmapNine(*picture, center, dest, alpha);
}

void DrawStretchedHorizontally(Canvas* canvas,
                               const Bitmap* picture,
                               const RECT& dest) {
  if (!Drawable(picture, dest))
    return;
  // A centre spanning the full height leaves no top or bottom pieces, so only the columns are
  // divided.
  RECT center = {0, 0, 0, picture->height()};
  CentreSpan(picture->width(), dest.right - dest.left, &center.left,
             &center.right);
  canvas->DrawBitmapNine(*picture, center, dest);
}

void DrawStretchedVertically(Canvas* canvas,
                             const Bitmap* picture,
                             const RECT& dest) {
  if (!Drawable(picture, dest))
    return;
  RECT center = {0, 0, picture->width(), 0};
  CentreSpan(picture->height(), dest.bottom - dest.top, &center.top,
             &center.bottom);
  canvas->DrawBitmapNine(*picture, center, dest);
}

void DrawNatural(Canvas* canvas, const Bitmap* picture, int x, int y) {
  if (picture && !picture->empty())
    canvas->DrawBitmap(*picture, x, y);
}

}  // namespace velk_ui
