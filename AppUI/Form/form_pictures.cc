/*
 * Turns encoded picture bytes into bitmaps and a bitmap into JPEG bytes. LoadFile reads the whole
 * file into memory and hands it to DecodeBytes, so pictures from disk and from memory pass the
 * same decoder. Failures come back as false.
 */
#include "AppUI/Form/form_pictures.h"

#include <stdint.h>

#include "common/decode_image.h"
#include "common/encode_image.h"
#include "common/file_rw.h"

namespace form_pictures {

namespace {

// Larger files are no head or cover picture.
constexpr int64_t kMaxPictureFile = int64_t{64} << 20;

}  // namespace

bool DecodeBytes(const std::string& bytes, velk_ui::Bitmap* out) {
  HBITMAP decoded = nullptr;
  if (!DecodeImageFromMemory(bytes.data(), bytes.size(), &decoded))
    return false;
  velk_ui::Bitmap bitmap = velk_ui::Bitmap::FromHBitmap(decoded);
  // The handle is deleted once the Bitmap is made from it, before the empty check, so both
  // outcomes release it.
  DeleteObject(decoded);
  if (bitmap.empty())
    return false;
  *out = bitmap;
  return true;
}

bool LoadFile(const std::wstring& path, velk_ui::Bitmap* out) {
  velk::FileRW file(path, true, false);
  const int64_t size = file.GetSize();
  // Checked before the buffer is allocated, so its length is at least 1 and at most 67108864
  // bytes.
  if (!file.IsOpen() || size <= 0 || size > kMaxPictureFile)
    return false;
  std::string bytes(static_cast<size_t>(size), '\0');
  if (file.Read(&bytes[0], size) != size)
    return false;
  return DecodeBytes(bytes, out);
}

bool EncodeJpeg(const velk_ui::Bitmap& bitmap, std::string* bytes) {
  if (bitmap.empty())
    return false;
  return EncodePixelsAsJpeg(bitmap.pixels(), bitmap.width(), bitmap.height(),
                            bitmap.row_bytes(), kHeadJpegQuality, bytes);
}

}  // namespace form_pictures
