// Blits: BitBlt, StretchBlt, PatBlt and AlphaBlend.

#include <algorithm>

#include "platform/errors.h"
#include "platform/gdi.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc_lookup.h"
#include "platform/gdi/pixman_library.h"
#include "platform/gdi/raster.h"
#include "platform/kernel.h"

using platform::gdi::Bitmap;
using platform::gdi::BlitSource;
using platform::gdi::DcOrError;
using platform::gdi::DeviceContext;
using platform::gdi::GdiLock;
using platform::gdi::PixelOfColor;

namespace {

typedef std::lock_guard<std::mutex> GdiHold;

// Without a source DC the result is a default BlitSource, which is what pattern-only operations
// pass on.
BlitSource SourceOf(DeviceContext* dest, DeviceContext* src) {
  BlitSource source;
  if (src) {
    source.bitmap = src->surface().get();
    // A 1-bit source reads as the destination's text (0) and background (1)
    // colours.
    source.mono_zero = PixelOfColor(dest->text_color_);
    source.mono_one = PixelOfColor(dest->bk_color_);
  }
  return source;
}

// The colour a 1-bit destination stores as 1: the source's background.
uint32_t MonoOneColor(DeviceContext* src) {
  // With no source DC, white is the colour stored as 1.
  return src ? PixelOfColor(src->bk_color_) : 0xFFFFFF;
}

// A missing or null brush gives 0, which is black.
uint32_t PatternOf(DeviceContext* dc) {
  return dc->brush() && !dc->brush()->null()
             ? PixelOfColor(dc->brush()->color())
             : 0;
}

// Clips the block to the destination, then to the source, moving the other rectangle along each
// time so pixels stay paired. A block clipped away entirely counts as success. Only the corners go
// through ToDevice; the sizes are taken as device pixels.
bool Blit(DeviceContext* dest,
          int x,
          int y,
          int w,
          int h,
          DeviceContext* src,
          int sx,
          int sy,
          DWORD rop) {
  POINT d = dest->ToDevice(x, y);
  POINT s = src ? src->ToDevice(sx, sy) : POINT{0, 0};
  // A negative size extends to the left of or above the corner: x 100 with width -20 becomes x 80
  // with width 20. Both sides shift alike, so nothing is mirrored.
  if (w < 0) {
    d.x += w;
    s.x += w;
    w = -w;
  }
  if (h < 0) {
    d.y += h;
    s.y += h;
    h = -h;
  }
  RECT target = {d.x, d.y, d.x + w, d.y + h};
  Bitmap* dest_bitmap = dest->surface().get();
  if (!platform::gdi::ClipToBitmap(*dest_bitmap, &target))
    return true;
  // What the clip cut off at the left or top is skipped in the source too: a block at x -5 starts
  // at target 0, with the source 5 pixels further on.
  s.x += target.left - d.x;
  s.y += target.top - d.y;
  if (src) {
    // Only source pixels that exist are copied.
    RECT from = {s.x, s.y, s.x + (target.right - target.left),
                 s.y + (target.bottom - target.top)};
    RECT clipped = from;
    if (!platform::gdi::ClipToBitmap(*src->surface(), &clipped))
      return true;
    // The source's losses are carried back to the target edge by edge. Reading 90 to 110 from a
    // source 100 wide loses 10 at the right, so the target's right edge moves in by 10.
    target.left += clipped.left - from.left;
    target.top += clipped.top - from.top;
    target.right -= from.right - clipped.right;
    target.bottom -= from.bottom - clipped.bottom;
    s = POINT{clipped.left, clipped.top};
  }
  platform::gdi::RasterBlit(dest_bitmap, target.left, target.top,
                            target.right - target.left,
                            target.bottom - target.top, SourceOf(dest, src),
                            s.x, s.y, rop, PatternOf(dest), MonoOneColor(src));
  return true;
}

// A pixman view of the source block for scaled drawing, which the caller
// unrefs: for 32-bit bitmaps an image of the block alone (its edges
// repeated, so smoothing never reads past it; *sx and *sy become 0), else
// the bitmap's whole image or a 32-bit copy of a 1-bit bitmap.
pixman_image_t* ScalableImage(const BlitSource& source,
                              int* sx,
                              int* sy,
                              int sw,
                              int sh) {
  Bitmap* bitmap = source.bitmap;
  if (bitmap->bits_per_pixel() == 32 && *sx >= 0 && *sy >= 0 &&
      *sx + sw <= bitmap->width() && *sy + sh <= bitmap->height()) {
    // Row() finds the block's top row in either memory order; a negative stride then steps down
    // through a bottom-up bitmap.
    int stride = bitmap->bottom_up() ? -bitmap->stride() : bitmap->stride();
    // The image borrows the bitmap's memory without copying it, so it must be released while the
    // bitmap still exists.
    pixman_image_t* block = pixman_image_create_bits(
        PIXMAN_a8r8g8b8, sw, sh,
        reinterpret_cast<uint32_t*>(bitmap->Row(*sy) + *sx * 4), stride);
    if (block)
      pixman_image_set_repeat(block, PIXMAN_REPEAT_PAD);
    *sx = 0;
    *sy = 0;
    return block;
  }
  // Serves 24-bit bitmaps and 32-bit blocks that reach outside the source. The added reference
  // balances the caller's unref, but the image itself is the bitmap's own, so changed settings
  // have to be undone.
  if (bitmap->image())
    return pixman_image_ref(bitmap->image());
  // Given no memory, pixman allocates its own and frees it with the last reference.
  pixman_image_t* image = pixman_image_create_bits(
      PIXMAN_a8r8g8b8, bitmap->width(), bitmap->height(), nullptr, 0);
  if (!image)
    return nullptr;
  uint32_t* data = pixman_image_get_data(image);
  // The stride comes in bytes and is used below to index 32-bit words.
  int stride = pixman_image_get_stride(image) / 4;
  for (int y = 0; y < bitmap->height(); ++y) {
    for (int x = 0; x < bitmap->width(); ++x)
      data[y * stride + x] =
          bitmap->ReadPixel(x, y, source.mono_zero, source.mono_one);
  }
  return image;
}

// Draws the source block (sx, sy, sw, sh) scaled into the destination block
// (dx, dy, dw, dh), device coordinates; negative sizes mirror. |op| and the
// optional |mask| are pixman's.
bool ScaledComposite(Bitmap* dest,
                     int dx,
                     int dy,
                     int dw,
                     int dh,
                     const BlitSource& source,
                     int sx,
                     int sy,
                     int sw,
                     int sh,
                     pixman_op_t op,
                     pixman_image_t* mask,
                     bool smooth) {
  // Only differing signs mirror: a width of -10 on both sides cancels out. This has to be worked
  // out before the sizes are made positive below.
  bool flip_x = (dw < 0) != (sw < 0), flip_y = (dh < 0) != (sh < 0);
  // From here on each corner is the top left one and each size is positive.
  if (dw < 0) {
    dx += dw;
    dw = -dw;
  }
  if (dh < 0) {
    dy += dh;
    dh = -dh;
  }
  if (sw < 0) {
    sx += sw;
    sw = -sw;
  }
  if (sh < 0) {
    sy += sh;
    sh = -sh;
  }
  // An empty block draws nothing and succeeds; it also must not reach the divisions by dw and dh.
  if (!dw || !dh || !sw || !sh)
    return true;
  pixman_image_t* image = ScalableImage(source, &sx, &sy, sw, sh);
  if (!image)
    return false;
  // Maps destination pixel positions to source ones.
  double scale_x = static_cast<double>(sw) / dw;
  double scale_y = static_cast<double>(sh) / dh;
  double a = flip_x ? -scale_x : scale_x;
  double b = flip_y ? -scale_y : scale_y;
  // Drawing 25 source pixels from 0 onto 50 at x 100 gives scale 0.5 and tx -50, so 100 maps to 0
  // and 150 to 25. Mirrored, the factor is -0.5 and tx is 0 + 25 + 50 = 75, so 100 maps to 25 and
  // 150 to 0.
  double tx = flip_x ? sx + sw + dx * scale_x : sx - dx * scale_x;
  double ty = flip_y ? sy + sh + dy * scale_y : sy - dy * scale_y;
  pixman_transform_t transform;
  pixman_transform_init_identity(&transform);
  transform.matrix[0][0] = pixman_double_to_fixed(a);
  transform.matrix[0][2] = pixman_double_to_fixed(tx);
  transform.matrix[1][1] = pixman_double_to_fixed(b);
  transform.matrix[1][2] = pixman_double_to_fixed(ty);
  pixman_image_set_transform(image, &transform);
  pixman_image_set_filter(
      image, smooth ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr,
      0);
  // The destination corner is passed as the source origin too, because the transform expects
  // destination positions. The destination needs a pixman image; both callers refuse 1-bit bitmaps
  // beforehand.
  pixman_image_composite32(op, image, mask, dest->image(), dx, dy, 0, 0, dx, dy,
                           dw, dh);
  // The image may be the bitmap's own, and a transform or filter left on it would distort later
  // drawing from that bitmap.
  pixman_image_set_transform(image, nullptr);
  pixman_image_set_filter(image, PIXMAN_FILTER_NEAREST, nullptr, 0);
  pixman_image_unref(image);
  return true;
}

}  // namespace

