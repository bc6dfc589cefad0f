/*
 * Turns mouse input, timer ticks and the owner's calls into positions of a clamped scroll record,
 * and paints the bar from it. Every new position goes through SetScrollInfo, which clamps it, has
 * Layout place the parts, and then tells the handler. Hit testing, painting and dragging read the
 * rectangles Layout left behind, so it has to run again after a change of bounds, record or
 * pictures. A press marks the part it hit, and that state decides what later moves and ticks do
 * until the release clears it.
 */
#include "ui_framework/widgets/scroll/scroll_bar_control.h"

#include <stdint.h>

#include <algorithm>

#include "ui_framework/core/animation/timer_service.h"
#include "ui_framework/core/base/rect_util.h"
#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/input/mouse_event.h"
#include "ui_framework/core/skin/skin_item.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/drawing/picture_drawing.h"

namespace velk_ui {

namespace {

// In the order of the picture table: up, down and slider looks, then the
// background.
const char* const kScrollPictureNames[] = {
    "UpNormal",   "UpHover",       "UpDown",       "UpDisable",   "DownNomal",
    "DownHover",  "DownDown",      "DownDisable",  "SliderNomal", "SliderHover",
    "SliderDown", "SliderDisable", "ScrollBarBack"};
// The background follows the three rows of four looks, so it has index 12 and no state of its own.
const int kScrollBarBackground = 12;

}  // namespace

ScrollBarControl::ScrollBarControl() {
  set_no_focus(true);
  set_tab_stop(false);
}

// The timer holds a bare pointer to this control, so it has to be gone before the object is.
ScrollBarControl::~ScrollBarControl() {
  StopRepeat();
  wheel_hook_ = nullptr;
  handler_ = nullptr;
}

const char* ScrollBarControl::GetTypeName() const {
  return "ScrollBarControl";
}

// The base class takes the new bounds first, because Layout measures the bar through GetWidth and
// GetHeight.
void ScrollBarControl::SetBounds(const RECT* rect) {
  Control::SetBounds(rect);
  Layout();
}

// Copies the masked fields, then clamps the position even when only the range or page was set. A
// shrinking range can thus move the position and call the handler. The handler runs last, when
// record and rectangles already agree, and only for a position that really changed, so setting the
// same position from inside it does not call it again.
int ScrollBarControl::SetScrollInfo(const ScrollInfo& info) {
  const int old_position = info_.position;
  bool changed = false;
  if ((info.mask & ScrollInfo::kRange) &&
      (info.minimum != info_.minimum || info.maximum != info_.maximum)) {
    info_.minimum = info.minimum;
    info_.maximum = info.maximum;
    changed = true;
  }
  if ((info.mask & ScrollInfo::kPage) && info.page != info_.page) {
    info_.page = info.page;
    changed = true;
  }
  // A new track position is stored and causes a layout, but does not move the position and so does
  // not call the handler by itself.
  if ((info.mask & ScrollInfo::kTrack) &&
      info.track_position != info_.track_position) {
    info_.track_position = info.track_position;
    changed = true;
  }
  int position =
      (info.mask & ScrollInfo::kPosition) ? info.position : info_.position;
  // Within what the page leaves of the range, whatever changed.
  if (position < info_.minimum || info_.page >= info_.maximum - info_.minimum) {
    // A page that covers the whole range leaves nothing to scroll: range 0 to 100 with page 150
    // gives position 0 whatever was asked.
    position = info_.minimum;
  } else {
    // The last position shows the last page: with range 0 to 100 and page 20, a request for 95
    // becomes 80.
    position = std::min(position, info_.maximum - info_.page);
  }
  if (position != info_.position) {
    info_.position = position;
    changed = true;
  }
  if (changed)
    Layout();
  if (info_.position != old_position && handler_)
    handler_(this);
  return 0;
}

int ScrollBarControl::SetScrollPos(int position) {
  ScrollInfo info;
  info.mask = ScrollInfo::kPosition;
  info.position = position;
  SetScrollInfo(info);
  // Answers the position asked for, not the clamped one; scroll_info() has the position actually
  // in force.
  return position;
}

void ScrollBarControl::SetScrollPage(int page) {
  ScrollInfo info;
  info.mask = ScrollInfo::kPage;
  info.page = page;
  SetScrollInfo(info);
}

int ScrollBarControl::PictureLength(const Bitmap* picture) const {
  return vertical_ ? picture->height() : picture->width();
}

RECT ScrollBarControl::Span(int start, int end) const {
  return vertical_ ? RECT{0, start, GetWidth(), end}
                   : RECT{start, 0, end, GetHeight()};
}

// Places the parts from the record. For a bar 200 long with two buttons of 16, the track is 168;
// range 1000 and page 100 would give a slider of 16, raised to the minimum of 50. Position 500
// then puts its start at 500 * 118 / 900 = 65 past the up button, at 81.
void ScrollBarControl::Layout() {
  // Parts that are not placed below stay empty, which keeps a slider or page area of an earlier
  // layout from being hit or painted.
  for (PartRecord& part : parts_)
    part.rect = RECT{0, 0, 0, 0};
  const int range = info_.maximum - info_.minimum;
  if (range < 1)
    return;
  const int length = Length();
  const Bitmap* up = pictures_[kUpPictures];
  const Bitmap* down = pictures_[kDownPictures];
  // Each button gets at most half of the bar, so the two cannot overlap: on a bar 20 long,
  // pictures of 16 are squeezed to 10 each.
  if (up)
    parts_[kUpButton].rect = Span(0, std::min(length / 2, PictureLength(up)));
  // Without a picture the down button is empty but still sits at the bar's end, because its start
  // marks the end of the track.
  parts_[kDownButton].rect =
      down ? Span(length - std::min(length / 2, PictureLength(down)), length)
           : Span(length, length);
  const int up_end = End(parts_[kUpButton].rect);
  const int down_start = Start(parts_[kDownButton].rect);
  // A page smaller than the range also keeps the divisor range - page below from being zero.
  if (info_.page < range) {
    const int track = down_start - up_end;
    if (track > min_slider_length_) {
      // In 64 bits: a list of a few hundred thousand rows has a range in
      // pixels whose product with the track's length passes 2^31.
      const int slider_length =
          std::max(static_cast<int>(int64_t{track} * info_.page / range),
                   min_slider_length_);
      int top =
          static_cast<int>(int64_t{info_.position - info_.minimum} *
                           (track - slider_length) / (range - info_.page)) +
          up_end;
      top = std::min(top, down_start - slider_length);
      parts_[kSlider].rect = Span(top, top + slider_length);
      parts_[kPageBefore].rect = Span(up_end, top);
      parts_[kPageAfter].rect = Span(top + slider_length, down_start);
    }
  }
  Invalidate(nullptr);
}

int ScrollBarControl::HitTestPart(int x, int y) const {
  static const int kOrder[] = {kUpButton, kDownButton, kSlider, kPageBefore,
                               kPageAfter};
  for (int part : kOrder) {
    if (RectContains(parts_[part].rect, x, y))
      return part;
  }
  return kNoPart;
}

void ScrollBarControl::SetPartState(int part, int state) {
  if (part < 0 || part > kSlider || parts_[part].state == state)
    return;
  parts_[part].state = state;
  Invalidate(nullptr);
}

// Page areas count here too, although they have no look of their own.
bool ScrollBarControl::AnyPressed() const {
  for (const PartRecord& part : parts_) {
    if (part.state == kPressed)
      return true;
  }
  return false;
}

// A negative |state| resets every part; otherwise only the parts in that state go back to normal.
void ScrollBarControl::ClearStates(int state) {
  for (PartRecord& part : parts_) {
    if (state < 0 || part.state == state)
      part.state = kNormal;
  }
}

void ScrollBarControl::PaintPart(Canvas* canvas, int part, int row) {
  const RECT& rect = parts_[part].rect;
  if (IsRectEmpty(rect))
    return;
  // The disabled look replaces the part's state only for painting; the stored state is left as it
  // is. The picture index is row plus look, so a pressed slider is 8 + 2 = 10, "SliderDown".
  const int look = IsEnabled(false) ? parts_[part].state : kDisabled;
  const Bitmap* picture = pictures_[row + look];
  // A skin may leave out a look; the part is then not drawn in that state but can still be hit.
  if (!picture)
    return;
  if (part == kSlider) {
    if (vertical_)
      DrawStretchedVertically(canvas, picture, rect);
    else
      DrawStretchedHorizontally(canvas, picture, rect);
    return;
  }
  canvas->DrawBitmapRect(*picture, nullptr, rect);
}

void ScrollBarControl::Paint(Canvas* canvas) {
  if (const Bitmap* back = pictures_[kScrollBarBackground])
    canvas->DrawBitmapRect(*back, nullptr, GetLocalRect());
  PaintPart(canvas, kUpButton, kUpPictures);
  PaintPart(canvas, kDownButton, kDownPictures);
  PaintPart(canvas, kSlider, kSliderPictures);
}

bool ScrollBarControl::HandleMessage(UINT message,
                                     WPARAM wparam,
                                     LPARAM lparam,
                                     LRESULT* result) {
  // A double click presses again, so that quick clicks keep scrolling.
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
    if (mouse_transparent())
      return false;
    *result = 0;
    return OnMouseDown(MouseEvent(message, wparam, lparam));
  }
  return Control::HandleMessage(message, wparam, lparam, result);
}

