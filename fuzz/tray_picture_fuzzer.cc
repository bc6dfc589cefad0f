// A downloaded artist or channel picture as the task bar's preview shows
// it: the file read whole, decoded, scaled to the preview's square and
// made a DIB for the window manager.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/utf_string_conversions.h"
#include "common/decode_image.h"
#include "common/file_rw.h"
#include "scratch_file.h"
#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/core/drawing/bitmap_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::ScratchPath("artist.jpg");
  if (!fuzz::WriteScratch(path, data, size))
    return 0;
  std::string bytes;
  {
    velk::FileRW file(UTF8ToWide(path), true, false);
    const int64_t length = file.IsOpen() ? file.GetSize() : -1;
    if (length <= 0)
      return 0;
    bytes.resize(static_cast<size_t>(length));
    if (file.Read(&bytes[0], length) != length)
      return 0;
  }
  HBITMAP decoded = nullptr;
  if (!DecodeImageFromMemory(bytes.data(), bytes.size(), &decoded))
    return 0;
  velk_ui::Bitmap picture = velk_ui::Bitmap::FromHBitmap(decoded);
  DeleteObject(decoded);
  if (picture.empty())
    return 0;
  // The preview's sizes the task bar asks for.
  for (int side : {1, 96, 200}) {
    velk_ui::Bitmap square;
    velk_ui::ScaleBitmap(&square, picture, side, side);
    HBITMAP dib = velk_ui::CreateDibFromBitmap(square);
    if (dib)
      DeleteObject(dib);
  }
  return 0;
}