BOOL WINAPI BitBlt(HDC hdc,
                   int x,
                   int y,
                   int cx,
                   int cy,
                   HDC hdcSrc,
                   int x1,
                   int y1,
                   DWORD rop) {
  GdiHold hold(GdiLock());
  auto dest = DcOrError(hdc);
  if (!dest)
    return FALSE;
  // Left null for operations that don't read a source, so those calls work whatever hdcSrc holds.
  std::shared_ptr<DeviceContext> src;
  if (platform::gdi::RopUsesSource(rop)) {
    src = DcOrError(hdcSrc);
    if (!src)
      return FALSE;
  }
  return Blit(dest.get(), x, y, cx, cy, src.get(), x1, y1, rop);
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  // There is no source DC to read from, so only operations on pattern and destination can be
  // served.
  if (platform::gdi::RopUsesSource(rop)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  GdiHold hold(GdiLock());
  auto dest = DcOrError(hdc);
  if (!dest)
    return FALSE;
  return Blit(dest.get(), x, y, w, h, nullptr, 0, 0, rop);
}

BOOL WINAPI StretchBlt(HDC hdcDest,
                       int xDest,
                       int yDest,
                       int wDest,
                       int hDest,
                       HDC hdcSrc,
                       int xSrc,
                       int ySrc,
                       int wSrc,
                       int hSrc,
                       DWORD rop) {
  // Equal sizes, equal signs included, need no scaling, so they get the full range of raster
  // operations and 1-bit destinations. The call comes before the lock is taken: BitBlt takes the
  // same non-recursive mutex and would deadlock.
  if (wDest == wSrc && hDest == hSrc)
    return BitBlt(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, rop);
  GdiHold hold(GdiLock());
  auto dest = DcOrError(hdcDest);
  auto src = DcOrError(hdcSrc);
  if (!dest || !src)
    return FALSE;
  if (rop != SRCCOPY || !dest->surface()->image()) {
    // Scaled raster operations other than a copy are not provided.
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
  }
  POINT d = dest->ToDevice(xDest, yDest);
  POINT s = src->ToDevice(xSrc, ySrc);
  // The sizes keep their signs, because ScaledComposite derives mirroring from them. HALFTONE
  // selects smooth filtering, and other stretch modes take the nearest pixel.
  return ScaledComposite(dest->surface().get(), d.x, d.y, wDest, hDest,
                         SourceOf(dest.get(), src.get()), s.x, s.y, wSrc, hSrc,
                         PIXMAN_OP_SRC, nullptr,
                         dest->stretch_mode_ == HALFTONE);
}

BOOL WINAPI AlphaBlend(HDC hdcDest,
                       int xoriginDest,
                       int yoriginDest,
                       int wDest,
                       int hDest,
                       HDC hdcSrc,
                       int xoriginSrc,
                       int yoriginSrc,
                       int wSrc,
                       int hSrc,
                       BLENDFUNCTION ftn) {
  GdiHold hold(GdiLock());
  auto dest = DcOrError(hdcDest);
  auto src = DcOrError(hdcSrc);
  if (!dest || !src)
    return FALSE;
  Bitmap* src_bitmap = src->surface().get();
  Bitmap* dest_bitmap = dest->surface().get();
  // Mapped before the checks, because the source bounds below are compared in bitmap pixels.
  POINT d = dest->ToDevice(xoriginDest, yoriginDest);
  POINT s = src->ToDevice(xoriginSrc, yoriginSrc);
  // As documented: no mirroring, and the source block lies in the source.
  if (ftn.BlendOp != AC_SRC_OVER || ftn.BlendFlags != 0 || wDest < 0 ||
      hDest < 0 || wSrc < 0 || hSrc < 0 || s.x < 0 || s.y < 0 ||
      s.x + wSrc > src_bitmap->width() || s.y + hSrc > src_bitmap->height() ||
      ((ftn.AlphaFormat & AC_SRC_ALPHA) &&
       src_bitmap->bits_per_pixel() != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!dest_bitmap->image()) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
  }
  BlitSource source = SourceOf(dest.get(), src.get());
  bool smooth = dest->stretch_mode_ == HALFTONE;
  // Multiplying by 0x101 widens 8 bits to 16 and keeps the ends exact: 255 becomes 65535, and 128
  // becomes 0x8080.
  BYTE constant = ftn.SourceConstantAlpha;
  pixman_color_t constant_color = {0, 0, 0,
                                   static_cast<uint16_t>(constant * 0x101)};
  // At 255 the source counts in full, so no mask is needed.
  pixman_image_t* mask = constant == 255
                             ? nullptr
                             : pixman_image_create_solid_fill(&constant_color);
  bool ok;
  if (ftn.AlphaFormat & AC_SRC_ALPHA) {
    // Premultiplied source-over: dst = src * k + dst * (1 - src.a * k).
    ok = ScaledComposite(dest_bitmap, d.x, d.y, wDest, hDest, source, s.x, s.y,
                         wSrc, hSrc, PIXMAN_OP_OVER, mask, smooth);
  } else {
    // Every channel, alpha included: dst = src * k + dst * (1 - k). First
    // dst *= 1 - k, then dst += src * k.
    pixman_color_t rest = {0, 0, 0,
                           static_cast<uint16_t>((255 - constant) * 0x101)};
    // With a constant of 64 the rest is 191: a destination channel of 200 fades to about 150, then
    // a source channel of 100 adds about 25, giving 175. The fade must come first, or it would
    // weaken the added source as well.
    pixman_image_t* rest_image = pixman_image_create_solid_fill(&rest);
    RECT box = {d.x, d.y, d.x + wDest, d.y + hDest};
    // A box wholly outside the bitmap leaves nothing to fade, so this step is skipped.
    if (platform::gdi::ClipToBitmap(*dest_bitmap, &box))
      pixman_image_composite32(
          PIXMAN_OP_IN_REVERSE, rest_image, nullptr, dest_bitmap->image(), 0, 0,
          0, 0, box.left, box.top, box.right - box.left, box.bottom - box.top);
    pixman_image_unref(rest_image);
    ok = ScaledComposite(dest_bitmap, d.x, d.y, wDest, hDest, source, s.x, s.y,
                         wSrc, hSrc, PIXMAN_OP_ADD, mask, smooth);
  }
  // ScaledComposite only borrows the mask, so the reference is dropped here after either branch.
  if (mask)
    pixman_image_unref(mask);
  return ok;
}
