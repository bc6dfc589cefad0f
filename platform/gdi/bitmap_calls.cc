// Making bitmaps: DIB sections, compatible and device-dependent bitmaps.

#include <string.h>

#include "platform/errors.h"
#include "platform/gdi.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc_lookup.h"
#include "platform/kernel.h"

using platform::gdi::Bitmap;
using platform::gdi::DcOrError;
using platform::gdi::GdiLock;
using platform::gdi::InsertObject;

namespace {
// Scoped hold of the GDI lock, released on each return path.
typedef std::lock_guard<std::mutex> GdiHold;
}  // namespace

HBITMAP WINAPI CreateDIBSection(HDC hdc,
                                const BITMAPINFO* pbmi,
                                UINT usage,
                                void** ppvBits,
                                HANDLE hSection,
                                DWORD offset) {
  // Cleared first, so a caller finds null here after any of the failures below.
  if (ppvBits)
    *ppvBits = nullptr;
  // Longer headers are accepted because the later header versions begin with the same fields. The
  // DC is not consulted, as DIB_RGB_COLORS does not need one.
  if (!pbmi || pbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) ||
      usage != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& header = pbmi->bmiHeader;
  int bits = header.biBitCount;
  if (hSection || offset || header.biCompression != BI_RGB ||
      (bits != 24 && bits != 32)) {
    // File-mapping sections, bit fields and palettes are not provided.
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return nullptr;
  }
  // INT32_MIN has no positive counterpart, so negating it below would overflow.
  if (header.biWidth <= 0 || header.biHeight == 0 || header.biPlanes != 1 ||
      header.biHeight == INT32_MIN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  GdiHold hold(GdiLock());
  // The sign gives the row order: 480 is a bottom-up bitmap of 480 rows, -480 a top-down one.
  bool bottom_up = header.biHeight > 0;
  int height = bottom_up ? header.biHeight : -header.biHeight;
  auto bitmap = Bitmap::Create(header.biWidth, height, bits, true, bottom_up);
  if (!bitmap) {
    // Create also returns null for bitmaps above its size limit, so this error covers those as
    // well as a failed allocation.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The bitmap keeps ownership of this memory; the pointer handed out is good only while the
  // bitmap lives.
  void* data = bitmap->bits();
  HBITMAP handle = static_cast<HBITMAP>(InsertObject(bitmap));
  if (handle && ppvBits)
    *ppvBits = data;
  return handle;
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  GdiHold hold(GdiLock());
  // The DC is looked up before the size is checked, so a bad handle is reported first.
  auto dc = DcOrError(hdc);
  if (!dc)
    return nullptr;
  if (cx <= 0 || cy <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // As documented: a memory DC still holding its 1x1 monochrome bitmap
  // gives monochrome bitmaps.
  int bits = dc->surface()->bits_per_pixel() == 1 ? 1 : 32;
  auto bitmap = Bitmap::Create(cx, cy, bits, false, false);
  if (!bitmap) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return static_cast<HBITMAP>(InsertObject(bitmap));
}

HBITMAP WINAPI CreateBitmap(int nWidth,
                            int nHeight,
                            UINT nPlanes,
                            UINT nBitCount,
                            const void* lpBits) {
  if (nPlanes != 1 || (nBitCount != 1 && nBitCount != 32)) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return nullptr;
  }
  if (nWidth <= 0 || nHeight <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  GdiHold hold(GdiLock());
  auto bitmap = Bitmap::Create(nWidth, nHeight, static_cast<int>(nBitCount),
                               false, false);
  if (!bitmap) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The caller's rows must be padded as Create pads them, since the block is copied whole: a 1-bit
  // row of 20 pixels takes 4 bytes, one of 10 takes 2. Without data the pixels stay zero.
  if (lpBits)
    memcpy(bitmap->bits(), lpBits, bitmap->size_bytes());
  return static_cast<HBITMAP>(InsertObject(bitmap));
}
