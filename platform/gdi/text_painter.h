// Draws runs of text into a bitmap as GDI does in a DIB: each pixel a
// glyph covers gets the text colour mixed over it by coverage and, in a
// 32-bit bitmap, an alpha byte of 0; pixels no glyph covers are left
// alone. This rule is not a Porter-Duff operator, so it is a loop of ours
// rather than pixman's.

#ifndef PLATFORM_GDI_TEXT_PAINTER_H_
#define PLATFORM_GDI_TEXT_PAINTER_H_

#include <stddef.h>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/text_faces.h"

namespace platform {
namespace gdi {

// Draws |length| characters with the top of their cell at (x, top),
// device coordinates, clipped to |clip| (and the bitmap). |advances|, when
// given, replaces each character's advance.
void PaintText(Bitmap* bitmap,
               TextFaces* faces,
               const wchar_t* text,
               size_t length,
               int x,
               int top,
               COLORREF color,
               const RECT& clip,
               const INT* advances);

}  // namespace gdi
}  // namespace platform

#endif  // PLATFORM_GDI_TEXT_PAINTER_H_
