// How DrawTextW lays text out, apart from fonts: prefix characters, line
// breaks, word wrapping and ellipses, given a function that measures runs.

#ifndef PLATFORM_GDI_TEXT_LAYOUT_H_
#define PLATFORM_GDI_TEXT_LAYOUT_H_

#include <functional>
#include <string>
#include <vector>

#include "platform/gdi.h"

namespace platform {
namespace gdi {

struct TextLine {
  std::wstring text;
  int width = 0;
};

// Measures |length| characters of |text| in pixels.
typedef std::function<int(const wchar_t* text, size_t length)> MeasureRun;

// The lines of |text| for DrawTextW's |format| in a box |width| pixels wide:
// '&' prefixes removed unless DT_NOPREFIX; one line with DT_SINGLELINE, else
// one per line break, wrapped at word breaks (and between CJK characters)
// with DT_WORDBREAK; lines too wide cut with "..." at the end
// (DT_END_ELLIPSIS), at a word (DT_WORD_ELLIPSIS) or inside a path,
// keeping its last part (DT_PATH_ELLIPSIS), except with DT_CALCRECT.
PLATFORM_EXPORT_FOR_TESTING std::vector<TextLine> LayOutText(
    const std::wstring& text,
    UINT format,
    int width,
    const MeasureRun& measure);

// Whether a line may break before or after |c| (CJK ideographs, kana,
// hangul and full-width forms).
bool IsCjkBreakable(wchar_t c);

}  // namespace gdi
}  // namespace platform

#endif  // PLATFORM_GDI_TEXT_LAYOUT_H_
