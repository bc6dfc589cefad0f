/*
 * Fits pictures to a size, carries pixels between framework bitmaps and GDI, and builds masks and
 * weighted DIBs. ScaleBitmap chains CropToAspect, HalveBitmap and a final canvas draw, and the
 * bitmap passed along may share the source's pixels until the end. The GDI routines mix drawing
 * through device contexts with direct access to DIB memory, so GdiFlush has to stand between the
 * two. Masks are plain byte vectors whose dimensions travel beside them in a SIZE.
 */
#include "ui_framework/core/drawing/bitmap_util.h"

#include <cairo.h>
#include <string.h>

#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/drawing/dib_canvas.h"

namespace velk_ui {

namespace {

// A 32-bit DIB section's pixels, top row first; null for anything else.
uint32_t* DibPixels(HBITMAP bitmap, int* width, int* height) {
  // GetObjectW fills a whole DIBSECTION only for a DIB section; other bitmaps return a different
  // count. 32-bit rows have no padding, so callers may index the result as y * width + x.
  DIBSECTION section = {};
  if (GetObjectW(bitmap, sizeof(section), &section) !=
          static_cast<int>(sizeof(section)) ||
      section.dsBm.bmBitsPixel != 32 || !section.dsBm.bmBits ||
      section.dsBmih.biHeight > 0) {
    return nullptr;
  }
  // GDI may batch drawing; without the flush, callers could touch pixels that pending calls have
  // yet to change.
  GdiFlush();
  *width = section.dsBm.bmWidth;
  *height = -section.dsBmih.biHeight;
  return static_cast<uint32_t*>(section.dsBm.bmBits);
}

bool BitmapSize(HBITMAP bitmap, int* width, int* height) {
  BITMAP info = {};
  if (GetObjectW(bitmap, sizeof(info), &info) <= 0)
    return false;
  *width = info.bmWidth;
  *height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
  return true;
}

// Works channel by channel, so no carry crosses into the next; a sum is at most 1020. Where no
// input colour exceeds its alpha, none does in the mean either, so pixels stay premultiplied.
uint32_t Average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t sum = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF) +
                   ((c >> shift) & 0xFF) + ((d >> shift) & 0xFF);
    result |= (sum / 4) << shift;
  }
  return result;
}

}  // namespace

Bitmap CropToAspect(const Bitmap& source, int width, int height) {
  Bitmap crop;
  int sw = source.width();
  int sh = source.height();
  if (source.empty() || width <= 0 || height <= 0)
    return source;
  // A source too small on either side is cut from its top left corner, with ExtractSubset clipping
  // the part. For a 100 x 100 target, 50 x 50 stays whole and 300 x 50 becomes 100 x 50.
  if (sw < width || sh < height) {
    RECT part = {0, 0, width, height};
    source.ExtractSubset(&crop, part);
    return crop;
  }
  float target = static_cast<float>(width) / height;
  float ratio = static_cast<float>(sw) / sh;
  RECT part = {0, 0, sw, sh};
  // For a 100 x 100 target, 1000 x 500 gives w = 500 and keeps columns 250 to 749, while 300 x 600
  // keeps rows 0 to 299. Equal ratios keep the whole source.
  if (target < ratio) {
    int w = static_cast<int>(sh * target);
    part.left = (sw - w) / 2;
    part.right = part.left + w;
  } else if (target > ratio) {
    part.bottom = static_cast<int>(sw / target);
  }
  source.ExtractSubset(&crop, part);
  return crop;
}

