#include "platform/gdi/text_layout.h"

#include <wchar.h>

namespace platform {
namespace gdi {

namespace {

const wchar_t kEllipsis[] = L"...";

// Chinese punctuation that never starts a line, and that never ends one.
bool ClosesText(wchar_t c) {
  return wcschr(L"。，、．！？；：）」』】》〉”’…—", c) != nullptr && c != 0;
}
bool OpensText(wchar_t c) {
  return wcschr(L"（「『【《〈“‘", c) != nullptr && c != 0;
}

// Whether a line may break between |before| and |c|.
bool BreakBetween(wchar_t before, wchar_t c) {
  if (c == L' ')
    return true;
  if (!IsCjkBreakable(c) && !IsCjkBreakable(before))
    return false;
  return !ClosesText(c) && !OpensText(before);
}

std::wstring RemovePrefixes(const std::wstring& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'&') {
      // "&&" shows one '&'; a single '&' underlines the next character,
      // which is not drawn here.
      if (i + 1 < text.size() && text[i + 1] == L'&')
        out += L'&';
      ++i;
      if (i < text.size() && text[i] != L'&')
        out += text[i];
      continue;
    }
    out += text[i];
  }
  return out;
}

std::wstring ExpandTabs(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text) {
    if (c == L'\t') {
      do
        out += L' ';
      while (out.size() % 8);
    } else {
      out += c;
    }
  }
  return out;
}

int Measure(const MeasureRun& measure, const std::wstring& text) {
  return text.empty() ? 0 : measure(text.data(), text.size());
}

// Wraps one paragraph greedily at break opportunities; a word wider than
// the box stays whole on its own line.
void Wrap(const std::wstring& paragraph,
          int width,
          const MeasureRun& measure,
          std::vector<std::wstring>* lines) {
  size_t start = 0;
  while (start < paragraph.size()) {
    size_t last_break = std::wstring::npos;  // end of the line at a break
    size_t i = start;
    for (; i < paragraph.size(); ++i) {
      wchar_t c = paragraph[i];
      if (i > start && BreakBetween(paragraph[i - 1], c)) {
        size_t end = i;
        while (end > start && paragraph[end - 1] == L' ')
          --end;
        if (Measure(measure, paragraph.substr(start, end - start)) > width)
          break;
        last_break = i;
      }
    }
    if (i == paragraph.size()) {
      size_t end = i;
      while (end > start && paragraph[end - 1] == L' ')
        --end;
      if (Measure(measure, paragraph.substr(start, end - start)) <= width ||
          last_break == std::wstring::npos) {
        lines->push_back(paragraph.substr(start, end - start));
        return;
      }
    }
    size_t cut = last_break;
    if (cut == std::wstring::npos) {
      // No break fits: the first word alone.
      cut = start + 1;
      while (cut < paragraph.size() &&
             !BreakBetween(paragraph[cut - 1], paragraph[cut]))
        ++cut;
    }
    size_t end = cut;
    while (end > start && paragraph[end - 1] == L' ')
      --end;
    lines->push_back(paragraph.substr(start, end - start));
    start = cut;
    while (start < paragraph.size() && paragraph[start] == L' ')
      ++start;
  }
  if (paragraph.empty())
    lines->push_back(std::wstring());
}

