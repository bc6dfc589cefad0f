// Converts a PCM stream from the format a renderer was given to the one the
// device accepted: sample type, channel layout (a mixing matrix built from
// the speaker masks) and rate (linear interpolation, state kept across
// calls so that block edges do not click).

#ifndef PLATFORM_AUDIO_PCM_CONVERTER_H_
#define PLATFORM_AUDIO_PCM_CONVERTER_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "platform/audio/pcm_format.h"
#include "platform/types.h"

namespace platform {
namespace audio {

class PLATFORM_EXPORT_FOR_TESTING PcmConverter {
 public:
  PcmConverter(const PcmFormat& from, const PcmFormat& to);
  PcmConverter(const PcmConverter&) = delete;
  PcmConverter& operator=(const PcmConverter&) = delete;

  const PcmFormat& from() const { return from_; }
  const PcmFormat& to() const { return to_; }
  bool IsIdentity() const { return from_ == to_; }

  // Appends the converted form of |frames| input frames to |out|. With a
  // rate change the number of frames appended follows the ratio, give or
  // take one frame held back for interpolation.
  void Convert(const uint8_t* in, size_t frames, std::vector<uint8_t>* out);

  // Forgets the interpolation state (after a flush or a seek).
  void Reset();

 private:
  void BuildMatrix();

  PcmFormat from_;
  PcmFormat to_;
  // matrix_[out_channel][in_channel].
  float matrix_[kMaxChannels][kMaxChannels] = {};
  // Resampler state: mixed frames not yet consumed (the last one kept as
  // the left point of the next interpolation) and the read position in them.
  std::vector<float> history_;
  double position_ = 0.0;
};

}  // namespace audio
}  // namespace platform

#endif  // PLATFORM_AUDIO_PCM_CONVERTER_H_