Bitmap HalveBitmap(const Bitmap& source) {
  int sw = source.width();
  int sh = source.height();
  if (source.empty() || sw < 2 || sh < 2)
    return source;
  Bitmap half;
  if (!half.Allocate((sw + 1) / 2, (sh + 1) / 2))
    return half;
  for (int y = 0; y < half.height(); ++y) {
    const uint32_t* top = source.Row(2 * y);
    // An odd height leaves the last block without a second row; using the first twice avoids
    // reading past the pixels.
    const uint32_t* bottom = source.Row(2 * y + 1 < sh ? 2 * y + 1 : 2 * y);
    uint32_t* out = half.Row(y);
    for (int x = 0; x < half.width(); ++x) {
      int left = 2 * x;
      int right = left + 1 < sw ? left + 1 : left;
      out[x] = Average4(top[left], top[right], bottom[left], bottom[right]);
    }
  }
  return half;
}

void ScaleBitmap(Bitmap* out, const Bitmap& source, int width, int height) {
  Bitmap result = CropToAspect(source, width, height);
  if (result.empty()) {
    out->Reset();
    return;
  }
  // For a target of 100, 500 becomes 250 and then 125. The tests against 1 matter for a zero
  // target: there the size tests can stay true while HalveBitmap hands back the same bitmap, and
  // the loop would not end.
  while (result.width() >= 2 * width && result.height() >= 2 * height &&
         result.width() > 1 && result.height() > 1) {
    result = HalveBitmap(result);
  }
  // Without this last draw the result may still share the source's pixels, so the path after the
  // block makes a copy.
  if (result.width() > width || result.height() > height) {
    Bitmap scaled;
    if (!scaled.Allocate(width, height)) {
      out->Reset();
      return;
    }
    float fx = static_cast<float>(width) / result.width();
    float fy = static_cast<float>(height) / result.height();
    // The smaller factor keeps both sides within the target.
    float factor = fx < fy ? fx : fy;
    int w = result.width();
    int h = result.height();
    RECT center = {w / 2, h / 2, w / 2 + 1, h / 2 + 1};
    RECT dest = {0, 0, static_cast<LONG>(w * factor),
                 static_cast<LONG>(h * factor)};
    {
      Canvas canvas(scaled);
      canvas.DrawBitmapNine(result, center, dest);
    }
    *out = scaled;
    return;
  }
  *out = result.Copy();
}

HBITMAP CreateDibFromBitmap(const Bitmap& bitmap) {
  void* pixels = nullptr;
  HBITMAP dib = CreateDib32(bitmap.width(), bitmap.height(), &pixels);
  if (!dib || !pixels)
    return dib;
  // |target| borrows the section's memory, so the pixels outlive it and stay with the returned
  // handle.
  Bitmap target;
  target.InstallPixels(bitmap.width(), bitmap.height(), bitmap.width() * 4,
                       pixels);
  target.Erase(0);
  Canvas canvas(target);
  canvas.DrawBitmap(bitmap, 0, 0);
  return dib;
}

HBITMAP CreateSmallIconBitmap(Bitmap* out) {
  void* pixels = nullptr;
  HBITMAP dib = CreateDib32(16, 16, &pixels);
  // Emptied before the check, so a failed creation leaves no earlier picture behind. On success
  // |out| borrows the section's pixels and must not be used once the handle is deleted.
  out->Reset();
  if (dib && pixels)
    out->InstallPixels(16, 16, 64, pixels);
  return dib;
}

uint32_t AverageColor(const Bitmap& bitmap) {
  // 32-bit sums could overflow beyond about 16.8 million bright pixels.
  uint64_t sums[3] = {};
  uint64_t count = 0;
  for (int y = 0; y < bitmap.height(); ++y) {
    const uint32_t* row = bitmap.Row(y);
    for (int x = 0; x < bitmap.width(); ++x) {
      sums[0] += (row[x] >> 16) & 0xFF;
      sums[1] += (row[x] >> 8) & 0xFF;
      sums[2] += row[x] & 0xFF;
      ++count;
    }
  }
  if (count == 0)
    count = 1;
  return 0xFF000000u | static_cast<uint32_t>(sums[0] / count) << 16 |
         static_cast<uint32_t>(sums[1] / count) << 8 |
         static_cast<uint32_t>(sums[2] / count);
}

