// Volume and balance applied to PCM samples in place. Both are in hundredths
// of a decibel, as IBasicAudio gives them: volume -10000 (silence) .. 0 (as
// given), balance -10000 (right silent) .. 10000 (left silent).

#ifndef PLATFORM_AUDIO_PCM_GAIN_H_
#define PLATFORM_AUDIO_PCM_GAIN_H_

#include <stddef.h>

#include "platform/audio/pcm_format.h"
#include "platform/types.h"

namespace platform {
namespace audio {

constexpr LONG kVolumeSilence = -10000;
constexpr LONG kVolumeFull = 0;
constexpr LONG kBalanceLeft = -10000;
constexpr LONG kBalanceRight = 10000;

// Linear amplitude factor of an attenuation in hundredths of a decibel;
// -10000 or lower is exact silence rather than -100 dB.
double AmplitudeFromHundredthsDb(LONG attenuation);

// Scales the |frames| frames at |data| by the volume, and the channels on
// the side the balance points away from by the balance. Volume 0 with
// balance 0 leaves the bytes untouched.
PLATFORM_EXPORT_FOR_TESTING void ApplyVolumeAndBalance(const PcmFormat& format,
                                                       void* data,
                                                       size_t frames,
                                                       LONG volume,
                                                       LONG balance);

}  // namespace audio
}  // namespace platform

#endif  // PLATFORM_AUDIO_PCM_GAIN_H_
