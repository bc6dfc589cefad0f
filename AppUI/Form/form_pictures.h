// Pictures the dialogs read and write: a picture file or downloaded bytes
// decoded into a bitmap, and a bitmap encoded as the JPEG bytes the user
// service takes for a head picture.

#ifndef APPUI_FORM_FORM_PICTURES_H_
#define APPUI_FORM_FORM_PICTURES_H_

#include <string>

#include "ui_framework/core/drawing/bitmap.h"

namespace form_pictures {

// The JPEG quality of uploaded head pictures.
constexpr int kHeadJpegQuality = 90;

// PNG or JPEG bytes; false (|out| untouched) for anything else.
bool DecodeBytes(const std::string& bytes, velk_ui::Bitmap* out);
// A picture file by its UTF-8 path on disk; false when unreadable.
bool LoadFile(const std::wstring& path, velk_ui::Bitmap* out);
bool EncodeJpeg(const velk_ui::Bitmap& bitmap, std::string* bytes);

}  // namespace form_pictures

#endif  // APPUI_FORM_FORM_PICTURES_H_
