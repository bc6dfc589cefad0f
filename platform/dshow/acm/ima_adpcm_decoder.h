// IMA ADPCM as WAVE files store it: per channel a 4-byte header (first
// sample, step index), then 4-bit codes in groups of four bytes (eight
// samples) per channel, low nibble first.

#ifndef PLATFORM_DSHOW_ACM_IMA_ADPCM_DECODER_H_
#define PLATFORM_DSHOW_ACM_IMA_ADPCM_DECODER_H_

#include <memory>

#include "platform/dshow/acm/wave_decoder.h"

namespace platform {
namespace audio {

class ImaAdpcmDecoder : public WaveDecoder {
 public:
  // Null when the block alignment cannot hold whole groups of codes.
  static std::unique_ptr<ImaAdpcmDecoder> Create(int channels,
                                                 int rate,
                                                 int block_align);

  size_t FramesInBlock(size_t bytes) const override;
  bool DecodeBlock(const uint8_t* block,
                   size_t size,
                   int16_t* out) const override;

 private:
  ImaAdpcmDecoder(int channels, int rate, int block_align, int spb);
};

}  // namespace audio
}  // namespace platform

#endif  // PLATFORM_DSHOW_ACM_IMA_ADPCM_DECODER_H_
