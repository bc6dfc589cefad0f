// The skinned slider: an integer between a minimum and a maximum shown as
// a thumb over a track whose part before the thumb (the front) has its own
// picture, with an optional second value (the cache position) drawn as a
// further bar. It serves as the play-progress bar, the volume bar and, not
// interactive and without a thumb, as a plain progress bar.

#ifndef UI_FRAMEWORK_WIDGETS_TRACK_BAR_TRACK_BAR_CONTROL_H_
#define UI_FRAMEWORK_WIDGETS_TRACK_BAR_TRACK_BAR_CONTROL_H_

#include <stdint.h>

#include <functional>

#include "ui_framework/core/controls/control.h"

namespace velk_ui {

class Bitmap;

class TrackBarControl : public Control {
 public:
  typedef std::function<void(TrackBarControl*)> Handler;
  enum ThumbState { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3 };

  TrackBarControl();
  ~TrackBarControl() override;

  // No handler fires; the values are pulled into the new range.
  void SetRange(int minimum, int maximum);
  // Clamped; the position-changed handler fires when it changed.
  void SetPos(int value);
  void SetCachePos(int value);
  void SetPosChangedHandler(Handler handler) {
    pos_changed_ = std::move(handler);
  }
  void SetReleasedHandler(Handler handler) { released_ = std::move(handler); }
  void SetPressedHandler(Handler handler) { pressed_ = std::move(handler); }
  void SetMouseMoveHandler(Handler handler) {
    mouse_move_ = std::move(handler);
  }

  virtual void SetThumbVisible(bool visible);
  virtual void UpdateLayout();
  virtual void SetThumbState(int state);

  void SetBounds(const RECT* rect) override;
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override;
  void Paint(Canvas* canvas) override;
  bool OnMouseDown(const MouseEvent& event) override;
  bool OnMouseMove(const MouseEvent& event) override;
  bool OnMouseUp(const MouseEvent& event) override;
  bool OnMouseWheel(const MouseEvent& event) override;
  void OnMouseLeave() override;
  void ApplySkin(bool layout, SkinItem* item) override;
  const char* GetTypeName() const override;

  // The value a point of the bar stands for; the current position where the
  // bar has no room to map (no wider, or higher, than its thumb).
  int ValueAtPoint(int x, int y) const;

  int position() const { return position_; }
  int minimum() const { return minimum_; }
  int maximum() const { return maximum_; }
  int cache_position() const { return cache_position_; }
  int thumb_state() const { return thumb_state_; }
  bool thumb_visible() const { return thumb_visible_; }
  RECT ThumbRect() const;
  const RECT& front_rect() const { return front_; }
  const RECT& cache_rect() const { return cache_; }
  const RECT& track_rect() const { return track_; }
  int thumb_width() const { return thumb_width_; }
  int thumb_height() const { return thumb_height_; }

  void set_show_cache(bool show) { show_cache_ = show; }
  void set_cache_over_front(bool over) { cache_over_front_ = over; }
  void set_interactive(bool interactive) { interactive_ = interactive; }
  bool interactive() const { return interactive_; }
  void set_vertical(bool vertical) { vertical_ = vertical ? 1 : 0; }
  // -1: the system's wheel-scroll-lines setting.
  void set_wheel_step(int step) { wheel_step_ = step; }
  void SetTrackInset(bool inset);

 private:
  enum Picture {
    kThumbNormal = 0,
    kThumbHover,
    kThumbDown,
    kThumbDisabled,
    kFront,
    kCache,
    kBackground,
    kPictureCount
  };

  int Clamp(int value) const;
  void SetValueFromPoint(const MouseEvent& event);
  void LayoutHorizontal(int width, int height, int range);
  void LayoutVertical(int width, int height, int range);

  Handler pos_changed_;
  Handler released_;
  Handler pressed_;
  Handler mouse_move_;
  int position_ = 0;
  int minimum_ = 0;
  int maximum_ = 0;
  int cache_position_ = 0;
  bool show_cache_ = false;
  bool cache_over_front_ = false;
  bool interactive_ = true;
  bool thumb_visible_ = true;
  uint32_t vertical_ = 0;
  int thumb_width_ = 0;
  int thumb_height_ = 0;
  int thumb_x_ = 0;
  int thumb_y_ = 0;
  int thumb_state_ = kNormal;
  RECT front_ = {0, 0, 0, 0};
  RECT cache_ = {0, 0, 0, 0};
  RECT track_ = {0, 0, 0, 0};
  const Bitmap* pictures_[kPictureCount] = {};
  int wheel_step_ = -1;
  bool track_inset_ = true;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_TRACK_BAR_TRACK_BAR_CONTROL_H_
