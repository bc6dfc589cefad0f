// Icons and cursors: made from bitmaps or image bytes, drawn, destroyed;
// and the picture coders' own calls.

#include <string.h>

#include <vector>

#include "platform/errors.h"
#include "platform/gdi.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc_lookup.h"
#include "platform/gdi/icon.h"
#include "platform/gdi/image_decoder.h"
#include "platform/gdi/image_encoder.h"
#include "platform/gdi/pixman_library.h"
#include "platform/gdi/raster.h"
#include "platform/kernel.h"

using platform::gdi::Bitmap;
using platform::gdi::DcOrError;
using platform::gdi::GdiKind;
using platform::gdi::GdiLock;
using platform::gdi::Icon;
using platform::gdi::InsertObject;
using platform::gdi::LookupObjectAs;

namespace {

// GdiLock() is a plain std::mutex, which one thread may not lock twice. Code that holds it must
// not call another function that takes it; DestroyCursor, for one, leaves the locking to
// DestroyIcon.
typedef std::lock_guard<std::mutex> GdiHold;

// The image's rows are packed, row y starting at word y * width (row 2 of a 16 px wide image at
// word 32), while the bitmap says through Row(y) where each of its rows lies. Returns null, with
// no error set here, when the bitmap cannot be made.
std::shared_ptr<Bitmap> BitmapOfImage(
    const platform::gdi::DecodedImage& image) {
  auto bitmap = Bitmap::Create(image.width, image.height, 32, true, false);
  if (!bitmap)
    return nullptr;
  for (int y = 0; y < image.height; ++y)
    memcpy(bitmap->Row(y),
           image.pixels.data() + static_cast<size_t>(y) * image.width,
           static_cast<size_t>(image.width) * 4);
  return bitmap;
}

// Null, empty and undecodable input all end in ERROR_INVALID_DATA, so the caller has only to
// return. |*image| is written only on success.
bool Decode(const void* bytes,
            SIZE_T length,
            platform::gdi::DecodedImage* image) {
  if (!bytes || length == 0 ||
      !platform::gdi::DecodeImage(static_cast<const uint8_t*>(bytes), length,
                                  image)) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  return true;
}

// Call with GdiLock() held. Sets the error itself, so callers just return FALSE.
std::shared_ptr<Icon> IconOrError(HICON icon) {
  auto found = LookupObjectAs<Icon>(icon, GdiKind::kIcon);
  if (!found)
    SetLastError(ERROR_INVALID_HANDLE);
  return found;
}

}  // namespace

namespace platform {
namespace gdi {

// The copy is packed, row y at y * width, and stays usable after the lock is released. A handle
// that is no icon returns false with the outputs untouched, and sets no error here, unlike
// IconOrError.
bool CopyIconPixels(HICON icon,
                    int* width,
                    int* height,
                    std::vector<uint32_t>* pixels) {
  GdiHold hold(GdiLock());
  auto found = LookupObjectAs<Icon>(icon, GdiKind::kIcon);
  if (!found)
    return false;
  Bitmap* bitmap = found->pixels();
  *width = bitmap->width();
  *height = bitmap->height();
  pixels->resize(static_cast<size_t>(*width) * *height);
  for (int y = 0; y < *height; ++y)
    memcpy(pixels->data() + static_cast<size_t>(y) * *width, bitmap->Row(y),
           static_cast<size_t>(*width) * 4);
  return true;
}

}  // namespace gdi
}  // namespace platform

HBITMAP WINAPI DecodeImageToDIBSection(const void* bytes, SIZE_T length) {
  // Decoded straight into the section's memory: a large picture (a window's
  // background) is not held twice, nor copied.
  std::shared_ptr<Bitmap> bitmap;
  // A target that returns null and damaged data both make the decoder return false; this flag
  // tells them apart. Null or empty input never reaches the callback, so it stays false and the
  // error is ERROR_INVALID_DATA.
  bool no_memory = false;
  const bool decoded =
      bytes && length != 0 &&
      platform::gdi::DecodeImageInto(
          static_cast<const uint8_t*>(bytes), length,
          [&bitmap, &no_memory](int width, int height) -> uint32_t* {
            // Made inside the callback because the size is known only once the decoder has read
            // the header.
            bitmap = Bitmap::Create(width, height, 32, true, false);
            no_memory = !bitmap;
            // The decoder writes width * height consecutive words from here, so this relies on
            // 32-bit rows following one another without padding, top row first.
            return bitmap ? reinterpret_cast<uint32_t*>(bitmap->Row(0))
                          : nullptr;
          });
  if (!decoded) {
    SetLastError(no_memory ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_DATA);
    return nullptr;
  }
  // Decoding ran without the lock, as nobody else can reach the bitmap until it has a handle. A
  // failed decode returns earlier, so a half-filled bitmap never gets one.
  GdiHold hold(GdiLock());
  return static_cast<HBITMAP>(InsertObject(bitmap));
}

