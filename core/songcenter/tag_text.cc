/*
 * Turns tag texts that were read one byte per character back into the characters their bytes
 * encode, then trims white space off both ends. CleanTagText hands the text to
 * RepairUndeclaredEncoding, which packs the characters into bytes, tries strict UTF-8 and then
 * GB2312, and gives the text back as it was when neither fits.
 */
#include "core/songcenter/tag_text.h"

#include <stdint.h>

#include "base/string_util.h"
#include "base/utf_string_conversions.h"
#include "common/code_page_util.h"

namespace {

// The white space trimmed off tag texts (ASCII controls, blanks and the
// Unicode spaces).
const wchar_t kTagWhitespace[] = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085,
    0x00A0, 0x1680, 0x180E, 0x2000, 0x2001, 0x2002, 0x2003,
    0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A,
    0x200C, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0};

// Strict UTF-8 (no cut-off, overlong or surrogate sequences) with at least
// one character beyond ASCII.
bool IsMultiByteUtf8(const std::string& bytes) {
  bool multi_byte = false;
  for (size_t i = 0; i < bytes.size();) {
    unsigned char c = bytes[i];
    size_t length = c < 0x80                 ? 1
                    : c >= 0xC2 && c <= 0xDF ? 2
                    : c >= 0xE0 && c <= 0xEF ? 3
                    : c >= 0xF0 && c <= 0xF4 ? 4
                                             : 0;
    if (length == 0 || i + length > bytes.size())
      return false;
    // Keeps the payload bits of the lead byte: for length 3 the mask is 0x7F >> 3 = 0x0F, so 0xE5
    // gives 5.
    uint32_t code = length == 1 ? c : c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      unsigned char next = bytes[i + k];
      if ((next & 0xC0) != 0x80)
        return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Two-byte sequences need no range test here, because the overlong leads 0xC0 and 0xC1 already
    // got length 0.
    if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (length == 4 && (code < 0x10000 || code > 0x10FFFF))) {
      return false;
    }
    multi_byte = multi_byte || length > 1;
    i += length;
  }
  return multi_byte;
}

// Every byte beyond ASCII pairs with the next into a Chinese character of
// GB2312 (lead 0xB0-0xF7, trail 0xA1-0xFE).
bool IsGb2312Text(const std::string& bytes) {
  bool pairs = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = bytes[i];
    if (c < 0x80)
      continue;
    if (c < 0xB0 || c > 0xF7 || i + 1 >= bytes.size())
      return false;
    unsigned char trail = bytes[i + 1];
    if (trail < 0xA1 || trail > 0xFE)
      return false;
    pairs = true;
    ++i;
  }
  return pairs;
}

std::wstring RepairUndeclaredEncoding(const std::wstring& text) {
  std::string bytes;
  bool high = false;
  for (wchar_t c : text) {
    // A character above 0xFF cannot be a raw byte, so the text was decoded properly and stays as
    // it is.
    if (c > 0xFF)
      return text;
    high = high || c >= 0x80;
    bytes.push_back(static_cast<char>(c));
  }
  if (!high)
    return text;
  // UTF-8 has to be tried first, since its bytes can pass as GB2312 too: 0xC3 0xA9 is one UTF-8
  // character but also a valid lead and trail.
  if (IsMultiByteUtf8(bytes))
    return Utf8ToWide(bytes);
  if (IsGb2312Text(bytes))
    return MultiByte936ToWide(bytes);
  return text;
}

}  // namespace

std::wstring TrimTagText(const std::wstring& text) {
  return TrimString(text, kTagWhitespace);
}

std::wstring CleanTagText(const std::wstring& text) {
  // Repair comes before trimming because 0x85 and 0xA0 count as white space: trimming first would
  // cut the last byte off a text ending in 0xC3 0xA0.
  return TrimTagText(RepairUndeclaredEncoding(text));
}
