// What the header formats share: reads that get every byte they ask for or
// fail (so no format reads past a file's end or trusts a short read), the
// byte orders, and the length and bit rate texts as the tag library makes
// them.

#ifndef CORE_SONGCENTER_HEADER_TAGS_HEADER_BYTES_H_
#define CORE_SONGCENTER_HEADER_TAGS_HEADER_BYTES_H_

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

class TagSource;

namespace header_bytes {

// |length| bytes from |offset|, all of them, or false.
bool ReadExact(TagSource* source,
               uint64_t offset,
               size_t length,
               std::vector<uint8_t>* out);

inline uint16_t Le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t Le32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline uint64_t Le64(const uint8_t* p) {
  return Le32(p) | static_cast<uint64_t>(Le32(p + 4)) << 32;
}
inline uint32_t Be16(const uint8_t* p) {
  return static_cast<uint32_t>(p[0] << 8 | p[1]);
}
inline uint32_t Be24(const uint8_t* p) {
  return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
}
inline uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | Be24(p + 1);
}
inline uint64_t Be64(const uint8_t* p) {
  return static_cast<uint64_t>(Be32(p)) << 32 | Be32(p + 4);
}

// |n| / |d| rounded to the nearest, a half to the even neighbour: the tag
// library rounds its lengths and bit rates so (a length of 1000.5 ms is
// 1000, one of 1001.5 ms is 1002).
uint64_t RoundedHalfEven(uint64_t n, uint64_t d);

// |units| at |per_second| in whole milliseconds, rounded to the nearest
// (a half to the even neighbour, as the library rounds); 0 when |per_second| is
// 0 or the length would not fit.
uint64_t RoundedMilliseconds(uint64_t units, uint64_t per_second);

// The length and the whole file's bit rate over it, as the tag library
// gives them for a file whose length its headers tell exactly: false for a
// length of 0 (the library would leave the length to the codec module).
bool SetLengthAndOverallBitRate(uint64_t duration_ms,
                                uint64_t file_size,
                                std::wstring* duration,
                                std::wstring* bit_rate);

// Whether a genre text is a number, which the tag library turns into the
// genre's name: the formats leave such a genre to it.
bool IsGenreNumber(const std::wstring& genre);

// Whether a file ends in a tag the tag library also reads (an ID3v1 or APE
// tag): the formats leave such a file to it. False also when the end cannot
// be read.
bool EndsWithoutForeignTag(TagSource* source);

}  // namespace header_bytes

#endif  // CORE_SONGCENTER_HEADER_TAGS_HEADER_BYTES_H_
