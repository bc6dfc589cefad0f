/*
 * Draws a bar with a thumb, a filled front and an optional cache stretch, and lets the mouse and
 * wheel move its position. Changes of range, position, cache, bounds or skin go through
 * UpdateLayout, which turns values into the rectangles that Paint draws. Mouse points take the
 * opposite way, through ValueAtPoint into SetPos, which lays out again and then tells the
 * listener. The thumb state is also the drag flag: a press sets it, and moves change the value for
 * as long as it stays set.
 */
#include "ui_framework/widgets/track_bar/track_bar_control.h"

#include <stdint.h>

#include <algorithm>

#include "platform/display.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/input/mouse_event.h"
#include "ui_framework/core/skin/skin_item.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/drawing/picture_drawing.h"

namespace velk_ui {

namespace {

// The order is fixed: ApplySkin fills pictures_ by position in this list, and Paint uses the thumb
// state directly as an index into it. There must be at least kPictureCount names.
const char* const kTrackPictureNames[] = {
    "TrackBarThumbNormal", "TrackBarThumbHover",
    "TrackBarThumbDown",   "TrackBarThumbDisable",
    "TrackBarFront",       "TrackBarCache",
    "Background"};
const int kTrackArrowCursor = 0x7F00;  // IDC_ARROW
const int kHandCursor = 0x7F89;        // IDC_HAND

// a * b / c with the product in 64 bits: a bar of a long song in
// milliseconds overflows 32 bits long before the quotient does.
int MulDivTruncate(int a, int b, int c) {
  // For example 300000 * 8000 / 600000 passes through 2400000000, too large for an int, and still
  // gives 4000. The divisor must not be zero; UpdateLayout sees to that for the layout methods.
  return static_cast<int>(static_cast<int64_t>(a) * b / c);
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right &&
         a.bottom == b.bottom;
}

int SystemWheelLines() {
  UINT lines = 3;
  if (!SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0))
    lines = 3;
  return static_cast<int>(lines);
}

}  // namespace

TrackBarControl::TrackBarControl() = default;

TrackBarControl::~TrackBarControl() {
  pos_changed_ = nullptr;
  released_ = nullptr;
  pressed_ = nullptr;
  mouse_move_ = nullptr;
}

const char* TrackBarControl::GetTypeName() const {
  return "TrackBarControl";
}

int TrackBarControl::Clamp(int value) const {
  if (value < minimum_)
    return minimum_;
  if (value > maximum_)
    return maximum_;
  return value;
}

void TrackBarControl::SetRange(int minimum, int maximum) {
  if (minimum == minimum_ && maximum == maximum_)
    return;
  minimum_ = minimum;
  maximum_ = maximum;
  // Both positions are pulled into the new range without a call to pos_changed_: at position 80, a
  // new range of 0 to 50 gives 50 silently.
  position_ = Clamp(position_);
  cache_position_ = Clamp(cache_position_);
  UpdateLayout();
}

void TrackBarControl::SetPos(int value) {
  // Clamping comes before the comparison, so asking for 150 on a bar already at its maximum of 100
  // neither repaints nor notifies. The listener is called last and finds the new position and
  // layout in place.
  value = Clamp(value);
  if (value == position_)
    return;
  position_ = value;
  UpdateLayout();
  if (pos_changed_)
    pos_changed_(this);
}

void TrackBarControl::SetCachePos(int value) {
  value = Clamp(value);
  if (value == cache_position_)
    return;
  cache_position_ = value;
  UpdateLayout();
}

void TrackBarControl::SetThumbVisible(bool visible) {
  if (visible == thumb_visible_)
    return;
  thumb_visible_ = visible;
  Invalidate(nullptr);
}

void TrackBarControl::SetThumbState(int state) {
  if (state == thumb_state_)
    return;
  thumb_state_ = state;
  Invalidate(nullptr);
}

void TrackBarControl::SetTrackInset(bool inset) {
  if (inset == track_inset_)
    return;
  track_inset_ = inset;
  Invalidate(nullptr);
}

