#include "platform/gdi/complex_text.h"

#include <algorithm>
#include <iterator>

namespace platform {
namespace gdi {

namespace {

struct CodeRange {
  wchar_t first;
  wchar_t last;
  bool mark;  // combining: attaches to the character before
};

// Sorted, not overlapping. Latin, Greek, Cyrillic, CJK and symbols stay
// outside, so ordinary titles never pay for shaping.
constexpr CodeRange kComplexRanges[] = {
    {0x0300, 0x036F, true},     // combining diacritical marks
    {0x0483, 0x0489, true},     // Cyrillic combining marks
    {0x0590, 0x109F, false},    // Hebrew, Arabic ... Indic, Thai ... Myanmar
    {0x1100, 0x11FF, false},    // Hangul jamo (compose into syllables)
    {0x1700, 0x1AAF, false},    // Philippine scripts, Khmer, Mongolian ...
    {0x1AB0, 0x1AFF, true},     // combining marks extended
    {0x1B00, 0x1CFF, false},    // Balinese ... Vedic extensions
    {0x1DC0, 0x1DFF, true},     // combining marks supplement
    {0x200C, 0x200F, false},    // joiners, direction marks
    {0x202A, 0x202E, false},    // direction embeddings and overrides
    {0x2066, 0x2069, false},    // direction isolates
    {0x20D0, 0x20FF, true},     // combining marks for symbols
    {0xA800, 0xABFF, false},    // Syloti Nagri ... Meetei Mayek
    {0xFB1D, 0xFDFF, false},    // Hebrew and Arabic presentation forms
    {0xFE00, 0xFE0F, true},     // variation selectors
    {0xFE20, 0xFE2F, true},     // combining half marks
    {0xFE70, 0xFEFE, false},    // Arabic presentation forms B
    {0x10800, 0x11FFF, false},  // historic right-to-left and Brahmic scripts
    {0x1E800, 0x1EFFF, false},  // Mende Kikakui, Adlam, Arabic math
    {0x1F3FB, 0x1F3FF, true},   // skin tone modifiers
    {0xE0000, 0xE01EF, true},   // tags, variation selectors supplement
};

const CodeRange* RangeOf(wchar_t c) {
  const CodeRange* end = std::end(kComplexRanges);
  const CodeRange* found = std::lower_bound(
      std::begin(kComplexRanges), end, c,
      [](const CodeRange& r, wchar_t v) { return r.last < v; });
  return found != end && found->first <= c ? found : nullptr;
}

inline bool MaybeComplex(wchar_t c) {
  // Most text is Latin or CJK: two compares decide it.
  return c >= 0x0300 && !(c >= 0x2E80 && c < 0xA800);
}

}  // namespace

bool NeedsShaping(const wchar_t* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (MaybeComplex(text[i]) && RangeOf(text[i]))
      return true;
  }
  return false;
}

bool IsCombiningMark(wchar_t c) {
  const CodeRange* range = MaybeComplex(c) ? RangeOf(c) : nullptr;
  return range && range->mark;
}

bool IsFormatControl(wchar_t c) {
  return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x2069) || (c >= 0xFE00 && c <= 0xFE0F) ||
         c == 0xFEFF || (c >= 0xE0000 && c <= 0xE0FFF);
}

}  // namespace gdi
}  // namespace platform
