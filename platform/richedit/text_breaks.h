// Where lines may wrap and where words start in UTF-32 text, by the Unicode
// rules (ICU's line and word break iterators; Chinese and Japanese break
// between ideographs, and ICU's dictionary finds Chinese words). ICU works
// on UTF-16, so the text is converted with a map back to UTF-32 positions.

#ifndef PLATFORM_RICHEDIT_TEXT_BREAKS_H_
#define PLATFORM_RICHEDIT_TEXT_BREAKS_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "platform/types.h"

struct UBreakIterator;

namespace platform {
namespace richedit {

struct IcuLibrary;

// One iterator over one text at a time; not thread safe.
class PLATFORM_EXPORT_FOR_TESTING TextBreaks {
 public:
  enum Kind { kLine, kWord };

  explicit TextBreaks(Kind kind);
  ~TextBreaks();
  TextBreaks(const TextBreaks&) = delete;
  TextBreaks& operator=(const TextBreaks&) = delete;

  // Iterates |text|[0, |length|) (kept by the caller meanwhile).
  void Reset(const wchar_t* text, size_t length);
  // The first boundary after |pos|; |length| at the end.
  size_t Following(size_t pos);
  // The last boundary before |pos|; 0 at the start.
  size_t Preceding(size_t pos);

 private:
  // ICU and the iterator, at the first text.
  void OpenIterator();
  size_t ToUtf32(int32_t index16) const;

  const Kind kind_;
  bool opened_ = false;
  const IcuLibrary* icu_ = nullptr;  // null without ICU
  UBreakIterator* iterator_ = nullptr;
  size_t length_ = 0;
  std::vector<uint16_t> utf16_;
  std::vector<uint32_t> to_utf16_;  // UTF-32 position -> UTF-16 index
  std::vector<uint32_t> to_utf32_;  // UTF-16 index -> UTF-32 position
};

// Word motion over a story (whitespace, paragraph marks included, is
// skipped, so each stop is the start of a word or of punctuation).
size_t NextWordStart(TextBreaks* words,
                     const wchar_t* text,
                     size_t length,
                     size_t pos);
size_t PreviousWordStart(TextBreaks* words,
                         const wchar_t* text,
                         size_t length,
                         size_t pos);
// The word under |pos| with the spaces that follow it (a run of spaces
// alone when |pos| is on one), never crossing a paragraph mark.
void WordAround(TextBreaks* words,
                const wchar_t* text,
                size_t length,
                size_t pos,
                size_t* start,
                size_t* end);

// Spaces that hang at a line's end rather than wrapping (not the
// paragraph mark).
bool IsBlank(wchar_t c);

}  // namespace richedit
}  // namespace platform

#endif  // PLATFORM_RICHEDIT_TEXT_BREAKS_H_