void RegionFromBitmapAlpha(cairo_region_t* region,
                           const Bitmap& bitmap,
                           const RECT& rect) {
  // Clipping lets |rect| reach beyond the bitmap without a read outside its rows.
  LONG left = rect.left < 0 ? 0 : rect.left;
  LONG top = rect.top < 0 ? 0 : rect.top;
  LONG right = rect.right > bitmap.width() ? bitmap.width() : rect.right;
  LONG bottom = rect.bottom > bitmap.height() ? bitmap.height() : rect.bottom;
  if (bitmap.empty() || left >= right || top >= bottom)
    return;
  for (LONG y = top; y < bottom; ++y) {
    const uint32_t* row = bitmap.Row(y);
    LONG x = left;
    while (x < right) {
      if (row[x] >> 24) {
        ++x;
        continue;
      }
      // Row alphas 0, 0, 255, 255, 0 give two runs, x = 0 with width 2 and x = 4 with width 1.
      // Alpha 1 already ends a run.
      LONG start = x;
      while (x < right && !(row[x] >> 24))
        ++x;
      cairo_rectangle_int_t run = {start, y, x - start, 1};
      cairo_region_union_rectangle(region, &run);
    }
  }
}

HRGN RegionToHrgn(const cairo_region_t* region, int dx, int dy) {
  int count = cairo_region_num_rectangles(region);
  if (count == 0)
    return CreateRectRgn(0, 0, 0, 0);
  cairo_rectangle_int_t box;
  if (count == 1) {
    cairo_region_get_rectangle(region, 0, &box);
    RECT rect = {box.x, box.y, box.x + box.width, box.y + box.height};
    return CreateRectRgnIndirect(&rect);
  }
  // CombineRgn needs an existing destination, hence the empty start. It copies the shape, so each
  // part can be deleted at once.
  HRGN result = CreateRectRgn(0, 0, 0, 0);
  for (int i = 0; i < count; ++i) {
    cairo_region_get_rectangle(region, i, &box);
    HRGN part = CreateRectRgn(box.x - dx, box.y - dy, box.x + box.width - dx,
                              box.y + box.height - dy);
    CombineRgn(result, result, part, RGN_OR);
    DeleteObject(part);
  }
  return result;
}

void InvertAlpha(HBITMAP bitmap) {
  int width = 0, height = 0;
  uint32_t* pixels = DibPixels(bitmap, &width, &height);
  if (!pixels)
    return;
  for (int i = 0; i < width * height; ++i)
    pixels[i] = ((255 - (pixels[i] >> 24)) << 24) | (pixels[i] & 0xFFFFFF);
}

void ApplyShadowMask(SIZE size, HBITMAP target, const uint8_t* mask) {
  int width = 0, height = 0;
  uint32_t* pixels = DibPixels(target, &width, &height);
  if (!pixels || !mask || width < size.cx || height < size.cy)
    return;
  void* shade_pixels = nullptr;
  HBITMAP shade = CreateDib32(size.cx, size.cy, &shade_pixels);
  if (!shade || !shade_pixels) {
    if (shade)
      DeleteObject(shade);
    return;
  }
  // Black with alpha 255 - mask scales the colours below it by mask / 255. For mask 128 over
  // colour 255 and alpha 0, the blend leaves colour 128 and alpha 127, which the last loop flips
  // to 128. |mask| must hold size.cx * size.cy bytes.
  uint32_t* shade_words = static_cast<uint32_t*>(shade_pixels);
  for (int i = 0; i < size.cx * size.cy; ++i)
    shade_words[i] = static_cast<uint32_t>(255 - mask[i]) << 24;
  HDC target_dc = CreateCompatibleDC(nullptr);
  HDC shade_dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old_target = SelectObject(target_dc, target);
  HGDIOBJ old_shade = SelectObject(shade_dc, shade);
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(target_dc, 0, 0, size.cx, size.cy, shade_dc, 0, 0, size.cx,
             size.cy, blend);
  SelectObject(shade_dc, old_shade);
  SelectObject(target_dc, old_target);
  DeleteDC(shade_dc);
  DeleteDC(target_dc);
  DeleteObject(shade);
  GdiFlush();
  // Relies on alpha 0 at entry. A pixel that began opaque has (255 - mask) + mask = 255 here
  // whatever its mask, and is cleared.
  for (int i = 0; i < width * height; ++i) {
    uint32_t alpha = pixels[i] >> 24;
    pixels[i] =
        alpha == 255 ? 0 : ((255 - alpha) << 24) | (pixels[i] & 0xFFFFFF);
  }
}

