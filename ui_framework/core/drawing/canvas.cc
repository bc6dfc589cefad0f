/*
 * Draws fills, lines, polygons and pictures into a bitmap's pixels through Cairo, which also holds
 * the current translation and clip. Nine-grids have a second way: when DeviceClip finds both
 * translation and clip on whole pixels, DrawBitmapNine writes the pixels itself, first trying a
 * whole band at once, then cell by cell, and leaves to Cairo the cells whose rounding it cannot
 * reproduce. The two ways share the same memory, so the surface is flushed before the direct
 * writes and marked dirty before Cairo is used again. Outside code that touches the pixels keeps
 * the same order with Flush and MarkDirty.
 */
#include "ui_framework/core/drawing/canvas.h"

#include <cairo.h>
#include <math.h>

#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "platform/window_manager.h"
#include "ui_framework/core/drawing/pixel_blend.h"

namespace velk_ui {

namespace {

void SetColor(cairo_t* cr, uint32_t color) {
  cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0,
                        ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0,
                        (color >> 24) / 255.0);
}

// Adds to the current path and draws nothing: the caller's fill or clip uses the path up. Right
// and bottom are exclusive, so {2, 3, 5, 7} covers 3 x 4 pixels.
void AddRect(cairo_t* cr, const RECT& rect) {
  cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top);
}

// Draws source rectangle (sx, sy, sw, sh) of |surface| over (dx, dy, dw,
// dh). Unfiltered, each destination pixel takes the source pixel under its
// centre, which always lies inside the source rectangle. Filtered, the
// source is cut out first so stretching never blends in the neighbouring
// cells of a nine-grid.
void DrawPart(cairo_t* cr,
              cairo_surface_t* surface,
              double sx,
              double sy,
              double sw,
              double sh,
              double dx,
              double dy,
              double dw,
              double dh,
              uint8_t alpha,
              bool smooth) {
  // Keeps the divisions below from a zero source size, and the scale from becoming 0: Cairo
  // answers a matrix it cannot invert with an error that sticks to the context and stops all later
  // drawing.
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
    return;
  const bool stretched = dw != sw || dh != sh;
  cairo_surface_t* part = nullptr;
  cairo_save(cr);
  // The clip is set before the scale, while units are still the caller's; afterwards one unit is
  // one source pixel and the paint is bounded by this rectangle alone.
  cairo_rectangle(cr, dx, dy, dw, dh);
  cairo_clip(cr);
  cairo_translate(cr, dx, dy);
  cairo_scale(cr, dw / sw, dh / sh);
  if (smooth && stretched) {
    part = cairo_surface_create_for_rectangle(surface, sx, sy, sw, sh);
    cairo_set_source_surface(cr, part, 0, 0);
    // Without padding, the filter would blend the outermost pixels with the transparency beyond
    // |part|, and the picture's rim would fade.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  } else {
    // The shift puts source pixel (sx, sy) on the destination's corner. Stretching 3 pixels to 30,
    // destination pixel 14 has its centre at 14.5 / 10 = 1.45 and takes source pixel 1.
    cairo_set_source_surface(cr, surface, -sx, -sy);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  }
  if (alpha == 255)
    cairo_paint(cr);
  else
    cairo_paint_with_alpha(cr, alpha / 255.0);
  cairo_restore(cr);
  if (part)
    cairo_surface_destroy(part);
}

// The one colour of a small cell, when all its pixels are the same: such a
// cell is filled instead of stretched (skins' frames are mostly flat).
bool UniformCell(const Bitmap& bitmap,
                 int x,
                 int y,
                 int width,
                 int height,
                 uint32_t* color) {
  const int kMaxPixels = 256;
  // Bounds the cost of the scan: a 16 x 16 cell is still looked at, a 17 x 16 one (272 pixels) is
  // not and counts as textured. |color| is written only when the answer is true.
  if (width <= 0 || height <= 0 || width * height > kMaxPixels)
    return false;
  // Whole 32-bit pixels are compared, so cells that differ only in alpha are not uniform.
  const uint32_t first = bitmap.At(x, y);
  for (int row = y; row < y + height; ++row) {
    const uint32_t* line = bitmap.Row(row);
    for (int column = x; column < x + width; ++column) {
      if (line[column] != first)
        return false;
    }
  }
  *color = first;
  return true;
}