void TrackBarControl::LayoutHorizontal(int width, int height, int range) {
  // The inset takes half a thumb off each end, so the thumb's centre rather than its edge travels
  // the track: a width of 200 with a thumb of 20 leaves 10 to 190.
  if (track_inset_) {
    track_.left += thumb_width_ / 2;
    track_.right -= thumb_width_ / 2;
  }
  thumb_y_ = (height - thumb_height_) / 2;
  const int track_width = track_.right - track_.left;
  // This is the thumb's left edge. With width 200, thumb 20, no inset and a range of 0 to 100,
  // position 50 gives 100, while position 100 gives 200 and is pulled back to 180 to stay inside
  // the bar.
  thumb_x_ = MulDivTruncate(position_ - minimum_, track_width, range);
  if (thumb_x_ + thumb_width_ > width)
    thumb_x_ = width - thumb_width_;
  // The front reaches to the middle of the thumb, except at the minimum, where it is empty instead
  // of showing half a thumb's width.
  const int front_right =
      position_ > minimum_ ? thumb_x_ + thumb_width_ / 2 : track_.left;
  front_ = RECT{track_.left, 0, front_right, track_.bottom};
  cache_ = RECT{track_.left, 0,
                track_.left + MulDivTruncate(cache_position_ - minimum_,
                                             track_width, range),
                height};
}

void TrackBarControl::LayoutVertical(int width, int height, int range) {
  if (track_inset_) {
    track_.top += thumb_height_ / 2;
    track_.bottom -= thumb_height_ / 2;
  }
  thumb_x_ = (width - thumb_width_) / 2;
  const int track_height = track_.bottom - track_.top;
  // Values grow upwards, so the thumb's top is measured from the bottom edge. With height 200,
  // thumb 20, no inset and a range of 0 to 100, position 50 gives 80; position 100 would give -20
  // and is held at 0.
  thumb_y_ = std::max(
      0, height - MulDivTruncate(position_ - minimum_, track_height, range) -
             thumb_height_);
  const int front_top =
      position_ > minimum_ ? thumb_y_ + thumb_height_ / 2 : track_.bottom;
  front_ = RECT{0, front_top, track_.right, track_.bottom};
  cache_ = RECT{0,
                track_.bottom - MulDivTruncate(cache_position_ - minimum_,
                                               track_height, range),
                width, track_.bottom};
}

void TrackBarControl::UpdateLayout() {
  // An empty or reversed range keeps the last layout, and the divisions below never see a range of
  // zero.
  if (maximum_ <= minimum_)
    return;
  const int width = GetWidth();
  const int height = GetHeight();
  const int old_x = thumb_x_;
  const int old_y = thumb_y_;
  const RECT old_front = front_;
  const RECT old_cache = cache_;
  const RECT old_track = track_;
  // Starts afresh from the full rectangle each time, because the inset narrows track_ in place and
  // would otherwise add up from one layout to the next.
  track_ = GetLocalRect();
  if (vertical_)
    LayoutVertical(width, height, maximum_ - minimum_);
  else
    LayoutHorizontal(width, height, maximum_ - minimum_);
  // Many value changes are smaller than a pixel: with a range of 600000 on 200 pixels, one pixel
  // covers 3000, so a step of 1000 often needs no repaint.
  if (old_x == thumb_x_ && old_y == thumb_y_ && SameRect(old_front, front_) &&
      SameRect(old_cache, cache_) && SameRect(old_track, track_)) {
    return;
  }
  Invalidate(nullptr);
}

RECT TrackBarControl::ThumbRect() const {
  if (vertical_) {
    const int x = (GetWidth() - thumb_width_) / 2;
    return RECT{x, thumb_y_, x + thumb_width_, thumb_y_ + thumb_height_};
  }
  const int y = (GetHeight() - thumb_height_) / 2;
  return RECT{thumb_x_, y, thumb_x_ + thumb_width_, y + thumb_height_};
}

void TrackBarControl::SetBounds(const RECT* rect) {
  Control::SetBounds(rect);
  UpdateLayout();
}

void TrackBarControl::Paint(Canvas* canvas) {
  DrawCentreStretched(canvas, pictures_[kBackground], track_);
  // What is drawn later covers what came before, so the flag decides whether the cache lies under
  // or over the front; the thumb is on top either way.
  if (show_cache_ && !cache_over_front_)
    DrawCentreStretched(canvas, pictures_[kCache], cache_);
  DrawCentreStretched(canvas, pictures_[kFront], front_);
  if (show_cache_ && cache_over_front_)
    DrawCentreStretched(canvas, pictures_[kCache], cache_);
  if (thumb_visible_) {
    // Only the bar's own flag counts: a bar in a disabled panel keeps its
    // thumb.
    const int look = IsEnabled(false) ? thumb_state_ : kThumbDisabled;
    DrawCentreStretched(canvas, pictures_[look], ThumbRect());
  }
}

