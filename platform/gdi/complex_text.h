// Which text the simple path (one glyph per character, left to right) draws
// wrongly: letters that join or change shape by their neighbours (Arabic,
// the Indic scripts, Thai...), scripts written right to left, combining
// marks and the direction and joiner controls. Such text is shaped and
// reordered (ShapedLine); everything else keeps the fast path.

#ifndef PLATFORM_GDI_COMPLEX_TEXT_H_
#define PLATFORM_GDI_COMPLEX_TEXT_H_

#include <stddef.h>

namespace platform {
namespace gdi {

// Whether any character of the text needs shaping or reordering.
bool NeedsShaping(const wchar_t* text, size_t length);

// Whether |c| is a mark drawn over or under the character before it.
bool IsCombiningMark(wchar_t c);

// Whether |c| is an invisible control (joiners, direction marks and
// embeddings, variation selectors, the byte order mark): never drawn, it
// belongs with the text around it.
bool IsFormatControl(wchar_t c);

}  // namespace gdi
}  // namespace platform

#endif  // PLATFORM_GDI_COMPLEX_TEXT_H_
