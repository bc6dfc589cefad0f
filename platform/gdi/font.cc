/*
 * Copies the LOGFONTW and null-terminates its face name, so reading it stops in bounds.
 */
#include "platform/gdi/font.h"

namespace platform {
namespace gdi {

Font::Font(const LOGFONTW& logfont)
    : GdiObject(GdiKind::kFont), logfont_(logfont) {
  logfont_.lfFaceName[LF_FACESIZE - 1] = 0;
}

Font::~Font() = default;

}  // namespace gdi
}  // namespace platform