// On success the caller owns |*ppBytes|, a malloc'd buffer, and frees it. On failure neither
// output is written, as the encoder works on locals.
BOOL WINAPI EncodeBitmapToJpeg(HBITMAP hbm,
                               int quality,
                               BYTE** ppBytes,
                               SIZE_T* pcbBytes) {
  if (!ppBytes || !pcbBytes) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  {
    // Copied under the lock; the encoding runs without it.
    GdiHold hold(GdiLock());
    auto bitmap = LookupObjectAs<Bitmap>(hbm, GdiKind::kBitmap);
    if (!bitmap) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    width = bitmap->width();
    height = bitmap->height();
    pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
      uint32_t* out = pixels.data() + static_cast<size_t>(y) * width;
      // A 32-bit row keeps its alpha, which EncodeJpeg then lays over white. Other depths carry no
      // alpha, so theirs is forced to 255: 0x00102030 becomes 0xFF102030 and is encoded without
      // blending.
      if (bitmap->bits_per_pixel() == 32) {
        memcpy(out, bitmap->Row(y), static_cast<size_t>(width) * 4);
        continue;
      }
      for (int x = 0; x < width; ++x)
        out[x] = bitmap->ReadPixel(x, y, 0xFF000000, 0xFFFFFFFF) | 0xFF000000;
    }
  }
  unsigned char* bytes = nullptr;
  size_t length = 0;
  // The copy is packed, so its stride equals its width.
  if (!platform::gdi::EncodeJpeg(pixels.data(), width, height, width, quality,
                                 &bytes, &length)) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  *ppBytes = bytes;
  *pcbBytes = length;
  return TRUE;
}

// Decodes before taking the lock. The hotspot is kept as given for icons too, whereas
// CreateIconIndirect puts an icon's at the centre.
HICON WINAPI CreateIconFromImageBytes(const void* bytes,
                                      SIZE_T length,
                                      BOOL fIcon,
                                      DWORD xHotspot,
                                      DWORD yHotspot) {
  platform::gdi::DecodedImage image;
  if (!Decode(bytes, length, &image))
    return nullptr;
  GdiHold hold(GdiLock());
  auto bitmap = BitmapOfImage(image);
  if (!bitmap) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  POINT hotspot = {static_cast<LONG>(xHotspot), static_cast<LONG>(yHotspot)};
  return static_cast<HICON>(InsertObject(
      std::make_shared<Icon>(std::move(bitmap), fIcon != FALSE, hotspot)));
}

