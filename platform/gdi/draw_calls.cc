// Drawing with brushes and pens: rectangles, lines, pixels, and the path
// bracket's figures (BeginPath ... EndPath record instead of drawing).

#include <math.h>

#include "platform/errors.h"
#include "platform/gdi.h"
#include "platform/gdi/dc_lookup.h"
#include "platform/gdi/raster.h"
#include "platform/gdi/region.h"
#include "platform/kernel.h"

using platform::gdi::Brush;
using platform::gdi::DcOrError;
using platform::gdi::DeviceContext;
using platform::gdi::GdiKind;
using platform::gdi::GdiLock;
using platform::gdi::LookupObjectAs;
using platform::gdi::PixelOfColor;

namespace {

// Each exported call here takes this lock before it looks up a handle and holds it until it
// returns. std::mutex is not recursive, so the helpers expect it to be held already and must not
// take it again, and an exported call must not call another one.
typedef std::lock_guard<std::mutex> GdiHold;

// True between BeginPath and EndPath, when rectangles, lines, curves and polygons are added to
// path_ instead of being drawn.
bool Recording(const DeviceContext& dc) {
  return dc.path_state_ == DeviceContext::PathState::kOpen;
}

// Brush handles may also be a system colour index + 1, which is not
// provided: those fail.
std::shared_ptr<Brush> BrushOrError(HBRUSH hbr) {
  // The shared_ptr keeps the brush alive for the caller. The last error is touched only on
  // failure.
  auto brush = LookupObjectAs<Brush>(hbr, GdiKind::kBrush);
  if (!brush)
    SetLastError(ERROR_INVALID_HANDLE);
  return brush;
}

// Puts the edges in ascending order: {5, 7, 2, 3} becomes {2, 3, 5, 7}.
RECT Normalized(RECT r) {
  if (r.left > r.right)
    std::swap(r.left, r.right);
  if (r.top > r.bottom)
    std::swap(r.top, r.bottom);
  return r;
}

// Takes logical points and converts them itself; passing device points would apply the origins
// twice. Without a pen, or with a PS_NULL one, nothing is drawn.
void PenLine(DeviceContext* dc, POINT from, POINT to) {
  if (!dc->pen() || dc->pen()->style() == PS_NULL)
    return;
  POINT a = dc->ToDevice(from.x, from.y), b = dc->ToDevice(to.x, to.y);
  platform::gdi::DrawLine(dc->surface().get(), a.x, a.y, b.x, b.y,
                          dc->pen()->width(), PixelOfColor(dc->pen()->color()));
}

// Unlike PenLine, expects a path already in device coordinates. The DC's poly_fill_mode_ decides
// which enclosed areas count as inside.
void FillPolygonPath(DeviceContext* dc, const platform::gdi::Path& path) {
  if (!dc->brush() || dc->brush()->null())
    return;
  platform::gdi::FillRects(dc->surface().get(),
                           path.ToRects(dc->poly_fill_mode_),
                           PixelOfColor(dc->brush()->color()));
}

}  // namespace

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  GdiHold hold(GdiLock());
  auto dc = DcOrError(hDC);
  auto brush = BrushOrError(hbr);
  if (!dc || !brush || !lprc)
    return 0;
  // A null brush paints nothing but still counts as success.
  if (!brush->null())
    platform::gdi::FillBox(dc->surface().get(), dc->ToDevice(*lprc),
                           PixelOfColor(brush->color()));
  return 1;
}