// Scrolls once at once, takes the capture and starts the delay before repeating. The part is
// chosen before scrolling, so a page area stays the pressed part even if the slider moves under
// the pointer.
bool ScrollBarControl::OnMouseDown(const MouseEvent& event) {
  ClearStates(-1);
  const int x = event.x();
  const int y = event.y();
  last_point_ = POINT{x, y};
  const int part = HitTestPart(x, y);
  switch (part) {
    case kUpButton:
      SetScrollPos(info_.position - line_step_);
      break;
    case kDownButton:
      SetScrollPos(info_.position + line_step_);
      break;
    case kPageBefore:
      SetScrollPos(info_.position - info_.page);
      break;
    case kPageAfter:
      SetScrollPos(info_.position + info_.page);
      break;
    case kSlider:
      // Remembers where along the slider it was gripped, so that DragSlider keeps that spot under
      // the pointer instead of jumping the slider's start to it.
      drag_offset_ = std::max(0, Along(x, y) - Start(parts_[kSlider].rect));
      break;
    default:
      break;
  }
  if (part != kNoPart)
    parts_[part].state = kPressed;
  // With the capture, the drag and the release still arrive when the pointer leaves the bar.
  if (!mouse_transparent()) {
    if (WindowContainer* window = GetWindowContainer())
      window->SetCaptureControl(this);
  }
  if (part != kNoPart && part != kSlider && repeat_mode_ != kRepeatDelay) {
    StopRepeat();
    StartRepeat(kRepeatDelay);
  }
  Invalidate(nullptr);
  return true;
}