// Merges the two bitmaps into one premultiplied 32-bit picture. Transparency comes from the colour
// bitmap's alpha if it has some, otherwise from the mask. The caller's bitmaps are only read and
// stay the caller's.
HICON WINAPI CreateIconIndirect(PICONINFO piconinfo) {
  if (!piconinfo || !piconinfo->hbmMask) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  GdiHold hold(GdiLock());
  auto mask = LookupObjectAs<Bitmap>(piconinfo->hbmMask, GdiKind::kBitmap);
  std::shared_ptr<Bitmap> color;
  if (piconinfo->hbmColor)
    color = LookupObjectAs<Bitmap>(piconinfo->hbmColor, GdiKind::kBitmap);
  // A colour handle that is given but not found is an error; it must not fall through to the case
  // of a mask alone, which would read the mask as double height.
  if (!mask || (piconinfo->hbmColor && !color)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Without a colour bitmap the mask is twice as tall: AND above XOR.
  int width = mask->width();
  // A 32 x 64 mask alone gives a 32 x 32 icon: rows 0 to 31 are AND, rows 32 to 63 XOR.
  int height = color ? color->height() : mask->height() / 2;
  if (color)
    width = color->width();
  auto pixels = Bitmap::Create(width, height, 32, true, false);
  if (!pixels) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A 32-bit bitmap whose alpha bytes are all 0 counts as having no alpha and goes by the mask;
  // taken literally it would be wholly invisible. The first nonzero alpha ends both loops.
  bool has_alpha = false;
  if (color && color->bits_per_pixel() == 32) {
    for (int y = 0; y < height && !has_alpha; ++y) {
      for (int x = 0; x < width && !has_alpha; ++x)
        has_alpha = (color->ReadPixel(x, y, 0, 0) >> 24) != 0;
    }
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint32_t pixel;
      if (has_alpha) {
        // 32-bit colour with alpha: taken as premultiplied, like every
        // 32-bit bitmap of the layer.
        pixel = color->ReadPixel(x, y, 0, 0);
      } else {
        // The mask may be smaller than the colour bitmap; pixels beyond its edge count as opaque.
        bool transparent = x < mask->width() && y < mask->height() &&
                           mask->ReadPixel(x, y, 0, 1) != 0;
        uint32_t rgb = color ? color->ReadPixel(x, y, 0, 0xFFFFFF)
                             : mask->ReadPixel(x, y + height, 0, 0xFFFFFF);
        // A transparent pixel becomes 0 altogether, since a premultiplied pixel with alpha 0 has
        // no colour left. An opaque 0x00FF8040 becomes 0xFFFF8040.
        pixel = transparent ? 0 : 0xFF000000u | (rgb & 0xFFFFFF);
      }
      pixels->WritePixel(x, y, pixel, 0);
    }
  }
  // An icon ignores the hotspot passed in: a 32 x 32 one gets (16, 16). Only a cursor keeps the
  // caller's.
  POINT hotspot = piconinfo->fIcon
                      ? POINT{width / 2, height / 2}
                      : POINT{static_cast<LONG>(piconinfo->xHotspot),
                              static_cast<LONG>(piconinfo->yHotspot)};
  return static_cast<HICON>(InsertObject(std::make_shared<Icon>(
      std::move(pixels), piconinfo->fIcon != FALSE, hotspot)));
}

