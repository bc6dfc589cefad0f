// A picture the person moves, and with its frame shown resizes, behind the
// control's rectangle, which works as a viewport: what lies under it can be
// cut out as a new bitmap (a square head picture out of a chosen photo).

#ifndef UI_FRAMEWORK_WIDGETS_PICTURE_PICTURE_CONTROL_H_
#define UI_FRAMEWORK_WIDGETS_PICTURE_PICTURE_CONTROL_H_

#include <stdint.h>

#include <functional>
#include <memory>

#include "ui_framework/core/controls/control.h"
#include "ui_framework/core/drawing/text_drawing.h"

namespace velk_ui {

class Bitmap;

class PictureControl : public Control {
 public:
  typedef std::function<void(PictureControl*, Canvas*)> OverlayFunction;

  // What a point of the frame grabs (HitTestFrame): edges and corners
  // resize, the inside moves.
  enum Grip {
    kOutside = 0,
    kInside = 2,
    kLeft = 10,
    kRight = 11,
    kTop = 12,
    kTopLeft = 13,
    kTopRight = 14,
    kBottom = 15,
    kBottomLeft = 16,
    kBottomRight = 17,
  };

  PictureControl();
  ~PictureControl() override;

  // The first picture given stays the source that every new size is
  // fitted from; each call shows |picture| fitted, its frame at the origin.
  void SetPicture(std::shared_ptr<Bitmap> picture);
  // What the viewport shows, as a new bitmap in |out|; false without a
  // picture.
  bool RenderSelection(Bitmap* out) const;

  int HitTestFrame(int x, int y) const;
  // |picture| scaled to cover the control when it is larger both ways.
  std::shared_ptr<Bitmap> FitPicture(const std::shared_ptr<Bitmap>& picture);
  void UpdateSizeLimits();

  void set_picture_origin(int x, int y) {
    origin_x_ = x;
    origin_y_ = y;
  }
  void set_display_scale(float scale) { scale_ = scale; }
  void set_axes_swapped(bool swapped) { axes_swapped_ = swapped; }
  void set_size_percents(int minimum, int maximum) {
    min_percent_ = minimum;
    max_percent_ = maximum;
  }
  void set_show_frame(bool show) { show_frame_ = show; }
  void set_overlay_function(OverlayFunction function) {
    overlay_ = std::move(function);
  }
  const RECT& frame() const { return frame_; }
  const RectF& viewport() const { return viewport_; }
  const std::shared_ptr<Bitmap>& displayed_picture() const {
    return displayed_;
  }
  // The frame's size limits.
  int min_frame_width() const { return min_width_; }
  int max_frame_width() const { return max_width_; }
  int min_frame_height() const { return min_height_; }
  int max_frame_height() const { return max_height_; }

  const char* GetTypeName() const override;
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override;
  void Paint(Canvas* canvas) override;
  bool OnMouseDown(const MouseEvent& event) override;
  bool OnMouseMove(const MouseEvent& event) override;
  bool OnMouseUp(const MouseEvent& event) override;
  void ApplySkin(bool layout, SkinItem* item) override;

 private:
  // The frame's edges that follow the pointer while it resizes.
  bool ResizeEdges(int dx, int dy);
  // The whole frame following the pointer, kept over the viewport.
  bool MoveFrame(int dx, int dy);

  int origin_x_ = 0;
  int origin_y_ = 0;
  RectF viewport_ = {0, 0, 0, 0};
  int drag_x_ = -1;
  int drag_y_ = -1;
  int drag_mode_ = kOutside;
  RECT frame_ = {0, 0, 0, 0};
  RECT frame_at_drag_ = {0, 0, 0, 0};
  float scale_ = 1.0f;
  bool axes_swapped_ = false;
  std::shared_ptr<Bitmap> displayed_;
  std::shared_ptr<Bitmap> source_;
  OverlayFunction overlay_;
  int max_percent_ = 200;
  int min_percent_ = 10;
  int min_width_ = 0;
  int max_width_ = 100;
  int min_height_ = 0;
  int max_height_ = 100;
  bool show_frame_ = false;
  const Bitmap* background_ = nullptr;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_PICTURE_PICTURE_CONTROL_H_
