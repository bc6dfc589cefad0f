/*
 * Encodes a bitmap, or raw pixels first copied into a temporary DIB section, as JPEG bytes in a
 * string. Both ways end in EncodeBitmapAsJpeg, which owns the encoder's buffer until it is copied.
 */
#include "common/encode_image.h"

#include <string.h>

#include "platform/kernel.h"

bool EncodeBitmapAsJpeg(HBITMAP bitmap, int quality, std::string* bytes) {
  BYTE* encoded = nullptr;
  SIZE_T length = 0;
  if (!bytes || !EncodeBitmapToJpeg(bitmap, quality, &encoded, &length))
    return false;
  bytes->assign(reinterpret_cast<const char*>(encoded), length);
  // The encoder's buffer belongs to this function after success and is released once the string
  // holds its own copy.
  LocalFree(encoded);
  return true;
}

bool EncodePixelsAsJpeg(const uint32_t* pixels,
                        int width,
                        int height,
                        int row_bytes,
                        int quality,
                        std::string* bytes) {
  if (!pixels || width <= 0 || height <= 0 || row_bytes < width * 4)
    return false;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib =
      CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib)
    return false;
  // Rows are copied singly because the source may be padded: with a width of 3 and row_bytes of
  // 16, each row copies 12 bytes, stepping 16 in the source and 12 in the bitmap.
  for (int y = 0; y < height; ++y) {
    memcpy(static_cast<uint8_t*>(bits) + static_cast<size_t>(y) * width * 4,
           reinterpret_cast<const uint8_t*>(pixels) +
               static_cast<size_t>(y) * row_bytes,
           static_cast<size_t>(width) * 4);
  }
  const bool encoded = EncodeBitmapAsJpeg(dib, quality, bytes);
  DeleteObject(dib);
  return encoded;
}
