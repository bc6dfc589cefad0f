// The skinned scroll bar: an up (left) button, a down (right) button, a
// slider and the two page areas between them, over a scroll record like the
// system's. The owner keeps the record in step with its content and follows
// the scroll handler; held buttons and page areas repeat (after 500 ms,
// every 50 ms) through the framework's timer service.

#ifndef UI_FRAMEWORK_WIDGETS_SCROLL_SCROLL_BAR_CONTROL_H_
#define UI_FRAMEWORK_WIDGETS_SCROLL_SCROLL_BAR_CONTROL_H_

#include <functional>

#include "ui_framework/core/controls/control.h"

namespace velk_ui {

class Bitmap;

// The scroll record; |mask| says which fields a SetScrollInfo sets.
struct ScrollInfo {
  enum Mask { kRange = 0x1, kPage = 0x2, kPosition = 0x4, kTrack = 0x10 };
  int size = 28;
  int mask = 0;
  int minimum = 0;
  int maximum = 0;
  int page = 0;
  int position = 0;
  int track_position = 0;
};

class ScrollBarControl : public Control {
 public:
  enum Part {
    kNoPart = -1,
    kUpButton = 0,
    kDownButton = 1,
    kPageBefore = 2,
    kPageAfter = 3,
    kSlider = 4,
  };
  enum PartState { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3 };
  enum RepeatMode { kNoRepeat = -1, kRepeatDelay = 0, kRepeating = 1 };
  static constexpr int kRepeatDelayMs = 500;
  static constexpr int kRepeatIntervalMs = 50;

  typedef std::function<bool(const MouseEvent&)> WheelHook;
  typedef std::function<void(ScrollBarControl*)> ScrollHandler;

  ScrollBarControl();
  ~ScrollBarControl() override;

  void SetBounds(const RECT* rect) override;
  const char* GetTypeName() const override;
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

  // Sets the fields |info.mask| names, clamps the position, lays out;
  // answers 0.
  int SetScrollInfo(const ScrollInfo& info);
  int SetScrollPos(int position);
  void SetScrollPage(int page);
  const ScrollInfo& scroll_info() const { return info_; }
  void SetScrollHandler(ScrollHandler handler) {
    handler_ = std::move(handler);
  }
  void SetWheelHook(WheelHook hook) { wheel_hook_ = std::move(hook); }

  // 1 vertical, 0 horizontal.
  void set_orientation(int orientation) { vertical_ = orientation != 0; }
  void set_line_step(int step) { line_step_ = step; }
  void set_min_slider_length(int length) { min_slider_length_ = length; }
  int line_step() const { return line_step_; }

  void Layout();
  int HitTestPart(int x, int y) const;
  const RECT& part_rect(int part) const { return parts_[part].rect; }
  int part_state(int part) const { return parts_[part].state; }
  // Shows a part's look without the mouse (previews).
  void SetPartState(int part, int state);
  int repeat_mode() const { return repeat_mode_; }

 private:
  struct PartRecord {
    RECT rect = {0, 0, 0, 0};
    int state = kNormal;
  };
  // The picture rows: up, down and slider, each in the four states.
  enum PictureRow { kUpPictures = 0, kDownPictures = 4, kSliderPictures = 8 };

  // Coordinates along the bar (y when vertical, x when horizontal).
  int Along(int x, int y) const { return vertical_ ? y : x; }
  int Length() const { return vertical_ ? GetHeight() : GetWidth(); }
  int Across() const { return vertical_ ? GetWidth() : GetHeight(); }
  int PictureLength(const Bitmap* picture) const;
  // A rectangle from |start| to |end| along the bar, full across.
  RECT Span(int start, int end) const;
  int Start(const RECT& rect) const { return vertical_ ? rect.top : rect.left; }
  int End(const RECT& rect) const {
    return vertical_ ? rect.bottom : rect.right;
  }
  bool AnyPressed() const;
  void ClearStates(int state);
  void StartRepeat(int mode);
  void StopRepeat();
  void OnRepeatTimer();
  void RepeatStep();
  void TrackMouse(int x, int y);
  void DragSlider(int x, int y);
  void PaintPart(Canvas* canvas, int part, int row);

  WheelHook wheel_hook_;
  ScrollHandler handler_;
  bool vertical_ = true;
  ScrollInfo info_;
  PartRecord parts_[5];
  const Bitmap* pictures_[13] = {};
  int repeat_mode_ = kNoRepeat;
  void* repeat_timer_ = nullptr;
  POINT last_point_ = {0, 0};
  int drag_offset_ = 0;
  int min_slider_length_ = 50;
  int line_step_ = 16;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_SCROLL_SCROLL_BAR_CONTROL_H_