// The premultiplied pixel Cairo lays down for the source colour (r, g, b, a)
// (each in [0, 1]), asked of Cairo once per colour: the loops that fill
// without it then leave the same pixels.
uint32_t CairoPixelOf(double r, double g, double b, double a) {
  typedef std::tuple<double, double, double, double> Key;
  // Shared by every canvas and thread, hence the lock, which is held while Cairo renders a missing
  // colour too. Neither object is ever deleted, so both stay usable while other statics are
  // destroyed at exit. At 4096 entries the map is emptied whole; pixels are returned by value, so
  // no caller holds on to an entry.
  static auto* known = new std::map<Key, uint32_t>;
  static std::mutex* lock = new std::mutex;
  std::lock_guard<std::mutex> hold(*lock);
  const Key key(r, g, b, a);
  auto found = known->find(key);
  if (found != known->end())
    return found->second;
  uint32_t pixel = 0;
  // A surface of one pixel laid over the local variable, which is why it has to be gone before the
  // function returns.
  cairo_surface_t* one = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(&pixel), CAIRO_FORMAT_ARGB32, 1, 1, 4);
  cairo_t* cr = cairo_create(one);
  // SOURCE stores the premultiplied colour itself, with no blending: white at alpha 128 / 255
  // gives 0x80808080.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, r, g, b, a);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Only after the flush is |pixel| sure to hold what was painted.
  cairo_surface_flush(one);
  cairo_surface_destroy(one);
  // Colours come from a skin's few pictures and the alpha steps of fades.
  if (known->size() >= 4096)
    known->clear();
  (*known)[key] = pixel;
  return pixel;
}

// Splits one axis of a nine-grid: picture length |size| with fixed parts
// |head| and |tail|, over destination length |length|.
void SplitAxis(int size, int head, int tail, double length, double out[4]) {
  // |out| receives the four borders of the three cells, cell i running from out[i] to out[i + 1].
  // Size 9 with parts of 3 and 3 over length 30 gives 0, 3, 27, 30.
  double fixed = head + tail;
  out[0] = 0;
  if (length >= fixed) {
    out[1] = head;
    out[2] = length - tail;
  } else {
    // Whole pixels, so neighbouring cells meet without a seam of partly
    // covered pixels.
    double scale = fixed > 0 ? length / fixed : 0;
    // The middle cell gets no length and the two ends share the rest. Parts of 3 and 3 over length
    // 4 scale by 2/3, so the border is floor(2 + 0.5) = 2 and the cells are 2, 0 and 2 long.
    out[1] = floor(head * scale + 0.5);
    out[2] = out[1];
  }
  out[3] = length;
}

// The premultiplied |color| of a uniform cell as Cairo lays it down at
// |alpha|.
uint32_t UniformCellFill(uint32_t color, uint8_t alpha) {
  // The premultiplication is undone because Cairo will apply it again: 0x80400000 has red 64 / 128
  // = 0.5 at alpha 128 / 255. A fully transparent colour would divide by zero, so its components
  // are taken as 0.
  const double a = (color >> 24) / 255.0;
  const double red = a ? ((color >> 16) & 0xFF) / 255.0 / a : 0;
  const double green = a ? ((color >> 8) & 0xFF) / 255.0 / a : 0;
  const double blue = a ? (color & 0xFF) / 255.0 / a : 0;
  return CairoPixelOf(red, green, blue, a * alpha / 255.0);
}

