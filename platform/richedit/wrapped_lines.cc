/*
 * Cuts a text into displayed lines and keeps the list current across edits. Rebuild lays out
 * everything, while Update starts at a line near the edit and splices fresh lines in up to the
 * point where an old line starts at the same shifted place. Both go through LayOut, which finds
 * paragraph bounds and takes one line at a time from NextLine. NextLine keeps breaks_ loaded with
 * one paragraph, and the broken_ fields remember which, so a change of text has to clear
 * broken_valid_ first.
 */
#include "platform/richedit/wrapped_lines.h"

#include <stdint.h>

#include <algorithm>

namespace platform {
namespace richedit {

WrappedLines::WrappedLines() : breaks_(TextBreaks::kLine) {}

void WrappedLines::Rebuild(const std::wstring& text,
                           const std::vector<int>& advances,
                           int wrap_width) {
  wrap_width_ = wrap_width;
  // NextLine compares only paragraph positions, so a new text with the same bounds would otherwise
  // be cut at the old text's breaks.
  broken_valid_ = false;
  std::vector<Line> fresh;
  lines_.clear();
  // With SIZE_MAX as the stop, LayOut never looks for an old line to meet and runs to the text's
  // end.
  LayOut(text, advances, 0, SIZE_MAX, 0, 0, &fresh);
  lines_ = std::move(fresh);
}

void WrappedLines::Update(const std::wstring& text,
                          const std::vector<int>& advances,
                          size_t at,
                          size_t removed,
                          size_t inserted) {
  if (lines_.empty()) {
    Rebuild(text, advances, wrap_width_);
    return;
  }
  broken_valid_ = false;
  // Signed, since an edit may shrink the text: 3 characters replaced by 1 give -2, and an old line
  // at 10 now starts at 8.
  ptrdiff_t shift =
      static_cast<ptrdiff_t>(inserted) - static_cast<ptrdiff_t>(removed);
  // A line depends on the text up to where its layout looked (its reach);
  // the break rules also look a character or two around a break.
  size_t first = LineOf(at);
  while (first > 0 && !lines_[first - 1].mark &&
         lines_[first - 1].reach + 2 >= at)
    --first;
  std::vector<Line> fresh;
  size_t resume = LayOut(text, advances, lines_[first].start, at + inserted,
                         first, shift, &fresh);
  // These lines keep their layout and only move. This comes before the erase, while resume still
  // indexes the old list.
  for (size_t j = resume; j < lines_.size(); ++j) {
    lines_[j].start =
        static_cast<size_t>(static_cast<ptrdiff_t>(lines_[j].start) + shift);
    lines_[j].reach =
        static_cast<size_t>(static_cast<ptrdiff_t>(lines_[j].reach) + shift);
  }
  lines_.erase(lines_.begin() + static_cast<ptrdiff_t>(first),
               lines_.begin() + static_cast<ptrdiff_t>(resume));
  lines_.insert(lines_.begin() + static_cast<ptrdiff_t>(first), fresh.begin(),
                fresh.end());
}

size_t WrappedLines::LayOut(const std::wstring& text,
                            const std::vector<int>& advances,
                            size_t pos,
                            size_t stop_after,
                            size_t old_from,
                            ptrdiff_t shift,
                            std::vector<Line>* out) {
  const size_t length = text.size();
  size_t paragraph_end = SIZE_MAX;
  size_t paragraph = 0;
  while (true) {
    if (paragraph_end == SIZE_MAX || pos > paragraph_end) {
      // Without an earlier mark rfind gives npos, and adding 1 wraps it to 0. Position 0 is
      // handled apart because pos - 1 would wrap.
      paragraph = pos == 0 ? 0 : text.rfind(L'\r', pos - 1) + 1;
      paragraph_end = text.find(L'\r', pos);
      if (paragraph_end == std::wstring::npos)
        paragraph_end = length;
    }
    Line line = NextLine(text, advances, pos, paragraph, paragraph_end);
    out->push_back(line);
    size_t next = line.start + line.length;
    if (next >= length) {
      // A story ending with a mark shows an empty line after it.
      if (line.mark)
        out->push_back(Line{length, 0, 0, false, length});
      // The old count makes Update drop the old lines from first to the end.
      return lines_.size();
    }
    if (next >= stop_after) {
      size_t old_start =
          static_cast<size_t>(static_cast<ptrdiff_t>(next) - shift);
      auto found = std::lower_bound(
          lines_.begin() + static_cast<ptrdiff_t>(old_from), lines_.end(),
          old_start,
          [](const Line& l, size_t start) { return l.start < start; });
      if (found != lines_.end() && found->start == old_start)
        return static_cast<size_t>(found - lines_.begin());
    }
    pos = next;
  }
}

Line WrappedLines::NextLine(const std::wstring& text,
                            const std::vector<int>& advances,
                            size_t start,
                            size_t paragraph,
                            size_t end) {
  Line line;
  line.start = start;
  line.mark = end < text.size();
  line.reach = end;
  if (wrap_width_ <= 0) {
    for (size_t i = start; i < end; ++i)
      line.width += advances[i];
    line.length = end - start + (line.mark ? 1 : 0);
    return line;
  }
  if (!broken_valid_ || paragraph != broken_start_ || end != broken_end_) {
    breaks_.Reset(text.data() + paragraph, end - paragraph);
    broken_start_ = paragraph;
    broken_end_ = end;
    broken_valid_ = true;
  }
  // Whole segments between break opportunities while their ink fits.
  int run = 0;      // all of [start, pos)
  int visible = 0;  // the ink of [start, pos)
  size_t pos = start;
  while (pos < end) {
    size_t brk =
        std::min(end, broken_start_ + breaks_.Following(pos - broken_start_));
    int segment = 0;
    for (size_t i = pos; i < brk; ++i)
      segment += advances[i];
    size_t ink_end = brk;
    int hanging = 0;
    // Blanks at the segment's end hang: "ab" with seven spaces is 55 wide in the tests, 35 of it
    // hanging, so its ink of 20 fits a width of 30.
    while (ink_end > pos && IsBlank(text[ink_end - 1]))
      hanging += advances[--ink_end];
    // A segment of blanks alone adds no ink and so cannot overflow the line.
    int candidate = ink_end > pos ? run + segment - hanging : visible;
    if (candidate > wrap_width_) {
      line.reach = brk;
      break;
    }
    run += segment;
    visible = candidate;
    pos = brk;
  }
  if (pos == end) {
    line.length = end - start + (line.mark ? 1 : 0);
    line.width = visible;
    return line;
  }
  line.mark = false;
  if (pos > start) {
    line.length = pos - start;
    line.width = visible;
    return line;
  }
  // A word wider than the line: as many characters as fit, at least one.
  size_t cut = start;
  int width = 0;
  // The first character is taken even when it is too wide; otherwise LayOut would get an empty
  // line and never advance.
  while (cut < end && (cut == start || width + advances[cut] <= wrap_width_))
    width += advances[cut++];
  line.length = cut - start;
  line.width = width;
  return line;
}

int WrappedLines::Widest() const {
  int widest = 0;
  for (const Line& line : lines_)
    widest = std::max(widest, line.width);
  return widest;
}

size_t WrappedLines::LineOf(size_t cp) const {
  auto after =
      std::upper_bound(lines_.begin(), lines_.end(), cp,
                       [](size_t pos, const Line& l) { return pos < l.start; });
  // An empty list also gives 0, so Update checks for that before it indexes.
  if (after == lines_.begin())
    return 0;
  return static_cast<size_t>(after - lines_.begin()) - 1;
}

size_t WrappedLines::ContentEnd(size_t i) const {
  const Line& line = lines_[i];
  return line.start + line.length - (line.mark ? 1 : 0);
}

}  // namespace richedit
}  // namespace platform
