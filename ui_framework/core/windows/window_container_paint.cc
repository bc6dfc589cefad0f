// WindowContainer: the window's surface, painting, invalidation and the
// window's shape (region, clip picture, blur behind).

#include <cairo.h>

#include "platform/display.h"
#include "ui_framework/core/animation/timer_service.h"
#include "ui_framework/core/base/rect_util.h"
#include "ui_framework/core/base/ui_clock.h"
#include "ui_framework/core/base/ui_messages.h"
#include "ui_framework/core/drawing/bitmap_util.h"
#include "ui_framework/core/drawing/dib_canvas.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/core/windows/dwm_api.h"
#include "ui_framework/core/windows/paint_watchdog.h"
#include "ui_framework/core/windows/window_container.h"

namespace velk_ui {

namespace {

// Cairo wants a corner and a size where RECT has edges: left 10 and right 30 become x 10 and width
// 20.
cairo_rectangle_int_t ToCairo(const RECT& rect) {
  return cairo_rectangle_int_t{rect.left, rect.top, rect.right - rect.left,
                               rect.bottom - rect.top};
}

}  // namespace

// With the corners gone, UpdateWindowRegion builds no shape the next time it runs through.
void WindowContainer::ClearShape() {
  for (cairo_region_t*& corner : corners_) {
    if (corner)
      cairo_region_destroy(corner);
    corner = nullptr;
  }
  if (window_shape_)
    cairo_region_destroy(window_shape_);
  window_shape_ = nullptr;
  clip_picture_rect_ = RECT{0, 0, 0, 0};
  for (int& margin : clip_margins_)
    margin = 0;
}

// Keeps the canvas as long as the size is unchanged. A new canvas has no picture yet, so all of it
// becomes dirty.
void WindowContainer::EnsureSurface(int width, int height) {
  if (canvas_ && canvas_->width() == width && canvas_->height() == height)
    return;
  canvas_ = std::make_unique<DIBCanvas>(width, height);
  cairo_region_destroy(dirty_);
  if (width >= 1 && height >= 1) {
    cairo_rectangle_int_t whole = {0, 0, width, height};
    dirty_ = cairo_region_create_rectangle(&whole);
  } else {
    // An empty region and not null, since the other methods use dirty_ without checking it.
    dirty_ = cairo_region_create();
  }
}

void WindowContainer::PaintWindow(Canvas* canvas) {
  canvas->Clear(0);
  Paint(canvas);
  const Bitmap* frame = frame_picture();
  const RECT* center = frame_center();
  if (frame && center) {
    // Children never cover the frame's border bands.
    int w = GetWidth();
    int h = GetHeight();
    // The border widths come from the frame picture and don't grow with the window. With a picture
    // 100 wide whose center ends at 90, the right band of a window 300 wide starts at 290.
    RECT bands[4] = {
        {0, 0, center->left, h},
        {0, 0, w, center->top},
        {w - (frame->width() - center->right), 0, w, h},
        {0, h - (frame->height() - center->bottom), w, h},
    };
    for (const RECT& band : bands) {
      // Cuts the band out of the clip for the children painted below. PaintSteps undoes it with
      // its Restore.
      if (!IsRectEmpty(band))
        canvas->ClipRect(band, Canvas::kDifference);
    }
  }
  PaintChildren(canvas);
}

// Paints one frame into the canvas and then shows it, by a layer update or a plain copy.
void WindowContainer::PaintSteps() {
  last_paint_time_ = UiTickCount();
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd_, &paint);
  RECT area = IntersectRects(paint.rcPaint, GetLocalRect());
  // Reset before painting, so an Invalidate made while painting can post the next deferred paint.
  paint_pending_ = false;
  const bool layered = IsLayered();
  if (!IsRectEmpty(area) || layered) {
    const int width = GetWidth();
    const int height = GetHeight();
    EnsureSurface(width, height);
    if (canvas_ && canvas_->dib()) {
      HDC memory = canvas_->dc();
      canvas_->Save();
      if (!layered) {
        cairo_rectangle_int_t box = ToCairo(area);
        // The system may want parts repainted that nobody invalidated here, such as an area just
        // uncovered. A layered window goes by dirty_ alone, which is why an empty paint rectangle
        // doesn't stop it.
        cairo_region_union_rectangle(dirty_, &box);
      }
      canvas_->ClipRegion(dirty_);
      cairo_rectangle_int_t painted;
      cairo_region_get_extents(dirty_, &painted);
      cairo_region_destroy(dirty_);
      // dirty_ starts afresh before PaintWindow, so what is invalidated during the painting is
      // kept for the next frame.
      dirty_ = cairo_region_create();
      PaintWindow(canvas_.get());
      canvas_->Restore();
      // The drawing has to be complete in the bitmap before GDI reads it below.
      canvas_->Flush();
      if (layered) {
        // Only the clipped part can differ from the last frame: the layer
        // copies and shows that alone instead of comparing whole frames.
        POINT source = {0, 0};
        SIZE size = {width, height};
        // The constant alpha of 255 changes nothing, so the alpha of each pixel alone decides.
        BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        RECT dirty = {painted.x, painted.y, painted.x + painted.width,
                      painted.y + painted.height};
        UPDATELAYEREDWINDOWINFO info = {sizeof(info), dc,      nullptr, &size,
                                        memory,       &source, 0,       &blend,
                                        ULW_ALPHA,    &dirty};
        UpdateLayeredWindowIndirect(hwnd_, &info);
      } else {
        // Copies the whole canvas, but the device context from BeginPaint clips it to the update
        // region.
        BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
      }
    }
  }
  EndPaint(hwnd_, &paint);
}

