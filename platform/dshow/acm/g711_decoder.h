// A-law and µ-law: one byte per sample, any block length.

#ifndef PLATFORM_DSHOW_ACM_G711_DECODER_H_
#define PLATFORM_DSHOW_ACM_G711_DECODER_H_

#include "platform/dshow/acm/wave_decoder.h"

namespace platform {
namespace audio {

class G711Decoder : public WaveDecoder {
 public:
  G711Decoder(WORD tag, int channels, int rate, int block_align);

  size_t FramesInBlock(size_t bytes) const override;
  bool DecodeBlock(const uint8_t* block,
                   size_t size,
                   int16_t* out) const override;
};

}  // namespace audio
}  // namespace platform

#endif  // PLATFORM_DSHOW_ACM_G711_DECODER_H_
