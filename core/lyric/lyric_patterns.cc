/*
 * Recognises header lines, time tags and word-timed pieces by walking an index over a wide string,
 * with no state kept between calls. The matchers and their helpers write their results only on
 * success, so a caller can try one matcher after another with the same variables. The helpers also
 * leave the caller's position alone on failure, which lets the time matcher stop exactly where its
 * last whole tag ended. Piece scanning has no failure result: it steps past whatever does not fit
 * and goes on.
 */
#include "core/lyric/lyric_patterns.h"

#include <limits>

namespace qirvo {

namespace {

// Entries must be lower case, since only the line's letters are folded before comparing. Their
// order is free: "al" cannot win over "album", because a colon has to follow the key.
const wchar_t* const kHeaderKeys[] = {L"id",     L"al",   L"ar",    L"ti",
                                      L"by",     L"hash", L"total", L"sign",
                                      L"offset", L"album"};

bool IsDigit(wchar_t c) {
  return c >= L'0' && c <= L'9';
}

wchar_t AsciiLower(wchar_t c) {
  return c >= L'A' && c <= L'Z' ? c + (L'a' - L'A') : c;
}

// Reads |min|..|max| digits at |*pos| followed by |end|; advances past
// |end|.
bool ReadDigitsThen(const std::wstring& line,
                    size_t* pos,
                    size_t min,
                    size_t max,
                    wchar_t end,
                    int* value) {
  size_t at = *pos;
  int number = 0;
  // The digit limit keeps the number small as well as the shape right. With |max| 3, "1234:" stops
  // before the "4", which is not |end|, so the read fails.
  while (at < line.size() && IsDigit(line[at]) && at - *pos < max) {
    number = number * 10 + (line[at] - L'0');
    ++at;
  }
  const size_t count = at - *pos;
  if (count < min || at >= line.size() || line[at] != end)
    return false;
  *value = number;
  *pos = at + 1;
  return true;
}

bool ReadTimeTag(const std::wstring& line, size_t* pos, LyricTimeTag* tag) {
  size_t at = *pos;
  if (at >= line.size() || line[at] != L'[')
    return false;
  ++at;
  // Reads into copies, so a tag that breaks off, such as "[00:01.", changes neither |*pos| nor
  // |*tag|.
  LyricTimeTag read;
  if (!ReadDigitsThen(line, &at, 1, 3, L':', &read.minutes) ||
      !ReadDigitsThen(line, &at, 1, 2, L'.', &read.seconds) ||
      !ReadDigitsThen(line, &at, 1, 3, L']', &read.fraction)) {
    return false;
  }
  *tag = read;
  *pos = at;
  return true;
}

// The key of |keys| that starts at |pos| and is followed by ':' (at most
// one can be); its length, or 0.
size_t KeyAt(const std::wstring& line, size_t pos, std::wstring* key) {
  for (const wchar_t* candidate : kHeaderKeys) {
    size_t i = 0;
    while (candidate[i] && pos + i < line.size() &&
           AsciiLower(line[pos + i]) == candidate[i]) {
      ++i;
    }
    if (!candidate[i] && pos + i < line.size() && line[pos + i] == L':') {
      *key = candidate;
      return i;
    }
  }
  return 0;
}

}  // namespace

int32_t LyricTimeTag::Milliseconds() const {
  // The largest tag, [999:99.999], gives 60039999, so the sum stays within 32 bits.
  return (minutes * 60 + seconds) * 1000 + fraction;
}

bool MatchLyricHeader(const std::wstring& line,
                      std::wstring* key,
                      std::wstring* value) {
  size_t end = line.size();
  while (end > 0 && (line[end - 1] == L'\r' || line[end - 1] == L'\n'))
    --end;
  if (end == 0 || line[end - 1] != L']')
    return false;
  const size_t close = end - 1;
  // Neither ".*" may cross a line break.
  for (size_t i = 0; i < close; ++i) {
    if (line[i] == L'\r' || line[i] == L'\n')
      return false;
  }
  // The greedy lead leaves the last "[key:" that still fits before "]".
  for (size_t open = close; open-- > 0;) {
    if (line[open] != L'[')
      continue;
    std::wstring found;
    const size_t length = KeyAt(line, open + 1, &found);
    if (!length)
      continue;
    // Skips the bracket, the key and the colon. For "[ti:]" this equals |close|, and the value is
    // empty.
    const size_t value_start = open + 1 + length + 1;
    if (value_start > close)
      continue;
    *key = found;
    *value = line.substr(value_start, close - value_start);
    return true;
  }
  return false;
}

bool MatchLyricTime(const std::wstring& line,
                    LyricTimeTag* last,
                    std::wstring* text) {
  size_t pos = 0;
  LyricTimeTag tag;
  bool any = false;
  // A failed read leaves |pos| and |tag| as the last good one set them, so "[00:01.00][00:02.00]x"
  // ends with the second tag and the text "x".
  while (ReadTimeTag(line, &pos, &tag))
    any = true;
  if (!any)
    return false;
  size_t text_end = pos;
  while (text_end < line.size() && line[text_end] != L'\r' &&
         line[text_end] != L'\n') {
    ++text_end;
  }
  // Only line breaks may follow the text: "[00:01.00]a\rb" is refused as a whole.
  for (size_t i = text_end; i < line.size(); ++i) {
    if (line[i] != L'\r' && line[i] != L'\n')
      return false;
  }
  *last = tag;
  *text = line.substr(pos, text_end - pos);
  return true;
}

void ForEachTrcPiece(
    const std::wstring& text,
    const std::function<void(int32_t duration, std::wstring piece)>& piece) {
  size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] != L'<') {
      ++pos;
      continue;
    }
    size_t at = pos + 1;
    int64_t duration = 0;
    while (at < text.size() && IsDigit(text[at])) {
      // Stops adding digits once the value has passed the 32-bit limit, so a digit run of any
      // length cannot overflow the 64-bit number.
      if (duration <= std::numeric_limits<int32_t>::max())
        duration = duration * 10 + (text[at] - L'0');
      ++at;
    }
    if (at == pos + 1 || at >= text.size() || text[at] != L'>') {
      // Moves on by one character only, so that "<<300>a" still finds its second "<".
      ++pos;
      continue;
    }
    const size_t piece_start = at + 1;
    size_t piece_end = piece_start;
    // The next "<" ends the piece even if it starts none itself: "<300>a<b" yields "a", and "<b"
    // is dropped.
    while (piece_end < text.size() && text[piece_end] != L'<')
      ++piece_end;
    if (duration > std::numeric_limits<int32_t>::max())
      duration = std::numeric_limits<int32_t>::max();
    piece(static_cast<int32_t>(duration),
          text.substr(piece_start, piece_end - piece_start));
    pos = piece_end;
  }
}

}  // namespace qirvo
