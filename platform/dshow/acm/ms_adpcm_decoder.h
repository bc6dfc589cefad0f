// Microsoft ADPCM: per channel a predictor choice, a step and two seed
// samples in the block header, then signed 4-bit codes, high nibble first,
// alternating over the channels. The coefficient pairs come from the format
// block.

#ifndef PLATFORM_DSHOW_ACM_MS_ADPCM_DECODER_H_
#define PLATFORM_DSHOW_ACM_MS_ADPCM_DECODER_H_

#include <stdint.h>

#include <memory>
#include <vector>

#include "platform/dshow/acm/wave_decoder.h"

namespace platform {
namespace audio {

class MsAdpcmDecoder : public WaveDecoder {
 public:
  struct Coefficients {
    int16_t first;
    int16_t second;
  };

  // Null when the samples per block do not fit the block alignment or no
  // coefficients are given.
  static std::unique_ptr<MsAdpcmDecoder> Create(
      int channels,
      int rate,
      int block_align,
      int samples_per_block,
      std::vector<Coefficients> coefficients);

  size_t FramesInBlock(size_t bytes) const override;
  bool DecodeBlock(const uint8_t* block,
                   size_t size,
                   int16_t* out) const override;

 private:
  MsAdpcmDecoder(int channels,
                 int rate,
                 int block_align,
                 int spb,
                 std::vector<Coefficients> coefficients);

  const std::vector<Coefficients> coefficients_;
};

}  // namespace audio
}  // namespace platform

#endif  // PLATFORM_DSHOW_ACM_MS_ADPCM_DECODER_H_