// Adds |rect|, or the whole window for null, to dirty_ and makes sure that a paint follows.
void WindowContainer::Invalidate(const RECT* rect) {
  if (!hwnd_)
    return;
  RECT local = GetLocalRect();
  if (!rect) {
    cairo_region_destroy(dirty_);
    cairo_rectangle_int_t whole = ToCairo(local);
    dirty_ = IsRectEmpty(local) ? cairo_region_create()
                                : cairo_region_create_rectangle(&whole);
  } else if (canvas_) {
    // Only done with a canvas; without one EnsureSurface will mark everything dirty anyway. The
    // box is cut to the window and its shape, so a change outside them asks for no paint.
    cairo_rectangle_int_t box = ToCairo(*rect);
    cairo_region_union_rectangle(dirty_, &box);
    cairo_rectangle_int_t whole = ToCairo(local);
    cairo_region_intersect_rectangle(dirty_, &whole);
    if (window_shape_)
      cairo_region_intersect(dirty_, window_shape_);
  }
  if (cairo_region_is_empty(dirty_))
    return;
  if (last_paint_time_ == 0)
    last_paint_time_ = UiTickCount();
  if (IsLayered() && IsWindow(hwnd_) && ::IsWindowVisible(hwnd_)) {
    if (!paint_pending_ && !IsIconic(hwnd_)) {
      // One posted message serves all invalidations until PaintSteps clears the flag. If the post
      // fails the flag stays false and the next call tries again.
      paint_pending_ = PostMessageW(hwnd_, UIM_DEFERREDPAINT, 0, 0) != FALSE;
      if (paint_pending_ && !watchdog_ &&
          UiTickCount() - creation_time_ <= kPaintWatchdogLifetime) {
        // Started at most once while watchdog_ is set, and only for a window still within
        // kPaintWatchdogLifetime of its creation.
        watchdog_ = TimerService::Instance()->SetTimer(
            this, kPaintWatchdogPeriod, [this](void*) { OnWatchdog(); });
      }
    }
    return;
  }
  // InvalidateRgn doesn't take over the region, so it is deleted here.
  HRGN region = RegionToHrgn(dirty_, 0, 0);
  InvalidateRgn(hwnd_, region, FALSE);
  DeleteObject(region);
}