int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  GdiHold hold(GdiLock());
  auto dc = DcOrError(hDC);
  auto brush = BrushOrError(hbr);
  if (!dc || !brush || !lprc)
    return 0;
  // Sorted so that the one-pixel edges below are taken from the correct sides, even for a
  // rectangle given backwards.
  RECT r = Normalized(dc->ToDevice(*lprc));
  if (brush->null() || r.left == r.right || r.top == r.bottom)
    return 1;
  uint32_t pixel = PixelOfColor(brush->color());
  platform::gdi::Bitmap* bitmap = dc->surface().get();
  // Right and bottom are exclusive, so the far edges lie one pixel in: {2, 2, 6, 5} paints rows 2
  // and 4 and columns 2 and 5.
  platform::gdi::FillBox(bitmap, RECT{r.left, r.top, r.right, r.top + 1},
                         pixel);
  platform::gdi::FillBox(bitmap, RECT{r.left, r.bottom - 1, r.right, r.bottom},
                         pixel);
  platform::gdi::FillBox(bitmap, RECT{r.left, r.top, r.left + 1, r.bottom},
                         pixel);
  platform::gdi::FillBox(bitmap, RECT{r.right - 1, r.top, r.right, r.bottom},
                         pixel);
  return 1;
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  GdiHold hold(GdiLock());
  auto dc = DcOrError(hdc);
  if (!dc)
    return FALSE;
  RECT r = Normalized(RECT{left, top, right, bottom});
  if (Recording(*dc)) {
    // Path points are kept in device coordinates, so moving the origins later does not shift what
    // was recorded. CloseFigure supplies the fourth side, back to the top left corner.
    POINT a = dc->ToDevice(r.left, r.top), b = dc->ToDevice(r.right, r.bottom);
    dc->path_.MoveTo(a.x, a.y);
    dc->path_.LineTo(b.x, a.y);
    dc->path_.LineTo(b.x, b.y);
    dc->path_.LineTo(a.x, b.y);
    dc->path_.CloseFigure();
    return TRUE;
  }
  // The interior with the brush, the edge (inside the rectangle, right and
  // bottom excluded) with the pen.
  RECT device = dc->ToDevice(r);
  if (dc->brush() && !dc->brush()->null())
    platform::gdi::FillBox(dc->surface().get(), device,
                           PixelOfColor(dc->brush()->color()));
  // Testing the logical r is enough, since ToDevice only shifts. Without the test an empty
  // rectangle would leave marks: with left and right both 5, the edge fills would paint columns 5
  // and 4.
  if (dc->pen() && dc->pen()->style() != PS_NULL && r.right > r.left &&
      r.bottom > r.top) {
    uint32_t pixel = PixelOfColor(dc->pen()->color());
    platform::gdi::Bitmap* bitmap = dc->surface().get();
    platform::gdi::FillBox(
        bitmap, RECT{device.left, device.top, device.right, device.top + 1},
        pixel);
    platform::gdi::FillBox(
        bitmap,
        RECT{device.left, device.bottom - 1, device.right, device.bottom},
        pixel);
    platform::gdi::FillBox(
        bitmap, RECT{device.left, device.top, device.left + 1, device.bottom},
        pixel);
    platform::gdi::FillBox(
        bitmap, RECT{device.right - 1, device.top, device.right, device.bottom},
        pixel);
  }
  return TRUE;
}

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  GdiHold hold(GdiLock());
  auto dc = DcOrError(hdc);
  if (!dc)
    return FALSE;
  // Copied out before the next statement overwrites it.
  if (lppt)
    *lppt = dc->position_;
  // position_ stays logical, and only the path gets the converted point. LineTo can therefore pass
  // position_ to PenLine, which applies the origins in force when the line is drawn.
  dc->position_ = POINT{x, y};
  if (Recording(*dc)) {
    POINT d = dc->ToDevice(x, y);
    dc->path_.MoveTo(d.x, d.y);
  }
  return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  GdiHold hold(GdiLock());
  auto dc = DcOrError(hdc);
  if (!dc)
    return FALSE;
  if (Recording(*dc)) {
    // No start point is passed here: the line continues from the path's own current point, set by
    // BeginPath or by a later figure call.
    POINT d = dc->ToDevice(x, y);
    dc->path_.LineTo(d.x, d.y);
  } else {
    PenLine(dc.get(), dc->position_, POINT{x, y});
  }
  // Updated while recording too, so drawing after the bracket goes on from the last point given.
  dc->position_ = POINT{x, y};
  return TRUE;
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
  GdiHold hold(GdiLock());
  auto dc = DcOrError(hdc);
  if (!dc)
    return CLR_INVALID;
  POINT d = dc->ToDevice(x, y);
  platform::gdi::Bitmap* bitmap = dc->surface().get();
  // The bounds are those of the surface, so they are checked after the conversion. A pixel outside
  // is reported as CLR_INVALID, with no error set here.
  if (d.x < 0 || d.y < 0 || d.x >= bitmap->width() || d.y >= bitmap->height())
    return CLR_INVALID;
  bitmap->WritePixel(d.x, d.y, PixelOfColor(color),
                     PixelOfColor(dc->bk_color_));
  // Returns the colour asked for without its top byte, not one read back from the bitmap:
  // 0x02030201 gives 0x030201.
  return color & 0xFFFFFF;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  GdiHold hold(GdiLock());
  auto dc = DcOrError(hdc);
  if (!dc)
    return CLR_INVALID;
  POINT d = dc->ToDevice(x, y);
  platform::gdi::Bitmap* bitmap = dc->surface().get();
  // The same bounds rule as in SetPixel, so ReadPixel is not called with a point outside the
  // bitmap.
  if (d.x < 0 || d.y < 0 || d.x >= bitmap->width() || d.y >= bitmap->height())
    return CLR_INVALID;
  return platform::gdi::ColorOfPixel(bitmap->ReadPixel(d.x, d.y, 0, 0xFFFFFF));
}

BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
  GdiHold hold(GdiLock());
  auto dc = DcOrError(hdc);
  auto brush = BrushOrError(hbr);
  auto region = LookupObjectAs<platform::gdi::Region>(hrgn, GdiKind::kRegion);
  // The region lookup does not go through an OrError helper, so the error is set here for
  // whichever of the three handles failed.
  if (!dc || !brush || !region) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (brush->null())
    return TRUE;
  // Converting (0, 0) gives the whole shift once: window origin (1, 1) and viewport origin (4, 2)
  // give (3, 1), which is then added to each rectangle.
  POINT origin = dc->ToDevice(0, 0);
  std::vector<RECT> rects = region->Rects();
  for (RECT& r : rects)
    r = RECT{r.left + origin.x, r.top + origin.y, r.right + origin.x,
             r.bottom + origin.y};
  platform::gdi::FillRects(dc->surface().get(), rects,
                           PixelOfColor(brush->color()));
  return TRUE;
}

// ---------------------------------------------------------------------------
// Paths.

BOOL WINAPI BeginPath(HDC hdc) {
  GdiHold hold(GdiLock());
  auto dc = DcOrError(hdc);
  if (!dc)
    return FALSE;
  // Any earlier path is discarded.
  dc->path_ = platform::gdi::Path();
  dc->path_state_ = DeviceContext::PathState::kOpen;
  // Seeds the path with the current position, so that a LineTo directly after BeginPath has a
  // point to start from.
  POINT d = dc->ToDevice(dc->position_.x, dc->position_.y);
  dc->path_.MoveTo(d.x, d.y);
  return TRUE;
}

BOOL WINAPI EndPath(HDC hdc) {
  GdiHold hold(GdiLock());
  auto dc = DcOrError(hdc);
  if (!dc)
    return FALSE;
  // Only an open bracket can be ended, so a second EndPath fails.
  if (!Recording(*dc)) {
    SetLastError(ERROR_CAN_NOT_COMPLETE);
    return FALSE;
  }
  // The points stay in path_, and this state is the one PathToRegion asks for.
  dc->path_state_ = DeviceContext::PathState::kClosed;
  return TRUE;
}

BOOL WINAPI AbortPath(HDC hdc) {
  GdiHold hold(GdiLock());
  auto dc = DcOrError(hdc);
  if (!dc)
    return FALSE;
  // Works in any state: an open or finished path is dropped, and without one the call still
  // succeeds.
  dc->path_ = platform::gdi::Path();
  dc->path_state_ = DeviceContext::PathState::kNone;
  return TRUE;
}

BOOL WINAPI CloseFigure(HDC hdc) {
  GdiHold hold(GdiLock());
  auto dc = DcOrError(hdc);
  if (!dc)
    return FALSE;
  if (!Recording(*dc)) {
    SetLastError(ERROR_CAN_NOT_COMPLETE);
    return FALSE;
  }
  // Closes the current figure only; the bracket stays open for more.
  dc->path_.CloseFigure();
  return TRUE;
}

namespace {

// Bézier segments from the current point: |apt| holds 3 points per segment.
BOOL BezierSegments(DeviceContext* dc,
                    POINT start,
                    const POINT* apt,
                    DWORD cpt) {
  POINT last = start;
  if (Recording(*dc)) {
    // Takes whole groups of three and ignores an incomplete one: 6 points give i = 0 and 3.
    // |start| is not used while recording, because the path continues from its own current point.
    for (DWORD i = 0; i + 2 < cpt; i += 3) {
      POINT c1 = dc->ToDevice(apt[i].x, apt[i].y);
      POINT c2 = dc->ToDevice(apt[i + 1].x, apt[i + 1].y);
      POINT end = dc->ToDevice(apt[i + 2].x, apt[i + 2].y);
      dc->path_.BezierTo(
          {static_cast<double>(c1.x), static_cast<double>(c1.y)},
          {static_cast<double>(c2.x), static_cast<double>(c2.y)},
          {static_cast<double>(end.x), static_cast<double>(end.y)});
    }
    return TRUE;
  }
  // Drawn: flattened the same way, in logical coordinates, with the pen.
  platform::gdi::Path flat;
  // Kept in logical coordinates because PenLine converts each point. The origins only shift, so
  // the curve has the same shape either way.
  flat.MoveTo(start.x, start.y);
  for (DWORD i = 0; i + 2 < cpt; i += 3) {
    flat.BezierTo(
        {static_cast<double>(apt[i].x), static_cast<double>(apt[i].y)},
        {static_cast<double>(apt[i + 1].x), static_cast<double>(apt[i + 1].y)},
        {static_cast<double>(apt[i + 2].x), static_cast<double>(apt[i + 2].y)});
  }
  for (const platform::gdi::Path::Point& p : flat.points()) {
    // Flattening gives fractional points, and lround takes each to the nearest whole one, halves
    // away from zero. Each piece starts at the rounded end of the one before, so the line has no
    // gaps.
    POINT next = {static_cast<LONG>(lround(p.x)),
                  static_cast<LONG>(lround(p.y))};
    PenLine(dc, last, next);
    last = next;
  }
  return TRUE;
}

}  // namespace

