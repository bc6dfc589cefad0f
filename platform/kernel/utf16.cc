// UTF-16LE helpers for byte borders (platform/DESIGN.md; see kernel.h).

#include <wchar.h>

#include <string>

#include "platform/kernel.h"
#include "platform/kernel/text.h"

namespace {

// Units of one code point, with invalid values replaced by U+FFFD.
int Units(uint32_t c, uint16_t out[2]) {
  // Surrogate values are not scalars either, so a lone one in the input becomes U+FFFD.
  if (!platform::kernel::IsUnicodeScalar(c))
    c = 0xFFFD;
  if (c < 0x10000) {
    out[0] = static_cast<uint16_t>(c);
    return 1;
  }
  // The remaining 20 bits are split in two: U+1F600 leaves 0xF600, giving 0xD83D and 0xDE00.
  c -= 0x10000;
  out[0] = static_cast<uint16_t>(0xD800 | (c >> 10));
  out[1] = static_cast<uint16_t>(0xDC00 | (c & 0x3FF));
  return 2;
}

}  // namespace

extern "C" {

int PlatformUtf16Length(LPCWSTR lpWide, int cchWide) {
  if (!lpWide || cchWide < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With -1 the terminator is counted too, so "ab" gives 3.
  size_t n = cchWide == -1 ? wcslen(lpWide) + 1 : static_cast<size_t>(cchWide);
  // Kept in 64 bits because each code point can take two units, which may exceed an int.
  int64_t units = 0;
  uint16_t buf[2];
  for (size_t i = 0; i < n; ++i)
    units += Units(static_cast<uint32_t>(lpWide[i]), buf);
  if (units > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return static_cast<int>(units);
}

int PlatformWideToUtf16LE(LPCWSTR lpWide,
                          int cchWide,
                          BYTE* lpBytes,
                          int cbBytes) {
  if (!lpWide || cchWide < -1 || cbBytes < 0 || (!lpBytes && cbBytes != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = cchWide == -1 ? wcslen(lpWide) + 1 : static_cast<size_t>(cchWide);
  int units = PlatformUtf16Length(lpWide, static_cast<int>(n));
  // Each code point yields at least one unit, so zero here means the count failed and has already
  // set the error.
  if (n > 0 && units == 0)
    return 0;
  // 0x3FFFFFFF units make 0x7FFFFFFE bytes, the most that doubling can fit in an int.
  if (units > 0x3FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int needed = units * 2;
  SetLastError(ERROR_SUCCESS);
  if (cbBytes == 0)
    return needed;
  // Checked before the first write, so a short buffer is left untouched.
  if (needed > cbBytes) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  BYTE* p = lpBytes;
  uint16_t buf[2];
  // The low byte goes first whatever the host's byte order: U+20AC is written as AC 20.
  for (size_t i = 0; i < n; ++i) {
    int k = Units(static_cast<uint32_t>(lpWide[i]), buf);
    for (int j = 0; j < k; ++j) {
      *p++ = static_cast<BYTE>(buf[j] & 0xFF);
      *p++ = static_cast<BYTE>(buf[j] >> 8);
    }
  }
  return needed;
}

int PlatformUtf16LEToWide(const BYTE* lpBytes,
                          int cbBytes,
                          LPWSTR lpWide,
                          int cchWide) {
  if (!lpBytes || cbBytes < -1 || cchWide < 0 || (!lpWide && cchWide != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t units;
  if (cbBytes == -1) {
    units = 0;
    // Both bytes must be zero to end the text, since "A" is 41 00.
    while (lpBytes[units * 2] != 0 || lpBytes[units * 2 + 1] != 0)
      ++units;
    ++units;  // the terminator
  } else {
    // An odd last byte is dropped: 5 bytes give 2 units.
    units = static_cast<size_t>(cbBytes) / 2;
  }
  std::wstring out;
  out.reserve(units);
  for (size_t i = 0; i < units; ++i) {
    uint32_t u =
        lpBytes[i * 2] | (static_cast<uint32_t>(lpBytes[i * 2 + 1]) << 8);
    // A high surrogate in the last position has no partner to read and falls through to the
    // replacement below.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      uint32_t v =
          lpBytes[i * 2 + 2] | (static_cast<uint32_t>(lpBytes[i * 2 + 3]) << 8);
      if (v >= 0xDC00 && v <= 0xDFFF) {
        // 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) +
                                           (v - 0xDC00)));
        ++i;
        continue;
      }
    }
    // Only the unpaired unit is replaced; the one after it is examined on its own in the next
    // pass.
    if (u >= 0xD800 && u <= 0xDFFF)
      u = 0xFFFD;
    out.push_back(static_cast<wchar_t>(u));
  }
  SetLastError(ERROR_SUCCESS);
  return platform::kernel::AnswerConverted(out, lpWide, cchWide);
}

}  // extern "C"