// One row of a nine-grid straight into the device when each of its cells
// is one opaque colour: a frame's band is then filled once per row across
// its three cells, and its first row copied down. False, with nothing
// drawn, for any other band.
bool FillOpaqueBand(const Bitmap& device,
                    const Bitmap& bitmap,
                    const int source_x[4],
                    int source_top,
                    int source_bottom,
                    const RECT& dest,
                    const double dest_x[4],
                    double band_top,
                    double band_bottom,
                    const POINT& offset,
                    const std::vector<RECT>& clips,
                    uint8_t alpha) {
  if (band_bottom - band_top <= 0)
    return true;  // Nothing of the band shows.
  uint32_t fills[3] = {0, 0, 0};
  // All three cells are examined before a pixel is written, so after a false the caller can draw
  // the row cell by cell on untouched ground.
  for (int column = 0; column < 3; ++column) {
    // A cell without width, such as the middle of a shrunk grid, does not spoil the band: its two
    // edges coincide and its fill stays 0.
    if (dest_x[column + 1] - dest_x[column] <= 0)
      continue;
    uint32_t color = 0;
    if (!UniformCell(bitmap, source_x[column], source_top,
                     source_x[column + 1] - source_x[column],
                     source_bottom - source_top, &color))
      return false;
    fills[column] = UniformCellFill(color, alpha);
    // A translucent fill depends on the background, which may differ from row to row, so one
    // finished row could not be copied down. Any |alpha| below 255 therefore ends here.
    if ((fills[column] >> 24) != 255)
      return false;
  }
  // The casts lose nothing: |dest| is in whole pixels and so are the borders from SplitAxis.
  LONG edges[4];
  for (int i = 0; i < 4; ++i)
    edges[i] = static_cast<LONG>(dest.left + dest_x[i]) + offset.x;
  const RECT band = {
      edges[0], static_cast<LONG>(dest.top + band_top) + offset.y, edges[3],
      static_cast<LONG>(dest.top + band_bottom) + offset.y};
  for (const RECT& clip : clips) {
    RECT part;
    // The clips from DeviceClip already lie inside the device, so |part| does too.
    if (IntersectRect(&part, &clip, &band))
      pixel_blend::FillBand(device, part, edges, fills);
  }
  return true;
}

}  // namespace

Canvas::Canvas(const Bitmap& device) : device_(device) {
  surface_ = device_.CreateSurface();
  if (!surface_) {
    // A canvas over nothing still answers every call.
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
  }
  // The context takes its own reference to the surface, so the destructor releases both.
  cairo_ = cairo_create(surface_);
}

Canvas::~Canvas() {
  // Pending drawing has to reach the device's pixels while the surface still exists, since the
  // bitmap lives on after the canvas.
  cairo_surface_flush(surface_);
  cairo_destroy(cairo_);
  cairo_surface_destroy(surface_);
}

// The count starts at 1, so the first Save answers 1 and leaves 2. Each count above 1 stands for
// one cairo_save, which Restore takes back.
int Canvas::Save() {
  cairo_save(cairo_);
  return save_count_++;
}

void Canvas::Restore() {
  // A restore without its save would put the context into a lasting error state, so surplus calls
  // are ignored.
  if (save_count_ <= 1)
    return;
  cairo_restore(cairo_);
  --save_count_;
}

void Canvas::Translate(double dx, double dy) {
  cairo_translate(cairo_, dx, dy);
}

void Canvas::GetTranslation(double* dx, double* dy) const {
  cairo_matrix_t matrix;
  cairo_get_matrix(cairo_, &matrix);
  *dx = matrix.x0;
  *dy = matrix.y0;
}

bool Canvas::ClipRect(const RECT& rect, ClipOp op) {
  if (op == kIntersect) {
    AddRect(cairo_, rect);
  } else {
    // The path is the clip's extents plus |rect|. Under the even-odd rule their overlap counts
    // twice and falls out; parts of |rect| beyond the extents count once, but the existing clip
    // still excludes them.
    double x1, y1, x2, y2;
    cairo_clip_extents(cairo_, &x1, &y1, &x2, &y2);
    cairo_rectangle(cairo_, x1, y1, x2 - x1, y2 - y1);
    AddRect(cairo_, rect);
    cairo_set_fill_rule(cairo_, CAIRO_FILL_RULE_EVEN_ODD);
  }
  cairo_clip(cairo_);
  // cairo_clip uses up the path but not the fill rule, and FillPolygon relies on non-zero winding.
  cairo_set_fill_rule(cairo_, CAIRO_FILL_RULE_WINDING);
  RECT bounds;
  return GetClipBounds(&bounds);
}

bool Canvas::ClipRegion(const cairo_region_t* region) {
  int count = cairo_region_num_rectangles(region);
  for (int i = 0; i < count; ++i) {
    cairo_rectangle_int_t box;
    cairo_region_get_rectangle(region, i, &box);
    cairo_rectangle(cairo_, box.x, box.y, box.width, box.height);
  }
  // A rectangle without area turns an empty region into an empty clip, and the answer becomes
  // false.
  if (count == 0)
    cairo_rectangle(cairo_, 0, 0, 0, 0);
  cairo_clip(cairo_);
  RECT bounds;
  return GetClipBounds(&bounds);
}

