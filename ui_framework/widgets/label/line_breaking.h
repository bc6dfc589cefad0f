// Where a label's text breaks into lines: a walk over the characters with
// their widths. Letters, digits and "_" hold a word together (and, when
// asked, the punctuation of the line-breaking set too); any other character
// is a place the line may end after. Newlines always end a line.

#ifndef UI_FRAMEWORK_WIDGETS_LABEL_LINE_BREAKING_H_
#define UI_FRAMEWORK_WIDGETS_LABEL_LINE_BREAKING_H_

#include <functional>
#include <string>
#include <vector>

namespace velk_ui {

// The punctuation that may hold a word together (opening and closing
// marks of Latin and CJK text).
const std::wstring& LineBreakingSet();

struct WrappedLines {
  // Where each line ends; the last entry is the text's length.
  std::vector<int> line_ends;
  // The widest line's width.
  int widest = 0;
};

// Lines of |text| no wider than |width| where possible; |measure| gives a
// character's width. Empty for an empty text or a width below 1.
WrappedLines WrapLines(const std::wstring& text,
                       int width,
                       bool keep_punctuation,
                       const std::function<int(wchar_t)>& measure);

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_LABEL_LINE_BREAKING_H_
