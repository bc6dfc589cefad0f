/*
 * Shows a picture in a frame the user can drag and resize, and renders a part of it into a bitmap.
 * SetPicture fits the picture to the control, lays frame_ around it and derives the size limits;
 * ApplySkin does this again once the skin has set the size. OnMouseDown records the grip, the
 * point and a copy of the frame, and OnMouseMove works from that copy until OnMouseUp ends the
 * drag. Paint and RenderSelection both map displayed_ through frame_, so a change of the frame
 * shows in both.
 */
#include "ui_framework/widgets/picture/picture_control.h"

#include <math.h>
#include <stdint.h>

#include <algorithm>

#include "platform/display.h"
#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/core/drawing/bitmap_util.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/input/mouse_event.h"
#include "ui_framework/core/skin/skin_item.h"
#include "ui_framework/widgets/drawing/picture_drawing.h"

namespace velk_ui {

namespace {

const uint32_t kFrameColor = 0xFF0000FF;
const int kFrameWidth = 3;
const int kHandleSize = 7;
// A picture moved out of the viewport keeps this much of itself inside.
const int kKeptInside = 7;
const int kPictureSizeAllCursor = 32646;  // IDC_SIZEALL

// Halves go up, below zero too: 2.5 gives 3 and -2.5 gives -2.
int Round(float value) {
  return static_cast<int>(floorf(value + 0.5f));
}

// The grips of each kind of drag.
bool GripsLeft(int mode) {
  // A corner counts for two edges, so ResizeEdges moves both at once; kInside and kOutside match
  // none of the four tests.
  return mode == PictureControl::kLeft || mode == PictureControl::kTopLeft ||
         mode == PictureControl::kBottomLeft;
}
bool GripsRight(int mode) {
  return mode == PictureControl::kRight || mode == PictureControl::kTopRight ||
         mode == PictureControl::kBottomRight;
}
bool GripsTop(int mode) {
  return mode == PictureControl::kTop || mode == PictureControl::kTopLeft ||
         mode == PictureControl::kTopRight;
}
bool GripsBottom(int mode) {
  return mode == PictureControl::kBottom ||
         mode == PictureControl::kBottomLeft ||
         mode == PictureControl::kBottomRight;
}

// One axis of a move: the new near edge, the far edge kept a little inside
// the viewport's near edge and the near edge never past it.
int MovedEdge(int start_near, int start_far, int delta, float viewport_near) {
  const int proposed = start_near + delta;
  if (proposed > viewport_near)
    return static_cast<int>(viewport_near);
  // With the viewport at 0 and a picture from 0 to 100, a delta of -95 would leave the far edge at
  // 5; the near edge becomes -93 instead, which puts the far edge at 7.
  if (start_far + (proposed - start_near) < viewport_near + kKeptInside) {
    return static_cast<int>(viewport_near + start_near - start_far +
                            kKeptInside);
  }
  return proposed;
}

}  // namespace

PictureControl::PictureControl() = default;

PictureControl::~PictureControl() {
  overlay_ = nullptr;
  displayed_.reset();
  source_.reset();
}

const char* PictureControl::GetTypeName() const {
  return "PictureControl";
}

// Shrinks only a picture larger than the control both ways; otherwise the same object is returned,
// as it is when scaling yields nothing.
std::shared_ptr<Bitmap> PictureControl::FitPicture(
    const std::shared_ptr<Bitmap>& picture) {
  const int width = GetWidth();
  const int height = GetHeight();
  if (!picture || picture->empty() || width <= 0 || height <= 0 ||
      picture->width() <= width || picture->height() <= height) {
    return picture;
  }
  const int64_t pw = picture->width();
  const int64_t ph = picture->height();
  // The smaller of the two ratios decides: that side fits exactly and the
  // other covers the control.
  int new_width = width;
  // For a 400x300 picture in a 200x100 control, 300 * 200 is not below 400 * 100, so the width
  // stays 200 and the height becomes 200 * 300 / 400 = 150.
  int new_height = height;
  if (ph * width < pw * height)
    new_width = static_cast<int>(height * pw / ph);
  else
    new_height = static_cast<int>(width * ph / pw);
  auto scaled = std::make_shared<Bitmap>();
  ScaleBitmap(scaled.get(), *picture, new_width, new_height);
  return scaled->empty() ? picture : scaled;
}

// source_ keeps the first picture given, and ApplySkin fits that one again; a later picture goes
// to displayed_ but not to source_. A null or empty picture leaves frame_ and the limits as they
// were.
void PictureControl::SetPicture(std::shared_ptr<Bitmap> picture) {
  if (!source_)
    source_ = picture;
  displayed_ = FitPicture(picture);
  if (displayed_ && !displayed_->empty()) {
    frame_ = RECT{origin_x_, origin_y_,
                  origin_x_ + Round(displayed_->width() * scale_),
                  origin_y_ + Round(displayed_->height() * scale_)};
  }
  axes_swapped_ = false;
  UpdateSizeLimits();
  Invalidate(nullptr);
}

// The limits are percentages of the displayed size at scale_: a width of 200 with a min_percent_
// of 50 may shrink to 100.
void PictureControl::UpdateSizeLimits() {
  if (!displayed_ || displayed_->empty())
    return;
  const float width = displayed_->width() * scale_;
  const float height = displayed_->height() * scale_;
  min_width_ = Round(width * min_percent_ / 100);
  max_width_ = Round(width * max_percent_ / 100);
  min_height_ = Round(height * min_percent_ / 100);
  max_height_ = Round(height * max_percent_ / 100);
}

void PictureControl::ApplySkin(bool layout, SkinItem* item) {
  if (layout && item)
    background_ = item->GetPicture("PictureBack");
  Control::ApplySkin(layout, item);
  viewport_ = GetLocalRectF();
  // Fitted anew to the size the skin gave.
  SetPicture(source_);
}

int PictureControl::HitTestFrame(int x, int y) const {
  // Unsigned, so that a point before an edge counts as far from it.
  auto within = [](int offset, int span) {
    return static_cast<unsigned>(offset) <= static_cast<unsigned>(span);
  };
  const RECT& f = frame_;
  // For a frame from 100 to 300 this accepts x from 97 to 302, three pixels beyond the outermost
  // columns 100 and 299.
  if (!within(x - f.left + 3, f.right - f.left + 5) ||
      !within(y - f.top + 3, f.bottom - f.top + 5)) {
    return kOutside;
  }
  // An edge's zone is seven pixels wide: x 97 to 103 for a left edge at 100, and 296 to 302 for a
  // right edge at 300, whose last column is 299. Left is asked before right and top before bottom,
  // so they win where a small frame makes the zones overlap.
  const bool left = within(x - f.left + 3, 6);
  const bool top = within(y - f.top + 3, 6);
  const bool bottom = within(y - f.bottom + 4, 6);
  const bool right = within(x - f.right + 4, 6);
  if (left)
    return top ? kTopLeft : bottom ? kBottomLeft : kLeft;
  if (right)
    return top ? kTopRight : bottom ? kBottomRight : kRight;
  if (top)
    return kTop;
  if (bottom)
    return kBottom;
  return kInside;
}

bool PictureControl::HandleMessage(UINT message,
                                   WPARAM wparam,
                                   LPARAM lparam,
                                   LRESULT* result) {
  if (message == WM_SETCURSOR) {
    POINT cursor;
    // WM_SETCURSOR carries no position, so the cursor is asked for. Outside kInside the base class
    // handles the message.
    if (GetCursorPos(&cursor) && ScreenToClient(&cursor) &&
        HitTestFrame(cursor.x, cursor.y) == kInside) {
      ::SetCursor(CursorFor(kPictureSizeAllCursor));
      return true;
    }
  }
  return Control::HandleMessage(message, wparam, lparam, result);
}

bool PictureControl::OnMouseDown(const MouseEvent& event) {
  if (!displayed_)
    return true;
  if (!pressed()) {
    drag_x_ = drag_y_ = -1;
    drag_mode_ = kOutside;
    return true;
  }
  drag_x_ = event.x();
  drag_y_ = event.y();
  // Later moves measure from this copy, not from the last step, so a clamped drag follows the
  // cursor again once it comes back.
  frame_at_drag_ = frame_;
  drag_mode_ = HitTestFrame(drag_x_, drag_y_);
  return true;
}

bool PictureControl::ResizeEdges(int dx, int dy) {
  const RECT& start = frame_at_drag_;
  const RECT before = frame_;
  // Swapped axes exchange which limits hold the width and the height.
  const int min_w = axes_swapped_ ? min_height_ : min_width_;
  const int max_w = axes_swapped_ ? max_height_ : max_width_;
  const int min_h = axes_swapped_ ? min_width_ : min_height_;
  const int max_h = axes_swapped_ ? max_width_ : max_height_;
  const int vl = static_cast<int>(viewport_.left);
  const int vt = static_cast<int>(viewport_.top);
  if (GripsLeft(drag_mode_)) {
    // The maximum is applied after the minimum and wins if they conflict. With the right edge at
    // 100 and a max_w of 150, a left edge dragged to -80 stops at -50.
    frame_.left = std::min(start.left + dx, vl);
    frame_.left = std::min(frame_.left, frame_.right - min_w);
    frame_.left = std::max(frame_.left, frame_.right - max_w);
  }
  if (GripsTop(drag_mode_)) {
    frame_.top = std::min(start.top + dy, vt);
    frame_.top = std::min(frame_.top, frame_.bottom - min_h);
    frame_.top = std::max(frame_.top, frame_.bottom - max_h);
  }
  if (GripsRight(drag_mode_)) {
    frame_.right = std::max(start.right + dx, vl);
    frame_.right = std::max(frame_.right, frame_.left + min_w);
    frame_.right = std::min(frame_.right, frame_.left + max_w);
  }
  if (GripsBottom(drag_mode_)) {
    frame_.bottom = std::max(start.bottom + dy, vt);
    frame_.bottom = std::max(frame_.bottom, frame_.top + min_h);
    frame_.bottom = std::min(frame_.bottom, frame_.top + max_h);
  }
  return frame_.left != before.left || frame_.top != before.top ||
         frame_.right != before.right || frame_.bottom != before.bottom;
}

bool PictureControl::MoveFrame(int dx, int dy) {
  const RECT& start = frame_at_drag_;
  // Both edges are worked out from the start of the drag, then the whole frame is shifted, which
  // keeps its size.
  const int left = MovedEdge(start.left, start.right, dx, viewport_.left);
  const int top = MovedEdge(start.top, start.bottom, dy, viewport_.top);
  if (left == frame_.left && top == frame_.top)
    return false;
  OffsetRect(&frame_, left - frame_.left, top - frame_.top);
  return true;
}

bool PictureControl::OnMouseMove(const MouseEvent& event) {
  if (!pressed() || drag_mode_ == kOutside)
    return true;
  const int dx = event.x() - drag_x_;
  const int dy = event.y() - drag_y_;
  bool changed = false;
  // Resizing needs the visible frame, moving does not; for kInside, ResizeEdges finds no grip and
  // changes nothing.
  if (show_frame_)
    changed = ResizeEdges(dx, dy);
  if (drag_mode_ == kInside)
    changed = MoveFrame(dx, dy) || changed;
  if (changed)
    Invalidate(nullptr);
  return true;
}

bool PictureControl::OnMouseUp(const MouseEvent&) {
  // With kOutside, OnMouseMove ignores moves until a press sets a new grip.
  drag_mode_ = kOutside;
  drag_x_ = drag_y_ = -1;
  frame_at_drag_ = RECT{0, 0, 0, 0};
  return true;
}

void PictureControl::Paint(Canvas* canvas) {
  // Drawn from back to front: background, picture, frame with handles, and the overlay over them
  // all.
  DrawCentreStretched(canvas, background_, GetLocalRect());
  if (displayed_ && !displayed_->empty())
    canvas->DrawBitmapRect(*displayed_, nullptr, frame_);
  if (show_frame_) {
    const RECT& f = frame_;
    const POINT corners[] = {{f.left, f.top},
                             {f.right, f.top},
                             {f.right, f.bottom},
                             {f.left, f.bottom}};
    for (int i = 0; i < 4; ++i) {
      const POINT& a = corners[i];
      const POINT& b = corners[(i + 1) % 4];
      canvas->DrawLine(a.x, a.y, b.x, b.y, kFrameColor, kFrameWidth);
    }
    const int mid_x = (f.left + f.right) / 2;
    const int mid_y = (f.top + f.bottom) / 2;
    const POINT handles[] = {{f.left, f.top},     {mid_x, f.top},
                             {f.right, f.top},    {f.right, mid_y},
                             {f.right, f.bottom}, {mid_x, f.bottom},
                             {f.left, f.bottom},  {f.left, mid_y}};
    // Half is 3, so a handle at x 100 fills 97 to 103, the same columns HitTestFrame takes for a
    // left edge there; the + 1 makes up for the exclusive right and bottom.
    const int half = kHandleSize / 2;
    for (const POINT& h : handles) {
      canvas->FillRect(
          RECT{h.x - half, h.y - half, h.x + half + 1, h.y + half + 1},
          kFrameColor);
    }
  }
  if (overlay_)
    overlay_(this, canvas);
}

bool PictureControl::RenderSelection(Bitmap* out) const {
  if (!displayed_ || displayed_->empty() || !out)
    return false;
  const RECT& f = frame_;
  const RectF& v = viewport_;
  const float pw = static_cast<float>(displayed_->width());
  const float ph = static_cast<float>(displayed_->height());
  // A frame collapsed to nothing maps no picture.
  if (f.right <= f.left || f.bottom <= f.top)
    return false;
  // Finds the bitmap column at the viewport's left edge: with a bitmap 400 wide in a frame from
  // -100 to 700 and the viewport at 0, it is 100 * 400 / 800 = 50.
  const int source_left = static_cast<int>(
      (v.left - f.left) * pw / static_cast<float>(f.right - f.left));
  const int source_top = static_cast<int>((v.top - f.top) * ph /
                                          static_cast<float>(f.bottom - f.top));
  const int source_right = source_left + static_cast<int>(v.right - v.left);
  const int source_bottom = source_top + static_cast<int>(v.bottom - v.top);
  // The output grows with the frame: at a scale_ of 1, a bitmap 400 wide in a frame 800 wide and a
  // viewport of 200 give 800 * 200 / 400 = 400 pixels.
  const int width = static_cast<int>(floorf(
      (f.right - f.left) * static_cast<float>(source_right - source_left) /
          (pw * scale_) +
      0.5f));
  const int height = static_cast<int>(floorf(
      (f.bottom - f.top) * static_cast<float>(source_bottom - source_top) /
          (ph * scale_) +
      0.5f));
  // The failures above leave |out| alone; from here on it has been reset, even if Allocate then
  // fails.
  out->Reset();
  if (width <= 0 || height <= 0 || !out->Allocate(width, height))
    return false;
  Canvas canvas(*out);
  const RECT source = {source_left, source_top, source_right, source_bottom};
  canvas.DrawBitmapRect(*displayed_, &source, RECT{0, 0, width, height});
  canvas.Flush();
  return true;
}

}  // namespace velk_ui
