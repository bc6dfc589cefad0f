// A skin picture over the control: at its size, fitted, as a nine-grid or
// tiled; with a caption in the image colour, or, without a picture, filled
// with that colour.

#ifndef UI_FRAMEWORK_WIDGETS_IMAGE_IMAGE_H_
#define UI_FRAMEWORK_WIDGETS_IMAGE_IMAGE_H_

#include <stdint.h>

#include "ui_framework/core/controls/control.h"

namespace velk_ui {

class Bitmap;

class Image : public Control {
 public:
  enum DrawMode { kNatural = 0, kFit = 1, kCentreStretched = 2, kTiled = 3 };

  Image();
  ~Image() override;

  const char* GetTypeName() const override;
  void Paint(Canvas* canvas) override;
  void ApplySkin(bool layout, SkinItem* item) override;

  // |picture| drawn by the control's draw mode over |dest| at |alpha|.
  static void DrawPicture(int alpha,
                          const Bitmap* picture,
                          const Image& image,
                          Canvas* canvas,
                          const RECT& dest);

  const Bitmap* picture() const { return picture_; }
  void set_picture(const Bitmap* picture) { picture_ = picture; }
  uint32_t color() const { return color_; }
  void set_color(uint32_t color) { color_ = color; }
  int alpha() const { return alpha_; }
  void set_alpha(int alpha) { alpha_ = alpha; }
  int draw_mode() const { return draw_mode_; }
  void set_draw_mode(int mode) { draw_mode_ = mode; }

 protected:
  // The Image painting of |picture|: the picture and its caption, or the
  // colour fill without one.
  void PaintPicture(Canvas* canvas, const Bitmap* picture);

 private:
  const Bitmap* picture_ = nullptr;
  uint32_t color_ = 0;
  int alpha_ = 255;
  int draw_mode_ = kFit;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_IMAGE_IMAGE_H_