// The largest n in [low, high] for which fits(n) holds, given that it holds
// for every n below one where it holds; |low| - 1 when none does. Cutting a
// long title one character at a time measured the rest each time: a
// 10,000-character title took seconds to draw.
template <typename Fits>
long LargestFitting(long low, long high, const Fits& fits) {
  long found = low - 1;
  while (low <= high) {
    long middle = low + (high - low) / 2;
    if (fits(middle)) {
      found = middle;
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return found;
}

// The longest start of |text| that fits with the ellipsis after it: cut at
// a space where one fits (|at_words|), else anywhere.
std::wstring EndEllipsis(const std::wstring& text,
                         int width,
                         const MeasureRun& measure,
                         bool at_words) {
  if (text.empty())
    return kEllipsis;
  auto fits = [&](size_t n) {
    return Measure(measure, text.substr(0, n) + kEllipsis) <= width;
  };
  size_t keep = text.size();
  if (!fits(keep)) {
    // Character cuts end where the first space (past the start) begins.
    size_t anywhere_up_to = text.size() - 1;
    bool cut = false;
    if (at_words) {
      std::vector<size_t> spaces;
      for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == L' ')
          spaces.push_back(i);
      }
      long at = LargestFitting(0, static_cast<long>(spaces.size()) - 1,
                               [&](long k) { return fits(spaces[k]); });
      if (at >= 0) {
        keep = spaces[at];
        cut = true;
      } else if (!spaces.empty()) {
        anywhere_up_to = spaces.front() - 1;
      }
    }
    if (!cut) {
      long n = LargestFitting(0, static_cast<long>(anywhere_up_to),
                              [&](long k) { return fits(k); });
      keep = n < 0 ? 0 : static_cast<size_t>(n);
    }
  }
  std::wstring head = text.substr(0, keep);
  while (at_words && !head.empty() && head.back() == L' ')
    head.pop_back();
  return head + kEllipsis;
}

std::wstring PathEllipsis(const std::wstring& text,
                          int width,
                          const MeasureRun& measure) {
  size_t slash = text.find_last_of(L"\\/");
  if (slash == std::wstring::npos)
    return EndEllipsis(text, width, measure, false);
  const std::wstring head = text.substr(0, slash);
  const std::wstring tail = text.substr(slash);
  long keep = LargestFitting(0, static_cast<long>(head.size()), [&](long n) {
    return Measure(measure, head.substr(0, n) + kEllipsis + tail) <= width;
  });
  std::wstring result = head.substr(0, keep < 0 ? 0 : keep) + kEllipsis + tail;
  if (Measure(measure, result) > width)
    return EndEllipsis(result, width, measure, false);
  return result;
}

}  // namespace

bool IsCjkBreakable(wchar_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
         (c >= 0x20000 && c <= 0x3FFFF);
}

std::vector<TextLine> LayOutText(const std::wstring& text,
                                 UINT format,
                                 int width,
                                 const MeasureRun& measure) {
  std::wstring clean = (format & DT_NOPREFIX) ? text : RemovePrefixes(text);
  if (format & DT_EXPANDTABS)
    clean = ExpandTabs(clean);
  std::vector<std::wstring> paragraphs;
  if (format & DT_SINGLELINE) {
    std::wstring one;
    for (wchar_t c : clean) {
      if (c != L'\r' && c != L'\n')
        one += c;
    }
    paragraphs.push_back(one);
  } else {
    std::wstring current;
    for (size_t i = 0; i < clean.size(); ++i) {
      wchar_t c = clean[i];
      if (c == L'\r' || c == L'\n') {
        paragraphs.push_back(current);
        current.clear();
        if (c == L'\r' && i + 1 < clean.size() && clean[i + 1] == L'\n')
          ++i;
      } else {
        current += c;
      }
    }
    paragraphs.push_back(current);
  }
  std::vector<std::wstring> texts;
  bool wrap = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
  for (const std::wstring& paragraph : paragraphs) {
    if (wrap)
      Wrap(paragraph, width, measure, &texts);
    else
      texts.push_back(paragraph);
  }
  std::vector<TextLine> lines;
  UINT ellipsis =
      format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS);
  for (std::wstring& line : texts) {
    int line_width = Measure(measure, line);
    if (ellipsis && !(format & DT_CALCRECT) && line_width > width) {
      if (format & DT_PATH_ELLIPSIS)
        line = PathEllipsis(line, width, measure);
      else
        line =
            EndEllipsis(line, width, measure, (format & DT_WORD_ELLIPSIS) != 0);
      line_width = Measure(measure, line);
    }
    lines.push_back(TextLine{line, line_width});
  }
  return lines;
}

}  // namespace gdi
}  // namespace platform
