/*
 * Converts text between wide strings, UTF-8, UTF-16 and ASCII. The UTF-8 and wide readers share
 * one loop shape: ReadUnicodeCharacter decodes a code point and leaves the index on the last unit
 * it used, the loop's ++i steps past it, and WriteUnicodeCharacter appends the result in the
 * target encoding. After a bad sequence the loop carries on with U+FFFD, so a false answer still
 * comes with complete output. UTF16StringToWide joins surrogate pairs itself, and the ASCII
 * functions copy unit by unit without decoding.
 */
#include "base/utf_string_conversions.h"
#include "base/base_variant.h"

BASE_VARIANT_BEGIN

namespace {

const uint32 kReplacementCharacter = 0xFFFD;

bool IsTrailByte(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

}  // namespace

// The length follows from the value alone and validity is not checked, so callers pass a code
// point that has already been validated or replaced.
size_t WriteUnicodeCharacter(uint32 code_point, std::string* output) {
  if (code_point < 0x80) {
    output->push_back(static_cast<char>(code_point));
    return 1;
  }
  if (code_point < 0x800) {
    output->push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    output->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    return 2;
  }
  // U+6B4C splits into 6, 0x2D and 0x0C, giving the bytes E6 AD 8C.
  if (code_point < 0x10000) {
    output->push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    output->push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    output->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    return 3;
  }
  output->push_back(static_cast<char>(0xF0 | ((code_point >> 18) & 0x07)));
  output->push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
  output->push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
  output->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  return 4;
}

// The code point stays whole, so anything above U+FFFF relies on a wchar_t wider than 16 bits.
size_t WriteUnicodeCharacter(uint32 code_point, std::wstring* output) {
  output->push_back(static_cast<wchar_t>(code_point));
  return 1;
}

size_t WriteUnicodeCharacter(uint32 code_point, std::u16string* output) {
  if (code_point < 0x10000) {
    output->push_back(static_cast<char16_t>(code_point));
    return 1;
  }
  // The offset leaves 20 bits, ten for each surrogate: 0x1F3B5 becomes 0xF3B5, then 0xD83C and
  // 0xDFB5.
  code_point -= 0x10000;
  output->push_back(static_cast<char16_t>(0xD800 + (code_point >> 10)));
  output->push_back(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
  return 2;
}

// The caller must pass an index below the length, since the first byte is read unchecked. A byte
// that cannot lead leaves the index alone, so just that byte is replaced.
bool ReadUnicodeCharacter(const char* src,
                          size_t src_len,
                          size_t* index,
                          uint32* code_point) {
  size_t i = *index;
  unsigned char lead = static_cast<unsigned char>(src[i]);
  if (lead < 0x80) {
    *code_point = lead;
    return true;
  }
  int trail_count;
  uint32 value;
  if (lead >= 0xC0 && lead <= 0xDF) {
    trail_count = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail_count = 2;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF7) {
    trail_count = 3;
    value = lead & 0x07;
  } else if (lead >= 0xF8 && lead <= 0xFB) {
    // The five- and six-byte forms can never give a valid code point; they are recognised so that
    // the whole sequence collapses into one U+FFFD.
    trail_count = 4;
    value = lead & 0x03;
  } else if (lead >= 0xFC && lead <= 0xFD) {
    trail_count = 5;
    value = lead & 0x01;
  } else {
    // A stray trail byte, 0xFE or 0xFF.
    *code_point = kReplacementCharacter;
    return false;
  }
  // Take the trail bytes that are present; a sequence cut short (by the end
  // or by a byte that is not a trail byte) is invalid as a whole.
  int taken = 0;
  // The byte that ends a short sequence is not consumed: E6 41 gives U+FFFD and then 'A'.
  while (taken < trail_count && i + 1 < src_len &&
         IsTrailByte(static_cast<unsigned char>(src[i + 1]))) {
    ++i;
    value = (value << 6) | (static_cast<unsigned char>(src[i]) & 0x3F);
    ++taken;
  }
  *index = i;
  // Indexed by trail count, the smallest value that needs that length. C0 80 decodes to 0, below
  // 0x80, and is rejected as overlong.
  static const uint32 kMinimum[] = {0,       0x80,     0x800,
                                    0x10000, 0x200000, 0x4000000};
  if (taken < trail_count || value < kMinimum[trail_count] ||
      !IsValidCodepoint(value)) {
    *code_point = kReplacementCharacter;
    return false;
  }
  *code_point = value;
  return true;
}

bool ReadUnicodeCharacter(const wchar_t* src,
                          size_t src_len,
                          size_t* index,
                          uint32* code_point) {
  size_t i = *index;
  uint32 unit = static_cast<uint32>(src[i]);
  // A high surrogate without a low one after it falls through to the validity check, which
  // replaces that unit alone and keeps the next.
  if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < src_len) {
    uint32 low = static_cast<uint32>(src[i + 1]);
    if (low >= 0xDC00 && low <= 0xDFFF) {
      *code_point = ((unit - 0xD800) << 10) + (low - 0xDC00) + 0x10000;
      *index = i + 1;
      return true;
    }
  }
  if (!IsValidCodepoint(unit)) {
    *code_point = kReplacementCharacter;
    return false;
  }
  *code_point = unit;
  return true;
}

bool ConvertUTF16ToUTF8(const wchar_t* src,
                        size_t src_len,
                        std::string* output) {
  // The first unit serves as a guess for the whole text, and a wrong guess costs only a
  // reallocation. The length test also guards src[0].
  if (src_len > 0)
    output->reserve(output->size() + (static_cast<uint32>(src[0]) >= 0x80
                                          ? src_len * 3
                                          : src_len));
  bool success = true;
  for (size_t i = 0; i < src_len; ++i) {
    uint32 code_point;
    // The reader sets code_point on failure too, so the write below needs no branch.
    if (!ReadUnicodeCharacter(src, src_len, &i, &code_point))
      success = false;
    WriteUnicodeCharacter(code_point, output);
  }
  return success;
}

bool WideToUTF8(const wchar_t* src, size_t src_len, std::string* output) {
  output->clear();
  return ConvertUTF16ToUTF8(src, src_len, output);
}

// The validity answer is dropped here; callers that need it use the pointer overload.
std::string WideToUTF8(const std::wstring& wide) {
  std::string result;
  WideToUTF8(wide.data(), wide.size(), &result);
  return result;
}

bool UTF8ToWide(const char* src, size_t src_len, std::wstring* output) {
  output->clear();
  // Half the byte count fits two-byte characters exactly; the string still grows if ASCII follows.
  if (src_len > 0)
    output->reserve(static_cast<unsigned char>(src[0]) >= 0x80 ? src_len / 2
                                                               : src_len);
  bool success = true;
  for (size_t i = 0; i < src_len; ++i) {
    uint32 code_point;
    if (!ReadUnicodeCharacter(src, src_len, &i, &code_point))
      success = false;
    WriteUnicodeCharacter(code_point, output);
  }
  return success;
}

std::wstring UTF8ToWide(const base::StringPiece& utf8) {
  std::wstring result;
  UTF8ToWide(utf8.data(), utf8.size(), &result);
  return result;
}

std::u16string WideToUTF16String(const std::wstring& wide) {
  std::u16string result;
  result.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    uint32 code_point;
    // The answer is ignored, so a lone surrogate turns into U+FFFD without any report.
    ReadUnicodeCharacter(wide.data(), wide.size(), &i, &code_point);
    WriteUnicodeCharacter(code_point, &result);
  }
  return result;
}

std::wstring UTF16StringToWide(const std::u16string& utf16) {
  std::wstring result;
  result.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    uint32 unit = utf16[i];
    // The length test comes before the look at the next unit, so a high surrogate at the end
    // counts as lone.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() &&
        utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      unit = ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00) + 0x10000;
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      unit = kReplacementCharacter;
    }
    result.push_back(static_cast<wchar_t>(unit));
  }
  return result;
}

std::wstring ASCIIToWide(const base::StringPiece& ascii) {
  std::wstring result;
  result.reserve(ascii.size());
  // Going through unsigned char keeps 0xE9 as 0x00E9 where a signed char would be sign-extended.
  for (size_t i = 0; i < ascii.size(); ++i)
    result.push_back(
        static_cast<wchar_t>(static_cast<unsigned char>(ascii[i])));
  return result;
}

std::string WideToASCII(const std::wstring& wide) {
  std::string result;
  result.reserve(wide.size());
  // Units above 0xFF lose their high bits: 0x6B4C comes out as 0x4C, 'L'.
  for (wchar_t c : wide)
    result.push_back(static_cast<char>(c & 0xFF));
  return result;
}

BASE_VARIANT_END