// Finds the value that would centre the thumb on the point. With width 220, thumb 20 and a range
// of 0 to 100, the span is 200: x = 110 gives offset 100 and value 50, while x = 0 gives -5, which
// is clamped to 0. A vertical bar counts y from the bottom.
int TrackBarControl::ValueAtPoint(int x, int y) const {
  x = std::max(x, 0);
  y = std::max(y, 0);
  const int64_t range = static_cast<int64_t>(maximum_) - minimum_;
  int64_t offset = 0;
  int span = 0;
  if (vertical_) {
    span = GetHeight() - thumb_height_;
    offset = GetHeight() - thumb_height_ / 2 - y;
  } else {
    span = GetWidth() - thumb_width_;
    offset = x - thumb_width_ / 2;
  }
  // With no room for the thumb to travel, the position stays as it is and the division by zero is
  // avoided.
  if (span <= 0)
    return position_;
  const int64_t value = minimum_ + offset * range / span;
  // Limited to what an int holds before the cast, since a cast of a larger value would change it
  // before Clamp could act.
  return Clamp(static_cast<int>(
      std::min<int64_t>(std::max<int64_t>(value, INT32_MIN), INT32_MAX)));
}

void TrackBarControl::SetValueFromPoint(const MouseEvent& event) {
  SetPos(ValueAtPoint(event.x(), event.y()));
}

bool TrackBarControl::HandleMessage(UINT message,
                                    WPARAM wparam,
                                    LPARAM lparam,
                                    LRESULT* result) {
  if (message == WM_SETCURSOR) {
    ::SetCursor(CursorFor(interactive_ ? kHandCursor : kTrackArrowCursor));
    return true;
  }
  return Control::HandleMessage(message, wparam, lparam, result);
}

bool TrackBarControl::OnMouseDown(const MouseEvent& event) {
  if (event.IsRightButton() || !interactive_)
    return true;
  // Called before the value follows the pointer, so the listener can still read the position from
  // before the press.
  if (pressed_)
    pressed_(this);
  SetThumbState(kPressed);
  if (!mouse_transparent()) {
    if (WindowContainer* window = GetWindowContainer())
      window->SetCaptureControl(this);
  }
  SetValueFromPoint(event);
  return true;
}

bool TrackBarControl::OnMouseMove(const MouseEvent& event) {
  if (!interactive_)
    return true;
  // During a drag the move only sets the value; mouse_move_ and the hover test are for an
  // unpressed thumb.
  if (thumb_state_ == kPressed) {
    SetValueFromPoint(event);
    return true;
  }
  if (mouse_move_)
    mouse_move_(this);
  const RECT thumb = {thumb_x_, thumb_y_, thumb_x_ + thumb_width_,
                      thumb_y_ + thumb_height_};
  const int x = event.x();
  const int y = event.y();
  const bool over =
      x >= thumb.left && x < thumb.right && y >= thumb.top && y < thumb.bottom;
  SetThumbState(over ? kHover : kNormal);
  return true;
}

bool TrackBarControl::OnMouseUp(const MouseEvent& event) {
  if (event.IsRightButton() || !interactive_)
    return true;
  if (!mouse_transparent()) {
    WindowContainer* window = GetWindowContainer();
    // Capture is given up only if this bar still holds it, so one that has passed to another
    // control is left alone.
    if (window && window->capture_control() == this)
      window->SetCaptureControl(nullptr);
  }
  // Read before the state is reset, which would erase it; a release without a press then does not
  // reach released_.
  const bool was_pressed = thumb_state_ == kPressed;
  SetThumbState(kNormal);
  if (was_pressed && released_)
    released_(this);
  return true;
}

bool TrackBarControl::OnMouseWheel(const MouseEvent& event) {
  // A delta of -240 is two notches down: with a step of 5, position 50 becomes 40. A wheel_step_
  // of -1 means the system's lines per notch.
  const int notches = event.wheel_delta() / WHEEL_DELTA;
  const int step = wheel_step_ == -1 ? SystemWheelLines() : wheel_step_;
  const int value = Clamp(position_ + notches * step);
  if (value != position_) {
    position_ = value;
    UpdateLayout();
    if (pos_changed_)
      pos_changed_(this);
  }
  return true;
}

void TrackBarControl::OnMouseLeave() {
  SetThumbState(kNormal);
  Control::OnMouseLeave();
}

void TrackBarControl::ApplySkin(bool layout, SkinItem* item) {
  if (layout && item) {
    for (int i = 0; i < kPictureCount; ++i)
      pictures_[i] = item->GetPicture(kTrackPictureNames[i]);
    // A skin without this size leaves the thumb's current width and height in force.
    if (const int32_t* size = item->GetSize("TrackBarThumbSize")) {
      thumb_width_ = size[0];
      thumb_height_ = size[1];
    }
  }
  Control::ApplySkin(layout, item);
  // Comes last because a new thumb size moves the thumb, the front and any inset track.
  UpdateLayout();
}

}  // namespace velk_ui