// Hands out two new bitmaps that the caller must delete. Both are made and filled before either
// gets a handle, so a failure leaves |*piconinfo| untouched and no handle behind.
BOOL WINAPI GetIconInfo(HICON hIcon, PICONINFO piconinfo) {
  if (!piconinfo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  GdiHold hold(GdiLock());
  auto icon = IconOrError(hIcon);
  if (!icon)
    return FALSE;
  Bitmap* pixels = icon->pixels();
  auto color =
      Bitmap::Create(pixels->width(), pixels->height(), 32, true, false);
  auto mask =
      Bitmap::Create(pixels->width(), pixels->height(), 1, false, false);
  if (!color || !mask) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  for (int y = 0; y < pixels->height(); ++y) {
    for (int x = 0; x < pixels->width(); ++x) {
      // Only alpha 0 sets the mask bit; a pixel of alpha 1 already counts as opaque there. Partial
      // transparency therefore survives in the colour bitmap alone.
      uint32_t pixel = pixels->ReadPixel(x, y, 0, 0);
      color->WritePixel(x, y, pixel, 0);
      // The mask's 1 bits mark transparent pixels.
      mask->WritePixel(x, y, (pixel >> 24) == 0 ? 1 : 0, 1);
    }
  }
  piconinfo->fIcon = icon->is_icon();
  piconinfo->xHotspot = static_cast<DWORD>(icon->hotspot().x);
  piconinfo->yHotspot = static_cast<DWORD>(icon->hotspot().y);
  piconinfo->hbmColor = static_cast<HBITMAP>(InsertObject(color));
  piconinfo->hbmMask = static_cast<HBITMAP>(InsertObject(mask));
  return TRUE;
}

// Reports success for a stock icon but keeps it, so callers may pair each load with a destroy
// without knowing whether the icon is shared.
BOOL WINAPI DestroyIcon(HICON hIcon) {
  GdiHold hold(GdiLock());
  auto icon = IconOrError(hIcon);
  if (!icon)
    return FALSE;
  if (icon->stock())
    return TRUE;  // A shared icon lives as long as the process.
  // |icon| still holds a reference here and is released before |hold|, so if it is the last one
  // the icon is freed under the lock.
  platform::HandleTable::Get().Remove(hIcon);
  return TRUE;
}

// Cursors are Icon objects too, told apart only by is_icon(), which DestroyIcon does not look at.
BOOL WINAPI DestroyCursor(HCURSOR hCursor) {
  return DestroyIcon(hCursor);
}

BOOL WINAPI DrawIconEx(HDC hdc,
                       int xLeft,
                       int yTop,
                       HICON hIcon,
                       int cxWidth,
                       int cyWidth,
                       UINT istepIfAniCur,
                       HBRUSH hbrFlickerFreeDraw,
                       UINT diFlags) {
  GdiHold hold(GdiLock());
  auto dc = DcOrError(hdc);
  auto icon = IconOrError(hIcon);
  if (!dc || !icon)
    return FALSE;
  Bitmap* pixels = icon->pixels();
  // A width or height of zero or less means the picture's own, each side by itself.
  int width = cxWidth > 0 ? cxWidth : pixels->width();
  int height = cyWidth > 0 ? cyWidth : pixels->height();
  POINT origin = dc->ToDevice(xLeft, yTop);
  Bitmap* dest = dc->surface().get();
  // Filled before the icon is drawn, so the brush's colour shows through its clear parts. A null
  // brush or an unknown handle skips the fill, and the drawing goes on.
  if (hbrFlickerFreeDraw) {
    auto brush = LookupObjectAs<platform::gdi::Brush>(hbrFlickerFreeDraw,
                                                      GdiKind::kBrush);
    if (brush && !brush->null())
      platform::gdi::FillBox(
          dest, RECT{origin.x, origin.y, origin.x + width, origin.y + height},
          platform::gdi::PixelOfColor(brush->color()));
  }
  // With neither DI_MASK nor DI_IMAGE there is nothing to draw, but the fill above has been done
  // and the call succeeds.
  if (!dest->image() || !(diFlags & DI_NORMAL))
    return TRUE;
  // DI_IMAGE alone copies the pixels; with the mask they are composed.
  pixman_op_t op =
      (diFlags & DI_NORMAL) == DI_IMAGE ? PIXMAN_OP_SRC : PIXMAN_OP_OVER;
  // This adds a reference and makes no copy: the transform, filter and repeat set below change the
  // icon's own image. The lock must be held until they are put back.
  pixman_image_t* source = pixman_image_ref(pixels->image());
  if (width != pixels->width() || height != pixels->height()) {
    // Pixman maps destination to source, so the factor is source over destination: a 32 px icon
    // drawn at 16 px gives 2.0, at 64 px 0.5. PAD repeats the edge pixels, so bilinear samples at
    // the border do not blend with transparency from outside.
    pixman_transform_t transform;
    pixman_transform_init_scale(
        &transform, pixman_double_to_fixed(double(pixels->width()) / width),
        pixman_double_to_fixed(double(pixels->height()) / height));
    pixman_image_set_transform(source, &transform);
    pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
  }
  if ((diFlags & DI_NORMAL) == DI_MASK) {
    // The mask alone: black where the icon is opaque.
    pixman_color_t black = {0, 0, 0, 0xFFFF};
    // The icon serves as pixman's mask operand here, so its alpha weights the black: a half-clear
    // pixel darkens the destination by half.
    pixman_image_t* fill = pixman_image_create_solid_fill(&black);
    pixman_image_composite32(PIXMAN_OP_OVER, fill, source, dest->image(), 0, 0,
                             0, 0, origin.x, origin.y, width, height);
    pixman_image_unref(fill);
  } else {
    pixman_image_composite32(op, source, nullptr, dest->image(), 0, 0, 0, 0,
                             origin.x, origin.y, width, height);
  }
  // Without this reset the next draw at the icon's own size, which sets no transform, would still
  // be scaled.
  pixman_image_set_transform(source, nullptr);
  pixman_image_set_filter(source, PIXMAN_FILTER_NEAREST, nullptr, 0);
  pixman_image_set_repeat(source, PIXMAN_REPEAT_NONE);
  pixman_image_unref(source);
  return TRUE;
}
