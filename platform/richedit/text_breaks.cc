/*
 * Finds line and word boundaries by handing ICU a UTF-16 copy of the text and mapping its answers
 * back to the caller's positions. Reset builds the copy, both maps and the length, so it has to
 * precede Following and Preceding; the word functions call it themselves. When there is no
 * iterator, every position counts as a boundary.
 */
#include "platform/richedit/text_breaks.h"

#include "platform/richedit/icu_library.h"

namespace platform {
namespace richedit {

namespace {

bool IsMark(wchar_t c) {
  return c == L'\r' || c == L'\n';
}

bool Skipped(wchar_t c) {
  return IsBlank(c) || IsMark(c);
}

}  // namespace

// Paragraph marks are left out on purpose, since callers treat them separately. U+00A0 is not in
// the set either, so a no-break space counts as text.
bool IsBlank(wchar_t c) {
  return c == L' ' || c == L'\t' || c == 0x3000 || (c >= 0x2000 && c <= 0x200A);
}

TextBreaks::TextBreaks(Kind kind) : kind_(kind) {}

// The flag is set before anything can fail, so a missing library or a failed open is not tried
// again on each later text.
void TextBreaks::OpenIterator() {
  // Loading ICU and its rules costs a new edit box tens of milliseconds,
  // and most boxes never wrap or move by words: it waits for a text.
  opened_ = true;
  icu_ = Icu();
  if (!icu_)
    return;
  UErrorCode status = U_ZERO_ERROR;
  iterator_ = icu_->ubrk_open(kind_ == kLine ? UBRK_LINE : UBRK_WORD, "",
                              nullptr, 0, &status);
  if (U_FAILURE(status))
    iterator_ = nullptr;
}

TextBreaks::~TextBreaks() {
  if (iterator_)
    icu_->ubrk_close(iterator_);
}

void TextBreaks::Reset(const wchar_t* text, size_t length) {
  if (!opened_ && length > 0)
    OpenIterator();
  length_ = length;
  utf16_.clear();
  // Both maps get one entry more than the text has, so the end position converts too. For 'a',
  // U+1F600, 'b' the maps are {0, 1, 3, 4} and {0, 1, 1, 2, 3}.
  to_utf16_.resize(length + 1);
  to_utf32_.clear();
  utf16_.reserve(length + 1);
  to_utf32_.reserve(length + 1);
  for (size_t i = 0; i < length; ++i) {
    uint32_t c = static_cast<uint32_t>(text[i]);
    to_utf16_[i] = static_cast<uint32_t>(utf16_.size());
    if (c >= 0x10000 && c <= 0x10FFFF) {
      // U+1F600 leaves 0xF600, which splits into 0xD83D and 0xDE00. Both halves map back to the
      // same character, so an index between them still gives a valid position.
      c -= 0x10000;
      utf16_.push_back(static_cast<uint16_t>(0xD800 + (c >> 10)));
      utf16_.push_back(static_cast<uint16_t>(0xDC00 + (c & 0x3FF)));
      to_utf32_.push_back(static_cast<uint32_t>(i));
      to_utf32_.push_back(static_cast<uint32_t>(i));
    } else {
      // Lone surrogates and values beyond Unicode break as U+FFFD does.
      bool valid = c < 0xD800 || (c > 0xDFFF && c < 0x10000);
      // The replacement is one unit for one character, which keeps the maps in step with the text.
      utf16_.push_back(static_cast<uint16_t>(valid ? c : 0xFFFD));
      to_utf32_.push_back(static_cast<uint32_t>(i));
    }
  }
  to_utf16_[length] = static_cast<uint32_t>(utf16_.size());
  to_utf32_.push_back(static_cast<uint32_t>(length));
  if (iterator_) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU reads this buffer in place, so utf16_ must stay unchanged until the next Reset.
    icu_->ubrk_setText(iterator_, reinterpret_cast<const UChar*>(utf16_.data()),
                       static_cast<int32_t>(utf16_.size()), &status);
  }
}

size_t TextBreaks::ToUtf32(int32_t index16) const {
  if (index16 < 0 || static_cast<size_t>(index16) >= to_utf32_.size())
    return length_;
  return to_utf32_[static_cast<size_t>(index16)];
}

size_t TextBreaks::Following(size_t pos) {
  if (pos >= length_)
    return length_;
  if (!iterator_)
    return pos + 1;  // Without ICU every character stands alone.
  int32_t next =
      icu_->ubrk_following(iterator_, static_cast<int32_t>(to_utf16_[pos]));
  return next == UBRK_DONE ? length_ : ToUtf32(next);
}

size_t TextBreaks::Preceding(size_t pos) {
  if (pos == 0)
    return 0;
  if (pos > length_)
    pos = length_;
  if (!iterator_)
    return pos - 1;
  int32_t previous =
      icu_->ubrk_preceding(iterator_, static_cast<int32_t>(to_utf16_[pos]));
  return previous == UBRK_DONE ? 0 : ToUtf32(previous);
}

// In "ab cd" from 0, the first boundary is 2, a blank, and the next is 3, where 'c' ends the
// search.
size_t NextWordStart(TextBreaks* words,
                     const wchar_t* text,
                     size_t length,
                     size_t pos) {
  if (pos >= length)
    return length;
  words->Reset(text, length);
  size_t at = words->Following(pos);
  while (at < length && Skipped(text[at]))
    at = words->Following(at);
  return at;
}

// In "ab cd" from 3, the boundary before is 2, a blank, so the search goes on to 0.
size_t PreviousWordStart(TextBreaks* words,
                         const wchar_t* text,
                         size_t length,
                         size_t pos) {
  if (pos == 0)
    return 0;
  words->Reset(text, length);
  size_t at = words->Preceding(pos);
  while (at > 0 && Skipped(text[at]))
    at = words->Preceding(at);
  return at;
}

void WordAround(TextBreaks* words,
                const wchar_t* text,
                size_t length,
                size_t pos,
                size_t* start,
                size_t* end) {
  if (length == 0) {
    *start = *end = 0;
    return;
  }
  // A position at the end of the text takes the last character, so a caret there still finds a
  // word.
  if (pos >= length)
    pos = length - 1;
  // On a mark the result is an empty range at |pos|.
  if (IsMark(text[pos])) {
    *start = *end = pos;
    return;
  }
  // Searching back from pos + 1 lets |pos| itself be the start when it already begins a word. For
  // "ab cd" at 1 this gives 0 and 2, and the blank then moves the end to 3.
  words->Reset(text, length);
  *start = words->Preceding(pos + 1);
  *end = words->Following(pos);
  // A mark is not a blank, so this extension stops in front of it.
  if (!IsBlank(text[*start])) {
    while (*end < length && IsBlank(text[*end]))
      ++*end;
  }
}

}  // namespace richedit
}  // namespace platform