HBITMAP CreateDibFromPixels(HBITMAP tile, SIZE size, const uint8_t* mask) {
  int tile_width = 0, tile_height = 0;
  void* pixels = nullptr;
  HBITMAP dib = CreateDib32(size.cx, size.cy, &pixels);
  if (!dib)
    return nullptr;
  // The loops advance by the tile's size, so zero must not reach them. Tiles crossing the right or
  // bottom edge are clipped by GDI.
  if (BitmapSize(tile, &tile_width, &tile_height) && tile_width > 0 &&
      tile_height > 0) {
    HDC target = CreateCompatibleDC(nullptr);
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ old_target = SelectObject(target, dib);
    HGDIOBJ old_source = SelectObject(source, tile);
    for (int y = 0; y < size.cy; y += tile_height) {
      for (int x = 0; x < size.cx; x += tile_width)
        BitBlt(target, x, y, tile_width, tile_height, source, 0, 0, SRCCOPY);
    }
    // The DIB must leave this context before ApplyShadowMask selects it into another, as GDI
    // allows a bitmap in one at a time.
    SelectObject(source, old_source);
    SelectObject(target, old_target);
    DeleteDC(source);
    DeleteDC(target);
  }
  ApplyShadowMask(size, dib, mask);
  return dib;
}

HBITMAP AlphaBlendBitmaps(int y, HBITMAP overlay, HBITMAP base, int x) {
  int base_width = 0, base_height = 0;
  int over_width = 0, over_height = 0;
  if (!BitmapSize(base, &base_width, &base_height) ||
      !BitmapSize(overlay, &over_width, &over_height)) {
    return nullptr;
  }
  void* pixels = nullptr;
  HBITMAP dib = CreateDib32(base_width, base_height, &pixels);
  if (!dib || !pixels)
    return dib;
  // Alphas before composing, to form the union afterwards.
  std::vector<uint32_t> base_alpha(static_cast<size_t>(base_width) *
                                   base_height);
  HDC target = CreateCompatibleDC(nullptr);
  HDC source = CreateCompatibleDC(nullptr);
  HGDIOBJ old_target = SelectObject(target, dib);
  HGDIOBJ old_source = SelectObject(source, base);
  BitBlt(target, 0, 0, base_width, base_height, source, 0, 0, SRCCOPY);
  // The copied base must be in memory before its alphas are saved, because AlphaBlend changes them
  // next.
  GdiFlush();
  uint32_t* words = static_cast<uint32_t*>(pixels);
  for (size_t i = 0; i < base_alpha.size(); ++i)
    base_alpha[i] = words[i] >> 24;
  SelectObject(source, overlay);
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(target, x, y, over_width, over_height, source, 0, 0, over_width,
             over_height, blend);
  SelectObject(source, old_source);
  SelectObject(target, old_target);
  DeleteDC(source);
  DeleteDC(target);
  GdiFlush();
  int ow = 0, oh = 0;
  const uint32_t* over = DibPixels(overlay, &ow, &oh);
  // Without readable overlay alphas the result keeps what AlphaBlend wrote.
  if (!over)
    return dib;
  for (int row = 0; row < oh; ++row) {
    int by = y + row;
    if (by < 0 || by >= base_height)
      continue;
    for (int column = 0; column < ow; ++column) {
      int bx = x + column;
      if (bx < 0 || bx >= base_width)
        continue;
      uint32_t a = base_alpha[static_cast<size_t>(by) * base_width + bx];
      uint32_t b = over[row * ow + column] >> 24;
      // The shares left uncovered are multiplied: for a = b = 128, 127 * 127 / 255 = 63 and alpha
      // is 192.
      uint32_t alpha = 255 - (255 - a) * (255 - b) / 255;
      uint32_t& word = words[by * base_width + bx];
      word = alpha << 24 | (word & 0xFFFFFF);
    }
  }
  return dib;
}

