// An image whose skin picture is a default that stands in until the owner
// sets a replaceable picture (a user's head picture, a song's photo). The
// replaceable picture can be cut by a mask picture of the skin and can fade
// in over half a second.

#ifndef UI_FRAMEWORK_WIDGETS_IMAGE_DEFAULT_IMAGE_H_
#define UI_FRAMEWORK_WIDGETS_IMAGE_DEFAULT_IMAGE_H_

#include <memory>

#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/widgets/image/image.h"

namespace velk_ui {

class SingleIntValueAnimate;

class DefaultImage : public Image {
 public:
  static constexpr int kFadeMilliseconds = 500;

  DefaultImage();
  ~DefaultImage() override;

  const char* GetTypeName() const override;
  void Paint(Canvas* canvas) override;
  void ApplySkin(bool layout, SkinItem* item) override;

  // Shows |picture| (a copy sharing its pixels; null: the default again).
  // The same picture changes nothing.
  void SetImage(const Bitmap* picture);
  const Bitmap* image() const { return image_.empty() ? nullptr : &image_; }

  // |picture| stretched over the control, its pixels taking the mask's
  // alpha (transparent where the mask has no pixel).
  Bitmap ComposeMasked(const Bitmap& picture) const;

  void set_fade(bool fade) { fade_ = fade; }
  void set_default_under(bool under) { default_under_ = under; }
  void set_picture_offset(int x, int y) {
    offset_x_ = x;
    offset_y_ = y;
  }
  int picture_alpha() const { return picture_alpha_; }
  const Bitmap* mask() const { return mask_; }

 private:
  void ReleasePicture();
  void OnFadeValue(int value);
  void PaintOverDefault(Canvas* canvas);

  Bitmap image_;
  int offset_x_ = 0;
  int offset_y_ = 0;
  bool default_under_ = false;
  int picture_alpha_ = 0;
  std::shared_ptr<SingleIntValueAnimate> fade_animation_;
  bool fade_ = false;
  const Bitmap* mask_ = nullptr;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_IMAGE_DEFAULT_IMAGE_H_
