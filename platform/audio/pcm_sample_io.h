// Reading and writing single samples of any PcmFormat as float in
// [-1.0, 1.0), the common ground of the gain stage and the converter.

#ifndef PLATFORM_AUDIO_PCM_SAMPLE_IO_H_
#define PLATFORM_AUDIO_PCM_SAMPLE_IO_H_

#include <stdint.h>

#include "platform/audio/pcm_format.h"
#include "platform/types.h"

namespace platform {
namespace audio {

PLATFORM_EXPORT_FOR_TESTING float ReadSample(SampleType type, const uint8_t* p);

// Rounds to the nearest step of the integer types and clamps to their range.
PLATFORM_EXPORT_FOR_TESTING void WriteSample(SampleType type,
                                             float value,
                                             uint8_t* p);

}  // namespace audio
}  // namespace platform

#endif  // PLATFORM_AUDIO_PCM_SAMPLE_IO_H_
