// The displayed lines of a story: one per paragraph, or, with a wrap
// width, paragraphs cut at break opportunities so that each line's ink
// fits (spaces at a line's end hang past the edge; a word wider than the
// width is cut between characters). An edit re-lays only the lines from
// the one before it until the new lines meet the old ones again, so typing
// into a long text costs a few lines, not the whole text.

#ifndef PLATFORM_RICHEDIT_WRAPPED_LINES_H_
#define PLATFORM_RICHEDIT_WRAPPED_LINES_H_

#include <stddef.h>

#include <string>
#include <vector>

#include "platform/richedit/text_breaks.h"

namespace platform {
namespace richedit {

struct Line {
  size_t start = 0;
  size_t length = 0;  // with the paragraph mark that ends it, if any
  int width = 0;      // of its ink, without hanging spaces and the mark
  bool mark = false;  // it ends its paragraph with a mark
  size_t reach = 0;   // the layout looked at the text up to here
};

class PLATFORM_EXPORT_FOR_TESTING WrappedLines {
 public:
  WrappedLines();
  WrappedLines(const WrappedLines&) = delete;
  WrappedLines& operator=(const WrappedLines&) = delete;

  // Lays out |text| anew; |advances| has one width per character; a
  // |wrap_width| of 0 or less keeps paragraphs whole.
  void Rebuild(const std::wstring& text,
               const std::vector<int>& advances,
               int wrap_width);
  // After |removed| characters at |at| became |inserted| others (|text| and
  // |advances| already changed).
  void Update(const std::wstring& text,
              const std::vector<int>& advances,
              size_t at,
              size_t removed,
              size_t inserted);

  size_t count() const { return lines_.size(); }
  const Line& line(size_t i) const { return lines_[i]; }
  int wrap_width() const { return wrap_width_; }
  // The widest line's ink.
  int Widest() const;
  // The line a position is shown on: a position where one wrapped line
  // ends and the next starts belongs to the next.
  size_t LineOf(size_t cp) const;
  // The position after a line's last character, before its mark.
  size_t ContentEnd(size_t i) const;

 private:
  // Appends the lines of |text| from |pos| (a line start) to |out| until a
  // line starts at |stop_after| or later and is one of the old lines
  // (shifted by |shift|) from |old_from| on; answers that old line's index,
  // or the old count when the text's end came first.
  size_t LayOut(const std::wstring& text,
                const std::vector<int>& advances,
                size_t pos,
                size_t stop_after,
                size_t old_from,
                ptrdiff_t shift,
                std::vector<Line>* out);
  // One line from |start| in the paragraph [|paragraph|, |end|) (|end| its
  // mark's position, or the text's length). Break opportunities come from
  // the whole paragraph, so that an edit sees the context a full layout
  // sees.
  Line NextLine(const std::wstring& text,
                const std::vector<int>& advances,
                size_t start,
                size_t paragraph,
                size_t end);

  std::vector<Line> lines_;
  int wrap_width_ = 0;
  TextBreaks breaks_;
  // The paragraph |breaks_| was last given (start, end).
  size_t broken_start_ = 0;
  size_t broken_end_ = 0;
  bool broken_valid_ = false;
};

}  // namespace richedit
}  // namespace platform

#endif  // PLATFORM_RICHEDIT_WRAPPED_LINES_H_