void ScrollBarControl::StartRepeat(int mode) {
  // TrackMouse asks for the repeat on each move over the held part; returning here keeps those
  // moves from restarting the timer and putting off its tick.
  if (mode == repeat_mode_)
    return;
  StopRepeat();
  repeat_mode_ = mode;
  repeat_timer_ = TimerService::Instance()->SetTimer(
      this, mode == kRepeatDelay ? kRepeatDelayMs : kRepeatIntervalMs,
      [](void* owner) {
        static_cast<ScrollBarControl*>(owner)->OnRepeatTimer();
      });
}

void ScrollBarControl::StopRepeat() {
  if (repeat_mode_ == kNoRepeat)
    return;
  // The mode is reset even when no timer service exists any more; in that case only the handle is
  // dropped.
  repeat_mode_ = kNoRepeat;
  if (TimerService* service = TimerService::Current())
    service->KillTimer(&repeat_timer_);
  repeat_timer_ = nullptr;
}

// The tick that ends the delay does not scroll; it only changes to the short interval, so the
// first repeated step comes about 550 ms after the press.
void ScrollBarControl::OnRepeatTimer() {
  if (repeat_mode_ == kRepeatDelay)
    StartRepeat(kRepeating);
  else
    RepeatStep();
}

void ScrollBarControl::RepeatStep() {
  const int before = info_.position;
  if (parts_[kDownButton].state == kPressed) {
    SetScrollPos(info_.position + line_step_);
    // The second test covers positions that cannot move: with range 0 to 100 and page 150 the
    // position stays 0 and never equals the computed end of -50.
    if (info_.position == info_.maximum - info_.page ||
        info_.position == before) {
      StopRepeat();
    }
  } else if (parts_[kUpButton].state == kPressed) {
    SetScrollPos(info_.position - line_step_);
    if (info_.position == info_.minimum || info_.position == before)
      StopRepeat();
  } else if (parts_[kPageAfter].state == kPressed ||
             parts_[kPageBefore].state == kPressed) {
    const bool after = parts_[kPageAfter].state == kPressed;
    const RECT& slider = parts_[kSlider].rect;
    // The point is the pointer's latest one, not that of the press. Paging stops once the slider
    // lies under it, or when the position no longer moves.
    if (!RectContains(slider, last_point_.x, last_point_.y))
      SetScrollPos(info_.position + (after ? info_.page : -info_.page));
    if (RectContains(parts_[kSlider].rect, last_point_.x, last_point_.y) ||
        info_.position == before) {
      StopRepeat();
    }
  } else {
    StopRepeat();
  }
  Invalidate(nullptr);
}

