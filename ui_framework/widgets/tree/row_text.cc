/*
 * Hands text without breaks straight to DrawText, and builds a flattened copy only when there is a
 * character to replace.
 */
#include "ui_framework/widgets/tree/row_text.h"

namespace velk_ui {

void DrawRowText(Canvas* canvas,
                 const RectF& area,
                 const std::wstring& text,
                 UINT format,
                 uint32_t color) {
  const wchar_t kBreaks[] = L"\r\n\t";
  if (text.find_first_of(kBreaks) == std::wstring::npos) {
    DrawText(canvas, area, text, format, color);
    return;
  }
  std::wstring line;
  line.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    // In "a\r\nb" the \r is dropped and the \n adds the one space; a lone \r falls through and
    // becomes a space itself.
    if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
      continue;  // One space for the pair.
    line += (c == L'\r' || c == L'\n' || c == L'\t') ? L' ' : c;
  }
  DrawText(canvas, area, line, format, color);
}

}  // namespace velk_ui
