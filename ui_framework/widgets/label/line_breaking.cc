/*
 * Splits a text into lines by adding up character widths from the caller's measure and remembering
 * the last place where a line may end. On overflow the line ends there if it can, otherwise next
 * to the character that did not fit, and the walk resumes at the start of the new line. Each line
 * end is the index where the next line starts.
 */
#include "ui_framework/widgets/label/line_breaking.h"

#include <algorithm>

namespace velk_ui {

namespace {

bool IsWordCharacter(wchar_t c, bool keep_punctuation) {
  if ((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') ||
      (c >= L'0' && c <= L'9') || c == L'_') {
    return true;
  }
  return keep_punctuation && LineBreakingSet().find(c) != std::wstring::npos;
}

}  // namespace

const std::wstring& LineBreakingSet() {
  // Allocated once and never deleted, so the reference stays valid even while other statics are
  // destroyed at exit.
  static const std::wstring* set = new std::wstring(
      L"\x002E\x002C\x0021\x003F\x0028\x005B\x007B\x00B7\x2018\x201C\x3008"
      L"\x300A\x300C\x300E\x3010\x3014\x3016\xFF08\xFF0E\xFF3B\xFF5B\xFFE1"
      L"\xFFE5\x0021\x0029\x002C\x002E\x003A\x003B\x003F\x005D\x007D\x0027"
      L"\x00A8\x00B7\x02C7\x02C9\x2015\x2016\x2019\x201D\x2026\x2236\x3001"
      L"\x3002\x3003\x306E\x3005\x3009\x300B\x300D\x300F\x3011\x3015\x3017"
      L"\xFF01\xFF02\xFF07\xFF09\xFF0C\xFF0E\xFF1A\xFF1B\xFF1F\xFF3D\xFF40"
      L"\xFF5C\xFF5D\xFF5E\xFFE0\x003C\x003E");
  return *set;
}

WrappedLines WrapLines(const std::wstring& text,
                       int width,
                       bool keep_punctuation,
                       const std::function<int(wchar_t)>& measure) {
  WrappedLines result;
  if (width < 1 || text.empty())
    return result;
  std::vector<int>& ends = result.line_ends;
  const int length = static_cast<int>(text.size());
  int line_start = 0;
  int last_break = 0;
  int current = 0;
  int width_at_break = 0;
  // A line ended by an overflow already starts where the text ends: no
  // empty line after it.
  bool ended_by_overflow = false;
  auto end_line = [&](int next_start, int line_width) {
    ends.push_back(next_start);
    result.widest = std::max(result.widest, line_width);
    current = 0;
    line_start = next_start;
  };
  int i = 0;
  while (i < length) {
    if (text[i] == L'\n') {
      end_line(i + 1, current);
      ended_by_overflow = false;
      ++i;
      continue;
    }
    const int char_width = measure(text[i]);
    if (!IsWordCharacter(text[i], keep_punctuation)) {
      last_break = i;
      width_at_break = current + char_width;
    }
    current += char_width;
    if (current > width) {
      ended_by_overflow = true;
      // A break left over from an earlier line lies before line_start and is ignored. Going back
      // to the character after the break measures the carried-over word again for its new line.
      if (last_break > line_start && last_break < i) {
        end_line(last_break + 1, width_at_break);
        i = last_break + 1;
        continue;
      }
      const bool room_before = ends.empty() ? i - 1 > 0 : i - 1 > ends.back();
      if (room_before) {
        // The character that did not fit starts the next line.
        end_line(i, current - char_width);
        continue;
      }
      // Stepping past the character keeps the walk moving even when nothing fits: "ab" at width 5
      // ends at 1 and 2.
      end_line(i + 1, current);
      ++i;
      continue;
    }
    ended_by_overflow = false;
    ++i;
  }
  // A final newline still gets its empty last line: "a\n" gives 2 and 2.
  if (!(ended_by_overflow && !ends.empty() && ends.back() == length))
    ends.push_back(length);
  result.widest = std::max(result.widest, current);
  return result;
}

}  // namespace velk_ui
