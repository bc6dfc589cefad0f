#include "platform/user/window_image.h"

#include <string.h>

#include <algorithm>

#include "platform/gdi/gdi_object.h"
#include "platform/gdi/region.h"
#include "platform/gdi/window_surfaces.h"
#include "platform/user/user_internal.h"
#include "platform/user/window_geometry.h"

namespace platform {
namespace user {

namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

// A window as the screen shows it.
struct Layer {
  RECT rect = {};
  RECT clip = {};  // Screen area the window may cover.
  std::shared_ptr<gdi::Region> shape;
  std::shared_ptr<const backend::LayeredSurface> layered;
  bool layered_window = false;
  BYTE alpha = 255;
  std::shared_ptr<gdi::Bitmap> surface;
};

// Under GdiLock(): the window and its shown children, bottom to top. A
// top-level window is taken whether shown or not when |force| is set.
void CollectLayers(HWND hwnd,
                   const RECT& clip,
                   bool force,
                   std::vector<Layer>* layers) {
  std::shared_ptr<Window> window = LookupWindow(hwnd);
  if (!window)
    return;
  Layer layer;
  std::vector<HWND> children;
  RECT client_clip;
  bool empty_layered;
  {
    Hold hold(UserLock());
    if (!(window->style & WS_VISIBLE) && !force)
      return;
    layer.rect = ScreenRectOf(*window);
    IntersectRect(&layer.clip, &layer.rect, &clip);
    layer.shape = window->shape;
    layer.layered_window = !window->parent && (window->exstyle & WS_EX_LAYERED);
    if (layer.layered_window) {
      layer.layered = window->layered_surface;
      layer.alpha = window->layered_alpha;
    }
    children = window->children;
    POINT origin = ClientOriginOf(*window);
    RECT client = {origin.x, origin.y,
                   origin.x + window->client.right - window->client.left,
                   origin.y + window->client.bottom - window->client.top};
    IntersectRect(&client_clip, &client, &layer.clip);
    empty_layered = layer.layered_window && !window->layered_surface &&
                    !window->layered_attributes;
  }
  if (!layer.layered)
    layer.surface = gdi::SurfaceForWindow(hwnd);
  // A layered window shows nothing until it is given its content.
  if (!empty_layered)
    layers->push_back(layer);
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    CollectLayers(*it, client_clip, false, layers);
}

// Premultiplied |src| scaled by |alpha| over |dst|, every channel.
uint32_t Over(uint32_t dst, uint32_t src, BYTE alpha) {
  uint32_t sa = ((src >> 24) * alpha + 127) / 255;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t s = (((src >> shift) & 0xFF) * alpha + 127) / 255;
    uint32_t d = (dst >> shift) & 0xFF;
    uint32_t c = s + (d * (255 - sa) + 127) / 255;
    out |= std::min<uint32_t>(c, 255) << shift;
  }
  return out;
}

// Whether |layer|, the first of a window's picture, covers its part of
// |area| by itself at full opacity: its rows are written straight over
// whatever the picture held, rather than cleared first and painted after.
// A layered window's own pixels are copied whole; what GDI drew into a
// normal window is opaque on the screen.
bool CopiedWhole(const Layer& layer) {
  if (layer.shape)
    return false;
  if (layer.layered)
    return layer.alpha == 255;
  return layer.surface && !layer.layered_window;
}

// The columns [*from, *to) of screen row |y| that |copied| writes, and
// writes them into |row| (the area's row, starting at column area.left).
// An empty span when the row lies outside it.
void CopyWholeRow(const Layer& copied,
                  const RECT& area,
                  LONG y,
                  uint32_t* row,
                  LONG* from,
                  LONG* to) {
  *from = *to = area.left;
  const LONG wy = y - copied.rect.top;
  const int height =
      copied.layered ? copied.layered->height() : copied.surface->height();
  const int width =
      copied.layered ? copied.layered->width() : copied.surface->width();
  if (wy < 0 || wy >= height || y < copied.clip.top || y >= copied.clip.bottom)
    return;
  const LONG left = std::max(area.left, copied.clip.left);
  const LONG right =
      std::min({area.right, copied.clip.right, copied.rect.left + width});
  if (right <= left)
    return;
  *from = left;
  *to = right;
  uint32_t* out = row + (left - area.left);
  const LONG skip = left - copied.rect.left;
  if (copied.layered) {
    memcpy(out, copied.layered->Row(wy) + skip,
           static_cast<size_t>(right - left) * 4);
    return;
  }
  const uint32_t* src =
      reinterpret_cast<const uint32_t*>(copied.surface->Row(wy)) + skip;
  for (LONG x = 0; x < right - left; ++x)
    out[x] = src[x] | 0xFF000000u;
}

// The pixels of |layer| in [from, to) of screen row |y|, over |row| (the
// area's row, starting at screen column |left|).
void PaintImageSpan(const Layer& layer,
                    LONG y,
                    LONG from,
                    LONG to,
                    LONG left,
                    uint32_t* row) {
  const int wy = y - layer.rect.top;
  const LONG origin = layer.rect.left;
  if (layer.layered) {
    if (wy >= layer.layered->height())
      return;
    to = std::min<LONG>(to, origin + layer.layered->width());
    const uint32_t* src = layer.layered->Row(wy);
    for (LONG x = from; x < to; ++x)
      row[x - left] = Over(row[x - left], src[x - origin], layer.alpha);
    return;
  }
  if (!layer.surface || wy >= layer.surface->height())
    return;
  to = std::min<LONG>(to, origin + layer.surface->width());
  const uint32_t* src =
      reinterpret_cast<const uint32_t*>(layer.surface->Row(wy));
  // What GDI drew is opaque on the screen (GDI leaves alpha 0).
  if (layer.layered_window) {
    for (LONG x = from; x < to; ++x)
      row[x - left] =
          Over(row[x - left], src[x - origin] | 0xFF000000u, layer.alpha);
    return;
  }
  for (LONG x = from; x < to; ++x)
    row[x - left] = src[x - origin] | 0xFF000000u;
}

// |layer| over the screen rectangle |area| of |pixels|. A shaped window is
// painted span by span along its shape's rectangles, which come sorted in
// bands from the top: asking the shape about every pixel cost more than
// painting it.
void PaintImageLayer(const Layer& layer,
                     const RECT& area,
                     uint32_t* pixels,
                     size_t stride) {
  RECT part;
  if (!IntersectRect(&part, &layer.clip, &area))
    return;
  std::vector<RECT> spans;
  if (layer.shape) {
    spans = layer.shape->Rects();
    for (RECT& span : spans)
      OffsetRect(&span, layer.rect.left, layer.rect.top);
  } else {
    spans.push_back(part);
  }
  size_t band = 0;
  for (LONG y = part.top; y < part.bottom; ++y) {
    uint32_t* row = pixels + static_cast<size_t>(y - area.top) * stride;
    while (band < spans.size() && spans[band].bottom <= y)
      ++band;
    for (size_t i = band; i < spans.size() && spans[i].top <= y; ++i) {
      if (spans[i].bottom <= y)
        continue;
      const LONG from = std::max(part.left, spans[i].left);
      const LONG to = std::min(part.right, spans[i].right);
      if (from < to)
        PaintImageSpan(layer, y, from, to, area.left, row);
    }
  }
}

// What lies under the first layer.
enum class Under {
  kPixels,   // What |pixels| hold: the layers are painted over it.
  kNothing,  // Nothing, whatever |pixels| hold: 0 where no layer shows.
  kZeroes,   // Nothing, and |pixels| hold 0 already.
};

// Paints |layers| over the screen rectangle |area| of |pixels| (the area's
// top-left word first, |stride| words a row), over |under|.
void PaintLayers(const std::vector<Layer>& layers,
                 const RECT& area,
                 Under under,
                 uint32_t* pixels,
                 size_t stride) {
  LONG width = area.right - area.left;
  if (width <= 0 || area.bottom <= area.top)
    return;
  size_t first = 0;
  if (under != Under::kPixels) {
    // Over nothing, an opaque first window is its own pixels: whole rows
    // are written instead of cleared and blended (a full frame every time
    // a layered window is updated), and only the rest is cleared.
    const Layer* copied = !layers.empty() && CopiedWhole(layers.front())
                              ? &layers.front()
                              : nullptr;
    for (LONG y = area.top; y < area.bottom; ++y) {
      uint32_t* row = pixels + static_cast<size_t>(y - area.top) * stride;
      LONG from = area.left, to = area.left;
      if (copied)
        CopyWholeRow(*copied, area, y, row, &from, &to);
      // Untouched, the pages of a new picture stay unmapped here.
      if (under == Under::kZeroes)
        continue;
      memset(row, 0, static_cast<size_t>(from - area.left) * 4);
      memset(row + (to - area.left), 0,
             static_cast<size_t>(area.right - to) * 4);
    }
    first = copied ? 1 : 0;
  }
  for (size_t i = first; i < layers.size(); ++i)
    PaintImageLayer(layers[i], area, pixels, stride);
}

}  // namespace

