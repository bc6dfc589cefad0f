/*
 * Scales interleaved samples in place, with one gain per channel worked out before the sample loop
 * from the volume, the balance and the side the channel's speaker is on. Gains lie between 0 and
 * 1, so the stage only attenuates and cannot push an integer sample out of range. Samples whose
 * gain is exactly 1 are skipped, which keeps their bytes as they were.
 */
#include "platform/audio/pcm_gain.h"

#include <math.h>
#include <stdint.h>

#include "platform/audio/pcm_sample_io.h"

namespace platform {
namespace audio {

namespace {

// Centre, back centre and effects speakers are in neither set, so balance does not touch them. A
// mono stream is front centre by default and ignores it too.
constexpr uint32_t kLeftSpeakers = kSpeakerFrontLeft | kSpeakerBackLeft |
                                   kSpeakerFrontLeftOfCenter | kSpeakerSideLeft;
constexpr uint32_t kRightSpeakers = kSpeakerFrontRight | kSpeakerBackRight |
                                    kSpeakerFrontRightOfCenter |
                                    kSpeakerSideRight;

// Speaker bit of each channel, in interleaving order.
void ChannelSpeakers(const PcmFormat& format, uint32_t* speakers) {
  uint32_t mask = format.EffectiveChannelMask();
  int channel = 0;
  for (uint32_t bit = 1; bit && channel < format.channels; bit <<= 1) {
    if (mask & bit)
      speakers[channel++] = bit;
  }
  while (channel < format.channels)
    speakers[channel++] = 0;
}

}  // namespace

double AmplitudeFromHundredthsDb(LONG attenuation) {
  if (attenuation <= kVolumeSilence)
    return 0.0;
  if (attenuation >= 0)
    return 1.0;
  // Twenty decibels are a factor of ten in amplitude, hence 2000 hundredths: -602 gives 10^-0.301,
  // about 0.5.
  return pow(10.0, attenuation / 2000.0);
}

void ApplyVolumeAndBalance(const PcmFormat& format,
                           void* data,
                           size_t frames,
                           LONG volume,
                           LONG balance) {
  if (!format.IsValid() || !data)
    return;
  double master = AmplitudeFromHundredthsDb(volume);
  // A positive balance takes the left side down, a negative one the right.
  double left = balance > 0 ? AmplitudeFromHundredthsDb(-balance) : 1.0;
  double right = balance < 0 ? AmplitudeFromHundredthsDb(balance) : 1.0;

  uint32_t speakers[kMaxChannels];
  ChannelSpeakers(format, speakers);
  double gains[kMaxChannels];
  bool any = false;
  for (int c = 0; c < format.channels; ++c) {
    double g = master;
    if (speakers[c] & kLeftSpeakers)
      g *= left;
    else if (speakers[c] & kRightSpeakers)
      g *= right;
    gains[c] = g;
    any = any || g != 1.0;
  }
  if (!any)
    return;

  uint8_t* p = static_cast<uint8_t*>(data);
  const int sample_bytes = format.BytesPerSample();
  for (size_t f = 0; f < frames; ++f) {
    for (int c = 0; c < format.channels; ++c, p += sample_bytes) {
      if (gains[c] == 1.0)
        continue;
      if (format.sample_type == SampleType::kSigned32) {
        // Through double: a float would drop the low bits of 32-bit samples.
        int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) |
                                         static_cast<uint32_t>(p[1]) << 8 |
                                         static_cast<uint32_t>(p[2]) << 16 |
                                         static_cast<uint32_t>(p[3]) << 24);
        // A double holds any 32-bit integer exactly, and with a gain of at most 1 the rounded
        // product still fits int32_t.
        uint32_t out = static_cast<uint32_t>(
            static_cast<int32_t>(nearbyint(v * gains[c])));
        p[0] = static_cast<uint8_t>(out);
        p[1] = static_cast<uint8_t>(out >> 8);
        p[2] = static_cast<uint8_t>(out >> 16);
        p[3] = static_cast<uint8_t>(out >> 24);
        continue;
      }
      // Integer samples of up to 24 bits fit a float exactly, so nothing is lost before the
      // scaling.
      float v = ReadSample(format.sample_type, p);
      WriteSample(format.sample_type, static_cast<float>(v * gains[c]), p);
    }
  }
}

}  // namespace audio
}  // namespace platform