void SmoothMask(std::vector<uint8_t>* mask, SIZE size) {
  int w = size.cx;
  int h = size.cy;
  if (w < 3 || h < 3 || mask->size() < static_cast<size_t>(w) * h)
    return;
  // Written in place, finished edge values would feed into later pixels.
  std::vector<uint8_t> copy = *mask;
  auto m = [&copy, w](int x, int y) {
    return static_cast<int>(copy[y * w + x]);
  };
  auto abs = [](int v) { return v < 0 ? -v : v; };
  for (int y = 1; y <= h - 2; ++y) {
    for (int x = 1; x <= w - 2; ++x) {
      // Differences across the row and along both diagonals; at most 765, so the shifted value
      // fits a byte.
      int edge = abs(m(x - 1, y) - m(x + 1, y)) +
                 abs(m(x - 1, y + 1) - m(x + 1, y - 1)) +
                 abs(m(x - 1, y - 1) - m(x + 1, y + 1));
      (*mask)[y * w + x] = static_cast<uint8_t>(edge >> 2);
    }
  }
}

void BlurMask(std::vector<uint8_t>* mask, SIZE* size, const float* factor) {
  int w = size->cx;
  int h = size->cy;
  if (w <= 0 || h <= 0 || mask->size() < static_cast<size_t>(w) * h)
    return;
  // Three pixels of padding on each side: two for the growth of two passes, one so that 3 x 3
  // reads at the outermost written pixel stay inside.
  const int pw = w + 6;
  const int ph = h + 6;
  std::vector<int> first(static_cast<size_t>(pw) * ph, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      first[(y + 3) * pw + x + 3] = (*mask)[y * w + x];
  }
  std::vector<int> second(first.size(), 0);
  auto pass = [&](const std::vector<int>& in, std::vector<int>* out) {
    std::fill(out->begin(), out->end(), 0);
    for (int y = 1; y <= h + 4; ++y) {
      for (int x = 1; x <= w + 4; ++x) {
        auto m = [&](int dx, int dy) { return in[(y + dy) * pw + x + dx]; };
        // Two opposite corners weigh one half, the rest 1, which makes 8 and suits the shift by 3.
        // Halving rounds down, so a flat 255 gives 7 * 255 + 2 * 127 = 2039 and then 254.
        int sum = m(-1, -1) + m(0, -1) + m(1, -1) / 2 + m(-1, 0) + m(0, 0) +
                  m(1, 0) + m(-1, 1) / 2 + m(0, 1) + m(1, 1);
        int value;
        // The factor acts in both passes: inside a flat area 1/4 doubles the level twice, until it
        // is pinned.
        if (factor) {
          value = static_cast<int>(sum * *factor);
          if (value > 255)
            value = 255;
        } else {
          value = sum >> 3;
        }
        (*out)[y * pw + x] = value;
      }
    }
  };
  pass(first, &second);
  pass(second, &first);
  // Only the outermost padding ring is dropped, so old pixel (x, y) lands at (x + 2, y + 2).
  const int nw = w + 4;
  const int nh = h + 4;
  std::vector<uint8_t> result(static_cast<size_t>(nw) * nh);
  for (int y = 0; y < nh; ++y) {
    for (int x = 0; x < nw; ++x)
      result[y * nw + x] = static_cast<uint8_t>(first[(y + 1) * pw + x + 1]);
  }
  mask->swap(result);
  size->cx = nw;
  size->cy = nh;
}

}  // namespace velk_ui
