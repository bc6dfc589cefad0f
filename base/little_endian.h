// Little-endian fields of the formats read byte by byte (RIFF chunks, ASF
// objects, the streaming protocols' headers) rather than through struct
// layouts, which would depend on the host's order and alignment.

#ifndef BASE_LITTLE_ENDIAN_H_
#define BASE_LITTLE_ENDIAN_H_

#include <stdint.h>

#include "base/base_variant.h"

BASE_VARIANT_BEGIN

namespace base {

inline uint16_t ReadLe16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t ReadLe64(const uint8_t* p) {
  return static_cast<uint64_t>(ReadLe32(p)) |
         (static_cast<uint64_t>(ReadLe32(p + 4)) << 32);
}

}  // namespace base

BASE_VARIANT_END

#endif  // BASE_LITTLE_ENDIAN_H_
