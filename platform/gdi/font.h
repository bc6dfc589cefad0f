// A logical font (CreateFontIndirectW): the LOGFONTW as given. The faces
// that draw it are found when it is first measured or drawn (TextFaces).

#ifndef PLATFORM_GDI_FONT_H_
#define PLATFORM_GDI_FONT_H_

#include <memory>

#include "platform/gdi/gdi_object.h"

namespace platform {
namespace gdi {

class TextFaces;

class Font : public GdiObject {
 public:
  explicit Font(const LOGFONTW& logfont);
  ~Font() override;

  const LOGFONTW& logfont() const { return logfont_; }
  // The faces of the font at its size, found at the first call (never
  // null: a font without any installed face measures as empty).
  TextFaces& faces();

 private:
  LOGFONTW logfont_;
  std::shared_ptr<TextFaces> faces_;
};

}  // namespace gdi
}  // namespace platform

#endif  // PLATFORM_GDI_FONT_H_