// Returns the state reached, not the one asked for: without composition, asking for true gives
// false.
bool WindowContainer::SetBlurBehind(bool on) {
  if (on != blur_behind_) {
    LoadDwmApi();
    blur_behind_ = on && IsCompositionEnabled();
    ApplyBlurBehind();
  }
  return blur_behind_;
}

void WindowContainer::ApplyBlurBehind() {
  if (!hwnd_ || !IsCompositionEnabled())
    return;
  const DwmApi& api = LoadDwmApi();
  if (!api.DwmEnableBlurBehindWindow)
    return;
  DWM_BLURBEHIND blur = {};
  blur.dwFlags = DWM_BB_ENABLE;
  blur.fEnable = blur_behind_;
  HRGN region = nullptr;
  // With a shape the blur is limited to it; otherwise no region is given and it covers the whole
  // window.
  if (blur_behind_ && window_shape_) {
    region = RegionToHrgn(window_shape_, 0, 0);
    blur.dwFlags |= DWM_BB_BLURREGION;
    blur.hRgnBlur = region;
  }
  api.DwmEnableBlurBehindWindow(hwnd_, &blur);
  if (region)
    DeleteObject(region);
}

// Rebuilds the window's shape when its size differs from region_size_. The shape is the full
// rectangle less the four corner pieces and the margins along the edges; without corners there is
// none.
void WindowContainer::UpdateWindowRegion() {
  const int w = GetWidth();
  const int h = GetHeight();
  if (region_size_.right == w && region_size_.bottom == h)
    return;
  region_size_ = RECT{0, 0, w, h};
  if (window_shape_)
    cairo_region_destroy(window_shape_);
  window_shape_ = nullptr;
  HRGN region = nullptr;
  if (corners_[0]) {
    const int W = clip_picture_rect_.right;
    const int H = clip_picture_rect_.bottom;
    cairo_rectangle_int_t whole = {0, 0, w, h};
    window_shape_ = cairo_region_create_rectangle(&whole);
    // The corner pieces are in the clip picture's coordinates, in the order top left, top right,
    // bottom left, bottom right. With a picture 20 wide and a window 100 wide, the right-hand ones
    // move by 80.
    const int dx[4] = {0, w - W, 0, w - W};
    const int dy[4] = {0, 0, h - H, h - H};
    for (int i = 0; i < 4; ++i) {
      cairo_region_t* corner = cairo_region_copy(corners_[i]);
      cairo_region_translate(corner, dx[i], dy[i]);
      cairo_region_subtract(window_shape_, corner);
      cairo_region_destroy(corner);
    }
    const int l = clip_margins_[0], t = clip_margins_[1];
    const int r = clip_margins_[2], b = clip_margins_[3];
    // The strips stop short of the corner squares, which the corner pieces have already dealt
    // with.
    const RECT bands[4] = {{0, t, l, h - b},
                           {l, 0, w - r, t},
                           {w - r, t, w, h - b},
                           {l, h - b, w - r, h}};
    for (const RECT& band : bands) {
      if (IsRectEmpty(band))
        continue;
      cairo_rectangle_int_t box = ToCairo(band);
      cairo_region_subtract_rectangle(window_shape_, &box);
    }
    region = RegionToHrgn(window_shape_, 0, 0);
  }
  if (!hwnd_) {
    if (region)
      DeleteObject(region);
    return;
  }
  if (IsLayered()) {
    // A layered window gets its shape from the alpha of its pixels, so it has no window region;
    // only the blur needs the shape.
    SetWindowRgn(hwnd_, nullptr, TRUE);
    ApplyBlurBehind();
  } else {
    // The window owns the region it is given; keep a copy of our own.
    HRGN given = nullptr;
    if (region) {
      given = CreateRectRgn(0, 0, 0, 0);
      CombineRgn(given, region, nullptr, RGN_COPY);
    }
    SetWindowRgn(hwnd_, given, TRUE);
  }
  if (window_region_)
    DeleteObject(window_region_);
  window_region_ = region;
}

}  // namespace velk_ui
