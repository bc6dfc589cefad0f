/*
 * Shows a replaceable picture instead of, or over, the skin's default picture, which the base
 * class holds. SetImage drops the running fade, takes the new picture and either shows it at once
 * or gives the animator a job that raises picture_alpha_. Each step repaints, and Paint reads that
 * alpha and default_under_ to choose what to draw. The mask is used only when painting over the
 * default in fit mode.
 */
#include "ui_framework/widgets/image/default_image.h"

#include "ui_framework/core/animation/animator.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/skin/skin_item.h"

namespace velk_ui {

namespace {

// Compares the pixel address and the geometry, not the colours. Null and empty count as the same,
// so setting null on a control without a picture changes nothing.
bool SamePicture(const Bitmap& a, const Bitmap* b) {
  if (!b || b->empty())
    return a.empty();
  return a.pixels() == b->pixels() && a.width() == b->width() &&
         a.height() == b->height() && a.row_bytes() == b->row_bytes();
}

}  // namespace

DefaultImage::DefaultImage() = default;

DefaultImage::~DefaultImage() {
  // The fade's callback captures this control, so its job leaves the animator before the members
  // go.
  ReleasePicture();
  fade_animation_.reset();
}

const char* DefaultImage::GetTypeName() const {
  return "DefaultImage";
}

void DefaultImage::ReleasePicture() {
  image_.Reset();
  if (fade_animation_) {
    if (Animator* animator = Animator::Current())
      animator->RemoveJob(fade_animation_);
  }
}

void DefaultImage::SetImage(const Bitmap* picture) {
  if (SamePicture(image_, picture))
    return;
  ReleasePicture();
  Invalidate(nullptr);
  if (picture)
    image_ = *picture;
  if (!fade_) {
    picture_alpha_ = alpha();
    return;
  }
  // Hidden until the animator delivers a value, so a paint in between does not flash the full
  // picture.
  picture_alpha_ = 0;
  if (!picture)
    return;
  if (!fade_animation_) {
    fade_animation_ = std::make_shared<SingleIntValueAnimate>(
        0, alpha(), [this](int value) { OnFadeValue(value); }, &Lerp);
    fade_animation_->set_delay(0);
    fade_animation_->set_duration(kFadeMilliseconds);
  }
  Animator::Instance()->AddJob(fade_animation_, true);
}

void DefaultImage::OnFadeValue(int value) {
  picture_alpha_ = value;
  Invalidate(nullptr);
}

Bitmap DefaultImage::ComposeMasked(const Bitmap& picture) const {
  Bitmap composed;
  if (!composed.Allocate(GetWidth(), GetHeight()))
    return composed;
  {
    // The block ends the canvas before the loop works on the pixels directly.
    Canvas canvas(composed);
    canvas.DrawBitmapRect(picture, nullptr, GetLocalRect());
  }
  for (int y = 0; y < composed.height(); ++y) {
    for (int x = 0; x < composed.width(); ++x) {
      // Outside the mask nothing is kept.
      const bool inside = mask_ && x < mask_->width() && y < mask_->height();
      const uint32_t m = inside ? mask_->At(x, y) >> 24 : 0;
      const float factor = static_cast<float>(m) / 255.0f;
      uint32_t& pixel = composed.At(x, y);
      // The mask's alpha replaces the pixel's own and scales each colour byte: with m = 128, a
      // byte of 200 becomes 200 * 128 / 255 = 100.
      uint32_t out = m << 24;
      for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t c = (pixel >> shift) & 0xFF;
        out |= static_cast<uint32_t>(c * factor) << shift;
      }
      pixel = out;
    }
  }
  return composed;
}

void DefaultImage::PaintOverDefault(Canvas* canvas) {
  const bool has_picture = !image_.empty();
  if (!has_picture || picture_alpha_ <= alpha())
    PaintPicture(canvas, picture());
  if (!has_picture)
    return;
  const RECT local = GetLocalRect();
  switch (draw_mode()) {
    case kNatural:
      canvas->DrawBitmap(image_, offset_x_, offset_y_,
                         static_cast<uint8_t>(picture_alpha_));
      break;
    case kFit:
      if (mask_) {
        Bitmap composed = ComposeMasked(image_);
        if (!composed.empty())
          canvas->DrawBitmapRect(composed, nullptr, local);
      } else {
        DrawPicture(picture_alpha_, &image_, *this, canvas, local);
      }
      break;
    default:
      DrawPicture(picture_alpha_, &image_, *this, canvas, local);
      break;
  }
}

void DefaultImage::Paint(Canvas* canvas) {
  if (default_under_) {
    PaintOverDefault(canvas);
    return;
  }
  if (image_.empty())
    PaintPicture(canvas, picture());
  else
    DrawPicture(picture_alpha_, &image_, *this, canvas, GetLocalRect());
}

void DefaultImage::ApplySkin(bool layout, SkinItem* item) {
  Image::ApplySkin(layout, item);
  // Unlike the base class's picture, a mask whose name does not load is cleared, not kept.
  if (layout && item)
    mask_ = item->GetPicture("MaskOwnerBitmap");
}

}  // namespace velk_ui