BOOL WINAPI PolyBezier(HDC hdc, const POINT* apt, DWORD cpt) {
  // One start point plus three per segment: 4, 7 or 10 points pass, while 5 fails because 4 % 3 is
  // 1.
  if (!apt || cpt < 4 || (cpt - 1) % 3 != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  GdiHold hold(GdiLock());
  auto dc = DcOrError(hdc);
  if (!dc)
    return FALSE;
  // Starts at its first point; the current position is neither used nor
  // moved.
  if (Recording(*dc)) {
    POINT d = dc->ToDevice(apt[0].x, apt[0].y);
    dc->path_.MoveTo(d.x, d.y);
  }
  return BezierSegments(dc.get(), apt[0], apt + 1, cpt - 1);
}

BOOL WINAPI PolyBezierTo(HDC hdc, const POINT* apt, DWORD cpt) {
  // Three points per segment and no start point, since the curve leaves from the current position:
  // 3, 6 or 9 pass.
  if (!apt || cpt < 3 || cpt % 3 != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  GdiHold hold(GdiLock());
  auto dc = DcOrError(hdc);
  if (!dc)
    return FALSE;
  BOOL ok = BezierSegments(dc.get(), dc->position_, apt, cpt);
  // The last point given is the end of the last segment. It is stored after the curve was drawn,
  // which needed the old position as its start.
  dc->position_ = apt[cpt - 1];
  return ok;
}

BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt) {
  if (!apt || cpt < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  GdiHold hold(GdiLock());
  auto dc = DcOrError(hdc);
  if (!dc)
    return FALSE;
  // A separate path in device coordinates for the fill, so that drawing a polygon leaves path_
  // alone.
  platform::gdi::Path figure;
  for (int i = 0; i < cpt; ++i) {
    POINT d = dc->ToDevice(apt[i].x, apt[i].y);
    if (i == 0)
      figure.MoveTo(d.x, d.y);
    else
      figure.LineTo(d.x, d.y);
  }
  if (Recording(*dc)) {
    for (int i = 0; i < cpt; ++i) {
      POINT d = dc->ToDevice(apt[i].x, apt[i].y);
      if (i == 0)
        dc->path_.MoveTo(d.x, d.y);
      else
        dc->path_.LineTo(d.x, d.y);
    }
    dc->path_.CloseFigure();
    return TRUE;
  }
  // Filled before the outline, so the pen's lines end up on top of the interior.
  FillPolygonPath(dc.get(), figure);
  // The modulo closes the outline: with 3 points the lines are 0-1, 1-2 and 2-0. The points go in
  // as logical ones, and position_ is neither used nor moved.
  for (int i = 0; i < cpt; ++i)
    PenLine(dc.get(), apt[i], apt[(i + 1) % cpt]);
  return TRUE;
}

HRGN WINAPI PathToRegion(HDC hdc) {
  GdiHold hold(GdiLock());
  auto dc = DcOrError(hdc);
  if (!dc)
    return nullptr;
  // The bracket must have been ended: an open path fails as a missing one does, and it is kept.
  if (dc->path_state_ != DeviceContext::PathState::kClosed) {
    SetLastError(ERROR_CAN_NOT_COMPLETE);
    return nullptr;
  }
  auto region = std::make_shared<platform::gdi::Region>();
  // The points were recorded in device coordinates, so the region is in them too. The fill mode is
  // the one set now, not the one in force while recording.
  region->SetRects(dc->path_.ToRects(dc->poly_fill_mode_));
  // The path is used up, as documented.
  dc->path_ = platform::gdi::Path();
  dc->path_state_ = DeviceContext::PathState::kNone;
  // The new region belongs to the caller, who frees it with DeleteObject.
  return static_cast<HRGN>(platform::gdi::InsertObject(region));
}