bool Canvas::GetClipBounds(RECT* bounds) const {
  double x1, y1, x2, y2;
  cairo_clip_extents(cairo_, &x1, &y1, &x2, &y2);
  // Rounded outwards, so a pixel the clip covers partly still counts: 0.5 to 9.2 becomes 0 to 10.
  bounds->left = static_cast<LONG>(floor(x1));
  bounds->top = static_cast<LONG>(floor(y1));
  bounds->right = static_cast<LONG>(ceil(x2));
  bounds->bottom = static_cast<LONG>(ceil(y2));
  return bounds->left < bounds->right && bounds->top < bounds->bottom;
}

bool Canvas::QuickReject(const RECT& rect) const {
  RECT clip;
  if (!GetClipBounds(&clip))
    return true;
  // Rectangles that merely touch the clip are rejected, as right and bottom are exclusive. The
  // test is against the clip's bounds: a rectangle lying in a hole of the clip still answers
  // false.
  return rect.left >= rect.right || rect.top >= rect.bottom ||
         rect.right <= clip.left || rect.left >= clip.right ||
         rect.bottom <= clip.top || rect.top >= clip.bottom;
}

void Canvas::Clear(uint32_t color) {
  cairo_save(cairo_);
  // SOURCE replaces colour and alpha alike, so clearing to 0 leaves transparent pixels, where the
  // default operator would change nothing.
  cairo_set_operator(cairo_, CAIRO_OPERATOR_SOURCE);
  SetColor(cairo_, color);
  cairo_paint(cairo_);
  cairo_restore(cairo_);
}

void Canvas::FillRect(const RECT& rect, uint32_t color) {
  cairo_save(cairo_);
  SetColor(cairo_, color);
  AddRect(cairo_, rect);
  cairo_fill(cairo_);
  cairo_restore(cairo_);
}

void Canvas::DrawColor(uint32_t color) {
  cairo_save(cairo_);
  SetColor(cairo_, color);
  cairo_paint(cairo_);
  cairo_restore(cairo_);
}

void Canvas::DrawLine(int x0,
                      int y0,
                      int x1,
                      int y1,
                      uint32_t color,
                      double width) {
  cairo_save(cairo_);
  SetColor(cairo_, color);
  cairo_set_line_width(cairo_, width);
  // Square caps reach half the width past each end, so both end pixels are covered in full: x from
  // 1 to 8 fills 1.0 to 9.0.
  cairo_set_line_cap(cairo_, CAIRO_LINE_CAP_SQUARE);
  // The half pixel moves the line onto pixel centres. At width 1 and y = 2 it covers 2.0 to 3.0,
  // one sharp row instead of two half-covered ones.
  cairo_move_to(cairo_, x0 + 0.5, y0 + 0.5);
  cairo_line_to(cairo_, x1 + 0.5, y1 + 0.5);
  cairo_stroke(cairo_);
  cairo_restore(cairo_);
}

void Canvas::FillPolygon(const POINT* points, int count, uint32_t color) {
  if (count < 3)
    return;
  cairo_save(cairo_);
  SetColor(cairo_, color);
  // Points are pixel corners here, not centres as in DrawLine.
  cairo_move_to(cairo_, points[0].x, points[0].y);
  for (int i = 1; i < count; ++i)
    cairo_line_to(cairo_, points[i].x, points[i].y);
  cairo_close_path(cairo_);
  cairo_fill(cairo_);
  cairo_restore(cairo_);
}

void Canvas::DrawBitmap(const Bitmap& bitmap,
                        double x,
                        double y,
                        uint8_t alpha) {
  if (bitmap.empty())
    return;
  cairo_surface_t* surface = bitmap.CreateSurface();
  DrawPart(cairo_, surface, 0, 0, bitmap.width(), bitmap.height(), x, y,
           bitmap.width(), bitmap.height(), alpha, false);
  cairo_surface_destroy(surface);
}

void Canvas::DrawBitmapRect(const Bitmap& bitmap,
                            const RECT* source,
                            const RECT& dest,
                            uint8_t alpha) {
  if (bitmap.empty())
    return;
  RECT whole = {0, 0, bitmap.width(), bitmap.height()};
  const RECT& from = source ? *source : whole;
  cairo_surface_t* surface = bitmap.CreateSurface();
  // Filtering is asked for, but DrawPart applies it only when the sizes differ; a copy at the same
  // size stays exact.
  DrawPart(cairo_, surface, from.left, from.top, from.right - from.left,
           from.bottom - from.top, dest.left, dest.top, dest.right - dest.left,
           dest.bottom - dest.top, alpha, true);
  cairo_surface_destroy(surface);
}