// The reverse of Layout's placement: the slider's way along the track is scaled to the positions.
// With range 0 to 1000, page 100 and 118 pixels of way, an offset of 59 gives 900 * 59 / 118 =
// 450.
void ScrollBarControl::DragSlider(int x, int y) {
  const int up_end = End(parts_[kUpButton].rect);
  const RECT& slider = parts_[kSlider].rect;
  const int slider_length = End(slider) - Start(slider);
  const int offset = std::max(0, Along(x, y) - (drag_offset_ + up_end));
  const int usable = Start(parts_[kDownButton].rect) - slider_length - up_end;
  // No way to move means no position to work out, and a division by zero below.
  if (usable < 1)
    return;
  const int span = std::max(0, info_.maximum - info_.page - info_.minimum);
  // The offset is capped before scaling, so a pointer beyond the track gives exactly the last
  // position. The product is taken in 64 bits, as in Layout.
  SetScrollPos(
      info_.minimum +
      static_cast<int>(int64_t{span} * std::min(offset, usable) / usable));
}

void ScrollBarControl::TrackMouse(int x, int y) {
  last_point_ = POINT{x, y};
  // A held slider follows the pointer wherever it is, without a hit test; only the coordinate
  // along the bar counts.
  if (parts_[kSlider].state == kPressed) {
    DragSlider(x, y);
    return;
  }
  const int part = HitTestPart(x, y);
  // Leaving the held part pauses the repeat and coming back resumes it at the short interval,
  // without a new delay.
  if (part != kNoPart && parts_[part].state == kPressed)
    StartRepeat(kRepeating);
  else
    StopRepeat();
  // While a part is held the looks stay frozen, so no other part lights up as the pointer crosses
  // it.
  if (AnyPressed())
    return;
  bool changed = false;
  for (int candidate : {kUpButton, kDownButton, kSlider}) {
    int& state = parts_[candidate].state;
    const int wanted =
        candidate == part ? (state == kNormal ? kHover : state) : kNormal;
    if (wanted != state) {
      state = wanted;
      changed = true;
    }
  }
  if (changed)
    Invalidate(nullptr);
}

bool ScrollBarControl::OnMouseMove(const MouseEvent& event) {
  TrackMouse(event.x(), event.y());
  return true;
}

bool ScrollBarControl::OnMouseUp(const MouseEvent&) {
  if (!mouse_transparent()) {
    WindowContainer* window = GetWindowContainer();
    // Only the bar's own capture is given up; one that another control has taken meanwhile stays.
    if (window && window->capture_control() == this)
      window->SetCaptureControl(nullptr);
  }
  StopRepeat();
  ClearStates(kPressed);
  Invalidate(nullptr);
  return true;
}

bool ScrollBarControl::OnMouseWheel(const MouseEvent& event) {
  // A hook that answers true has used the event up, and the bar does not scroll.
  if (wheel_hook_ && wheel_hook_(event))
    return true;
  // Turning the wheel forward gives a positive delta and lowers the position: one notch from 500
  // with a step of 16 leads to 484.
  const int notches = event.wheel_delta() / WHEEL_DELTA;
  SetScrollPos(info_.position - notches * line_step_);
  return true;
}

// Clears only the hover look; a pressed part stays pressed, so a drag survives the pointer
// leaving.
void ScrollBarControl::OnMouseLeave() {
  ClearStates(kHover);
  StopRepeat();
  Invalidate(nullptr);
  Control::OnMouseLeave();
}

void ScrollBarControl::ApplySkin(bool layout, SkinItem* item) {
  if (layout && item) {
    for (int i = 0; i < 13; ++i)
      pictures_[i] = item->GetPicture(kScrollPictureNames[i]);
  }
  Control::ApplySkin(layout, item);
  // The buttons are as long as their pictures, so a new skin can move every part.
  Layout();
}

}  // namespace velk_ui
