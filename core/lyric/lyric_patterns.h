// The three line shapes of LRC and TRC files, matched by hand. They follow
// the regular expressions the file format is defined by (ECMAScript, "."
// matching anything but CR and LF):
//
//   header: .*\[(id|al|ar|ti|by|hash|total|sign|offset|album):(.*)\][\r\n]*$
//           (whole line, keys without regard to ASCII case)
//   time:   ^((\[(\d{1,3}):(\d{1,2})\.(\d{1,3})\])+)(.*)[\r\n]*$
//   piece:  <(\d+?)>([^<]*)   (searched repeatedly)
//
// A backtracking regex engine recurses per character of ".*", so a long
// line from a hostile file would exhaust the stack; these scan each line
// once.

#ifndef CORE_LYRIC_LYRIC_PATTERNS_H_
#define CORE_LYRIC_LYRIC_PATTERNS_H_

#include <stdint.h>

#include <functional>
#include <string>

namespace qirvo {

// A header line: the last "[key:" of the line before a final "]" counts;
// |key| comes back in lower case, |value| runs to that final "]".
bool MatchLyricHeader(const std::wstring& line,
                      std::wstring* key,
                      std::wstring* value);

struct LyricTimeTag {
  int minutes = 0;
  int seconds = 0;
  int fraction = 0;
  // (minutes * 60 + seconds) * 1000 + fraction: the fraction counts as
  // milliseconds exactly as written ("12.34" is 12034 ms).
  int32_t Milliseconds() const;
};

// A timed line: one or more time tags at its start (|last| gets the last
// one) and the text after them (|text|, without the line's trailing CRs).
bool MatchLyricTime(const std::wstring& line,
                    LyricTimeTag* last,
                    std::wstring* text);

// Calls |piece| for every "<duration>text" of a TRC line's text, left to
// right; text before the first such piece, and a "<" not followed by digits
// and ">", are skipped. Durations too large for 32 bits are clamped.
void ForEachTrcPiece(
    const std::wstring& text,
    const std::function<void(int32_t duration, std::wstring piece)>& piece);

}  // namespace qirvo

#endif  // CORE_LYRIC_LYRIC_PATTERNS_H_