void Canvas::DrawBitmapNine(const Bitmap& bitmap,
                            const RECT& center,
                            const RECT& dest,
                            uint8_t alpha) {
  if (bitmap.empty())
    return;
  int width = bitmap.width();
  int height = bitmap.height();
  // The centre clipped into the picture, so every cell has a sane size.
  auto clamp = [](LONG v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; };
  // On a picture 9 wide, a centre from 3 to 12 becomes 3 to 9, and the right column is left
  // without width.
  int left = clamp(center.left, width);
  int right = clamp(center.right, width);
  int top = clamp(center.top, height);
  int bottom = clamp(center.bottom, height);
  // A reversed centre collapses to an empty one at its left border, so no source cell has a
  // negative size.
  if (right < left)
    right = left;
  if (bottom < top)
    bottom = top;
  // Source and destination borders share their indices: column i goes from source_x[i] to
  // source_x[i + 1] and lands between the same two entries of dest_x.
  const int source_x[4] = {0, left, right, width};
  const int source_y[4] = {0, top, bottom, height};
  double dest_x[4], dest_y[4];
  SplitAxis(width, left, width - right, dest.right - dest.left, dest_x);
  SplitAxis(height, top, height - bottom, dest.bottom - dest.top, dest_y);
  std::vector<RECT> clips;
  POINT offset;
  const bool direct = DeviceClip(&clips, &offset);
  // The direct loops blend with what is in memory, so Cairo's earlier drawing has to be there
  // first.
  if (direct)
    cairo_surface_flush(surface_);
  cairo_surface_t* surface = direct ? nullptr : bitmap.CreateSurface();
  for (int row = 0; row < 3; ++row) {
    if (direct && FillOpaqueBand(device_, bitmap, source_x, source_y[row],
                                 source_y[row + 1], dest, dest_x, dest_y[row],
                                 dest_y[row + 1], offset, clips, alpha))
      continue;
    for (int column = 0; column < 3; ++column) {
      const double cell_width = dest_x[column + 1] - dest_x[column];
      const double cell_height = dest_y[row + 1] - dest_y[row];
      if (cell_width <= 0 || cell_height <= 0)
        continue;
      const RECT cell_source = {source_x[column], source_y[row],
                                source_x[column + 1], source_y[row + 1]};
      uint32_t color = 0;
      const bool uniform =
          UniformCell(bitmap, cell_source.left, cell_source.top,
                      cell_source.right - cell_source.left,
                      cell_source.bottom - cell_source.top, &color);
      // |color| is premultiplied; the source colour is set as such.
      const double a = (color >> 24) / 255.0;
      // The same arithmetic as in UniformCellFill. The two have to agree, or a cell's pixels would
      // depend on whether its band was filled whole.
      const double red = a ? ((color >> 16) & 0xFF) / 255.0 / a : 0;
      const double green = a ? ((color >> 8) & 0xFF) / 255.0 / a : 0;
      const double blue = a ? (color & 0xFF) / 255.0 / a : 0;
      if (direct) {
        // Straight into the device's pixels, clip rectangle by clip
        // rectangle: the cells are whole pixels here.
        const RECT cell = {
            static_cast<LONG>(dest.left + dest_x[column]) + offset.x,
            static_cast<LONG>(dest.top + dest_y[row]) + offset.y,
            static_cast<LONG>(dest.left + dest_x[column + 1]) + offset.x,
            static_cast<LONG>(dest.top + dest_y[row + 1]) + offset.y};
        const uint32_t fill =
            uniform ? CairoPixelOf(red, green, blue, a * alpha / 255.0) : 0;
        // A uniform cell involves no sampling, so its fill is exact at any size. A textured one
        // has to match Cairo's choice of source pixels along both axes.
        const bool exact = uniform || (pixel_blend::StretchMatchesCairo(
                                           cell_source.right - cell_source.left,
                                           cell.right - cell.left) &&
                                       pixel_blend::StretchMatchesCairo(
                                           cell_source.bottom - cell_source.top,
                                           cell.bottom - cell.top));
        if (exact) {
          for (const RECT& clip : clips) {
            RECT part;
            if (!IntersectRect(&part, &clip, &cell))
              continue;
            if (uniform)
              pixel_blend::FillOver(device_, part, fill);
            else
              pixel_blend::StretchOver(device_, part, bitmap, cell_source, cell,
                                       alpha);
          }
          continue;
        }
        // Through Cairo after all: it alone knows where its rounding
        // takes these pixels.
        cairo_surface_mark_dirty(surface_);
        // Made when the first cell needs it, then kept for the rest, so a grid drawn wholly in
        // place never creates one.
        if (!surface)
          surface = bitmap.CreateSurface();
      }
      // Reached without direct drawing only: on the direct way a uniform cell is exact and was
      // finished above.
      if (uniform) {
        cairo_save(cairo_);
        cairo_set_source_rgba(cairo_, red, green, blue, a * alpha / 255.0);
        cairo_rectangle(cairo_, dest.left + dest_x[column],
                        dest.top + dest_y[row], cell_width, cell_height);
        cairo_fill(cairo_);
        cairo_restore(cairo_);
        continue;
      }
      DrawPart(cairo_, surface, source_x[column], source_y[row],
               source_x[column + 1] - source_x[column],
               source_y[row + 1] - source_y[row], dest.left + dest_x[column],
               dest.top + dest_y[row], dest_x[column + 1] - dest_x[column],
               dest_y[row + 1] - dest_y[row], alpha, false);
    }
  }
  // Tells Cairo that the pixels changed behind its back, before its next operation.
  if (direct)
    cairo_surface_mark_dirty(surface_);
  if (surface)
    cairo_surface_destroy(surface);
}

