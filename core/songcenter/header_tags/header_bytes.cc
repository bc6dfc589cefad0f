/*
 * Holds the bounds-checked read, the rounding and the checks on genre and file end that the
 * formats build on. Limits are tested before any multiplication, so that a huge count from a
 * header ends in 0 or false and not in a wrapped figure.
 */
#include "core/songcenter/header_tags/header_bytes.h"

#include <string.h>

#include "core/songcenter/header_tags/tag_source.h"

namespace header_bytes {

// |d| must not be 0. 7 / 2 gives quotient 3 and twice the rest 2, a tie, and 3 is odd, so 4; 5 / 2
// ties at the even 2 and stays 2.
uint64_t RoundedHalfEven(uint64_t n, uint64_t d) {
  const uint64_t quotient = n / d;
  const uint64_t twice_rest = (n % d) * 2;
  if (twice_rest > d || (twice_rest == d && (quotient & 1)))
    return quotient + 1;
  return quotient;
}

bool ReadExact(TagSource* source,
               uint64_t offset,
               size_t length,
               std::vector<uint8_t>* out) {
  // Subtracting, once |offset| is known to be inside, avoids the sum offset + length, which could
  // wrap.
  if (offset > source->size() || length > source->size() - offset)
    return false;
  return source->ReadAt(offset, length, out) && out->size() == length;
}

uint64_t RoundedMilliseconds(uint64_t units, uint64_t per_second) {
  // 2000 and not 1000, because RoundedHalfEven doubles the remainder; 16000 below is twice 8000
  // for the same reason.
  if (per_second == 0 || units > UINT64_MAX / 2000)
    return 0;
  return RoundedHalfEven(units * 1000, per_second);
}

bool SetLengthAndOverallBitRate(uint64_t duration_ms,
                                uint64_t file_size,
                                std::wstring* duration,
                                std::wstring* bit_rate) {
  // Bytes times 8 bits times 1000 ms: 1000000 bytes over 60000 ms give 133333 bit/s.
  if (duration_ms == 0 || file_size > UINT64_MAX / 16000)
    return false;
  *duration = std::to_wstring(duration_ms);
  *bit_rate = std::to_wstring(RoundedHalfEven(file_size * 8000, duration_ms));
  return true;
}

bool IsGenreNumber(const std::wstring& genre) {
  // Without this the loop would find nothing wrong with an empty text and call it a number.
  if (genre.empty())
    return false;
  for (wchar_t c : genre) {
    if (c < L'0' || c > L'9')
      return false;
  }
  return true;
}

bool EndsWithoutForeignTag(TagSource* source) {
  // An APE tag's footer ends the file or sits just before an ID3v1 tag.
  constexpr size_t kTail = 128 + 32;
  const uint64_t size = source->size();
  const size_t length = size < kTail ? static_cast<size_t>(size) : kTail;
  std::vector<uint8_t> tail;
  if (!ReadExact(source, size - length, length, &tail))
    return false;
  const uint8_t* end = tail.data() + tail.size();
  if (length >= 128 && memcmp(end - 128, "TAG", 3) == 0)
    return false;
  // An APE footer before an ID3v1 tag needs no look of its own, as the check above has already
  // refused that file.
  if (length >= 32 && memcmp(end - 32, "APETAGEX", 8) == 0)
    return false;
  return true;
}

}  // namespace header_bytes
