/*
 * Draws a skin picture over a control in one of four modes, or fills the control when there is no
 * picture. Paint goes through PaintPicture to the static DrawPicture, which clamps the alpha and
 * picks the drawing by the draw mode; DefaultImage uses the same two steps for its own painting.
 * Skin pictures are borrowed: the pointers are kept and swapped here, never deleted.
 */
#include "ui_framework/widgets/image/image.h"

#include <cairo.h>

#include <algorithm>

#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/drawing/text_drawing.h"
#include "ui_framework/core/skin/skin_item.h"
#include "ui_framework/widgets/drawing/picture_drawing.h"

namespace velk_ui {

namespace {

// A bare cast would wrap: 256 would become 0 and the picture would vanish.
uint8_t ClampAlpha(int alpha) {
  return static_cast<uint8_t>(std::clamp(alpha, 0, 255));
}

void DrawFitted(Canvas* canvas,
                const Bitmap& picture,
                const RECT& dest,
                uint8_t alpha) {
  const int width = dest.right - dest.left;
  const int height = dest.bottom - dest.top;
  if (width == picture.width() && height == picture.height()) {
    canvas->DrawBitmap(picture, dest.left, dest.top, alpha);
    return;
  }
  // The smaller ratio keeps the whole picture inside: 100 x 50 in 100 x 100 gives min(1, 2) = 1,
  // so it stays 100 x 50 and starts at y = 25. DrawPicture has turned away empty pictures, so
  // neither division is by zero.
  const double scale = std::min(static_cast<double>(width) / picture.width(),
                                static_cast<double>(height) / picture.height());
  const int scaled_width = static_cast<int>(picture.width() * scale);
  const int scaled_height = static_cast<int>(picture.height() * scale);
  const int x = dest.left + (width - scaled_width) / 2;
  const int y = dest.top + (height - scaled_height) / 2;
  canvas->DrawBitmapRect(
      picture, nullptr, RECT{x, y, x + scaled_width, y + scaled_height}, alpha);
}

void DrawTiled(Canvas* canvas,
               const Bitmap& picture,
               const RECT& area,
               uint8_t alpha) {
  cairo_surface_t* surface = picture.CreateSurface();
  if (!surface)
    return;
  cairo_t* cr = canvas->cairo();
  cairo_save(cr);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_set_source(cr, pattern);
  cairo_rectangle(cr, area.left, area.top, area.right - area.left,
                  area.bottom - area.top);
  // The clip bounds the paint to the area, and cairo_restore lifts it again for what is drawn
  // later on this canvas.
  cairo_clip(cr);
  cairo_paint_with_alpha(cr, alpha / 255.0);
  cairo_restore(cr);
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(surface);
}

}  // namespace

Image::Image() = default;

Image::~Image() = default;

const char* Image::GetTypeName() const {
  return "Image";
}

// static
void Image::DrawPicture(int alpha,
                        const Bitmap* picture,
                        const Image& image,
                        Canvas* canvas,
                        const RECT& dest) {
  if (!picture || picture->empty())
    return;
  const uint8_t opacity = ClampAlpha(alpha);
  switch (image.draw_mode()) {
    case kNatural:
      canvas->DrawBitmap(*picture, 0, 0, opacity);
      break;
    case kFit:
      DrawFitted(canvas, *picture, dest, opacity);
      break;
    case kCentreStretched:
      DrawCentreStretched(canvas, picture, dest, opacity);
      break;
    case kTiled:
      DrawTiled(canvas, *picture, image.GetLocalRect(), opacity);
      break;
    default:
      break;
  }
}

void Image::PaintPicture(Canvas* canvas, const Bitmap* picture) {
  const RECT local = GetLocalRect();
  // The fill uses the colour's own alpha, not alpha_, and no caption is drawn over it.
  if (!picture) {
    canvas->FillRect(local, color_);
    return;
  }
  DrawPicture(alpha_, picture, *this, canvas, local);
  if (!text().empty()) {
    DrawTextEx(local, text(), std::wstring(), canvas, DT_CENTER | DT_VCENTER,
               color_, nullptr, text_size(), 0);
  }
}

void Image::Paint(Canvas* canvas) {
  PaintPicture(canvas, picture_);
}

// The picture and the colour are read only in a layout pass with an item; other passes go straight
// to Control.
void Image::ApplySkin(bool layout, SkinItem* item) {
  if (layout && item) {
    // A name that does not load keeps the picture there is.
    if (const Bitmap* picture = item->GetPicture("Bitmap"))
      picture_ = picture;
    if (const uint32_t* color = item->GetColor("ImageColor"))
      color_ = *color;
  }
  Control::ApplySkin(layout, item);
}

}  // namespace velk_ui
