// The stream-format record of the player core, filled by the decoder object
// and the playback control and copied to the host, which uses this same
// declaration.

#ifndef KESTREL_CORE_MEDIA_INFO_H_
#define KESTREL_CORE_MEDIA_INFO_H_

#include <stdint.h>

struct CoreMediaInfo {
  int32_t bits_per_sample;
  int32_t channels;
  int32_t sample_rate;  // Hz.
  int32_t bit_rate;     // kbit/s.
  uint8_t is_float;     // 1 when the format tag is IEEE float (3).
  int64_t duration;     // 100-ns units.
};

#endif  // KESTREL_CORE_MEDIA_INFO_H_