bool Canvas::DeviceClip(std::vector<RECT>* rects, POINT* offset) const {
  if (!direct_drawing_ || device_.empty())
    return false;
  cairo_matrix_t matrix;
  cairo_get_matrix(cairo_, &matrix);
  const double dx = matrix.x0, dy = matrix.y0;
  // Anything but a pure translation by whole pixels, such as a scale set through cairo(), is left
  // to Cairo.
  if (matrix.xx != 1 || matrix.yy != 1 || matrix.xy != 0 || matrix.yx != 0 ||
      dx != floor(dx) || dy != floor(dy))
    return false;
  // The list is in canvas coordinates, hence the added translation below. Its status is an error
  // when the clip cannot be expressed as rectangles.
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cairo_);
  bool whole = list->status == CAIRO_STATUS_SUCCESS;
  rects->clear();
  const RECT bounds = {0, 0, device_.width(), device_.height()};
  for (int i = 0; whole && i < list->num_rectangles; ++i) {
    const cairo_rectangle_t& r = list->rectangles[i];
    // The casts drop fractions and the comparison after them notices: an edge at 2.5 becomes 2,
    // |whole| turns false and the loop ends.
    RECT device = {static_cast<LONG>(r.x + dx), static_cast<LONG>(r.y + dy),
                   static_cast<LONG>(r.x + r.width + dx),
                   static_cast<LONG>(r.y + r.height + dy)};
    // Rectangles with fractions cover pixels partly: Cairo's business.
    whole = device.left == r.x + dx && device.top == r.y + dy &&
            device.right == r.x + r.width + dx &&
            device.bottom == r.y + r.height + dy;
    RECT inside;
    // Cut to the device, so loops over |rects| stay within its pixels. An empty clip gives true
    // with no rectangles, and nothing is drawn.
    if (whole && IntersectRect(&inside, &device, &bounds))
      rects->push_back(inside);
  }
  cairo_rectangle_list_destroy(list);
  offset->x = static_cast<LONG>(dx);
  offset->y = static_cast<LONG>(dy);
  // After a false, |rects| may hold part of the clip and is not to be used.
  return whole;
}

// static
bool Canvas::direct_drawing_ = true;

// static
void Canvas::SetDirectDrawingForTesting(bool direct) {
  // One switch for all canvases, read at each DeviceClip call, so it also affects canvases that
  // already exist.
  direct_drawing_ = direct;
}

void Canvas::Flush() {
  cairo_surface_flush(surface_);
}

void Canvas::MarkDirty() {
  cairo_surface_mark_dirty(surface_);
}

}  // namespace velk_ui
