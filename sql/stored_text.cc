/*
 * Converts wide text to the bytes the database holds and back. Valid UTF-8 maps to its code
 * points; a byte that belongs to no valid sequence maps to 0xDC00 plus itself, a surrogate value
 * that valid UTF-8 never yields, so writing can tell the two apart. The code relies on wchar_t
 * holding a whole code point.
 */
#include "sql/stored_text.h"

#include <stdint.h>

namespace sql {

namespace {

void AppendUtf8(uint32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The length of the UTF-8 sequence at |text| and its code point; 0 when
// the bytes there are no (shortest, scalar) UTF-8.
size_t ReadSequence(const unsigned char* text, size_t left, uint32_t* c) {
  const unsigned char lead = text[0];
  size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                  : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                 : 0;
  if (length == 0 || length > left)
    return 0;
  // The mask drops the lead's length bits: for E4 B8 AD, 0xE4 & 0x0F gives 4, then the trail bytes
  // make it 0x138 and 0x4E2D.
  uint32_t value = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((text[i] & 0xC0) != 0x80)
      return 0;
    value = (value << 6) | (text[i] & 0x3F);
  }
  // Leads C0 and C1 are out already; this bars longer forms such as E0 80 80, which decodes to 0.
  const uint32_t shortest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (value < shortest || value > 0x10FFFF ||
      (value >= 0xD800 && value <= 0xDFFF))
    return 0;
  *c = value;
  return length;
}

}  // namespace

std::string WideToStoredText(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t wide : text) {
    const uint32_t c = static_cast<uint32_t>(wide);
    // Tested before the surrogate range that contains it, or escaped bytes would turn into U+FFFD.
    // 0xDCFF gives back the byte 0xFF.
    if (c >= 0xDC80 && c <= 0xDCFF)
      out.push_back(static_cast<char>(c - 0xDC00));
    else if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
      AppendUtf8(0xFFFD, &out);
    else
      AppendUtf8(c, &out);
  }
  return out;
}

std::wstring StoredTextToWide(const char* text, size_t length) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  std::wstring out;
  out.reserve(length);
  for (size_t i = 0; i < length;) {
    uint32_t c = bytes[i];
    size_t taken = c < 0x80 ? 1 : ReadSequence(bytes + i, length - i, &c);
    if (taken == 0) {
      // Bytes below 0x80 never come here, so the result lies in 0xDC80..0xDCFF. Taking a single
      // byte lets the next one be tried as a lead.
      c = 0xDC00 + bytes[i];
      taken = 1;
    }
    out.push_back(static_cast<wchar_t>(c));
    i += taken;
  }
  return out;
}

}  // namespace sql