void ComposeWindows(const std::vector<HWND>& tops_bottom_first,
                    const RECT& area,
                    uint32_t* pixels) {
  std::lock_guard<std::mutex> gdi_hold(gdi::GdiLock());
  std::vector<Layer> layers;
  RECT everything = {-100000, -100000, 100000, 100000};
  for (HWND top : tops_bottom_first) {
    std::shared_ptr<Window> w = LookupWindow(top);
    bool shown;
    {
      Hold hold(UserLock());
      shown = w && IsShown(*w);
    }
    if (shown)
      CollectLayers(top, everything, false, &layers);
  }
  PaintLayers(layers, area, Under::kPixels, pixels,
              static_cast<size_t>(std::max<LONG>(0, area.right - area.left)));
}

bool DescribeWindowImage(HWND top, WindowImage* image) {
  std::shared_ptr<Window> window = LookupWindow(top);
  if (!window)
    return false;
  Hold hold(UserLock());
  RECT rect = ScreenRectOf(*window);
  image->width = std::max<LONG>(0, rect.right - rect.left);
  image->height = std::max<LONG>(0, rect.bottom - rect.top);
  image->layered = (window->exstyle & WS_EX_LAYERED) != 0;
  image->shape = window->shape;
  return true;
}

bool ComposeWindowImage(HWND top,
                        const RECT& area,
                        uint32_t* pixels,
                        size_t stride,
                        int width,
                        int height,
                        bool zeroed) {
  std::shared_ptr<Window> window = LookupWindow(top);
  if (!window)
    return false;
  RECT rect;
  {
    Hold hold(UserLock());
    rect = ScreenRectOf(*window);
  }
  RECT bounds = {0, 0, std::min<LONG>(width, rect.right - rect.left),
                 std::min<LONG>(height, rect.bottom - rect.top)};
  RECT part;
  if (!IntersectRect(&part, &area, &bounds))
    return true;
  RECT on_screen = part;
  OffsetRect(&on_screen, rect.left, rect.top);
  std::lock_guard<std::mutex> gdi_hold(gdi::GdiLock());
  std::vector<Layer> layers;
  CollectLayers(top, rect, true, &layers);
  PaintLayers(layers, on_screen, zeroed ? Under::kZeroes : Under::kNothing,
              pixels + static_cast<size_t>(part.top) * stride + part.left,
              stride);
  return true;
}

bool PresentLayeredSurface(
    HWND top,
    const std::function<void(backend::LayeredSurface& surface)>& present) {
  std::shared_ptr<Window> window = LookupWindow(top);
  if (!window)
    return false;
  std::lock_guard<std::mutex> gdi_hold(gdi::GdiLock());
  std::shared_ptr<backend::LayeredSurface> surface;
  std::vector<HWND> children;
  {
    Hold hold(UserLock());
    surface = window->layered_surface;
    const RECT rect = ScreenRectOf(*window);
    if (!surface || window->parent || !(window->exstyle & WS_EX_LAYERED) ||
        window->layered_alpha != 255 || window->shape ||
        surface->width() != rect.right - rect.left ||
        surface->height() != rect.bottom - rect.top)
      return false;
    children = window->children;
  }
  for (HWND hwnd : children) {
    std::shared_ptr<Window> child = LookupWindow(hwnd);
    if (!child)
      continue;
    Hold hold(UserLock());
    if (child->style & WS_VISIBLE)
      return false;
  }
  present(*surface);
  return true;
}

}  // namespace user
}  // namespace platform
