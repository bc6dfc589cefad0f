/*
 * Expands each A-law or µ-law byte on its own, with no state between samples, so a block can be
 * cut after any whole frame.
 */
#include "platform/dshow/acm/g711_decoder.h"

#include "platform/audio/pcm_format.h"

namespace platform {
namespace audio {

int16_t ALawToLinear(uint8_t code) {
  // After the XOR a set top bit means positive: 0xD5 becomes 0x80 and gives 8, 0x55 becomes 0 and
  // gives -8.
  code ^= 0x55;
  int value = (code & 0x0F) << 4;
  int segment = (code & 0x70) >> 4;
  if (segment == 0)
    value += 8;
  else
    value = (value + 0x108) << (segment - 1);
  return static_cast<int16_t>((code & 0x80) ? value : -value);
}

int16_t MuLawToLinear(uint8_t code) {
  code = static_cast<uint8_t>(~code);
  // The bias 0x84 is added before the shift and taken off after it, so 0xFF comes out as 0 and
  // 0x00 as -32124.
  int value = (((code & 0x0F) << 3) + 0x84) << ((code & 0x70) >> 4);
  return static_cast<int16_t>((code & 0x80) ? 0x84 - value : value - 0x84);
}

G711Decoder::G711Decoder(WORD tag, int channels, int rate, int block_align)
    : WaveDecoder(tag, channels, rate, block_align, block_align / channels) {}

size_t G711Decoder::FramesInBlock(size_t bytes) const {
  return bytes / channels();
}

bool G711Decoder::DecodeBlock(const uint8_t* block,
                              size_t size,
                              int16_t* out) const {
  size_t samples = FramesInBlock(size) * channels();
  bool alaw = format_tag() == kWaveFormatAlaw;
  for (size_t i = 0; i < samples; ++i)
    out[i] = alaw ? ALawToLinear(block[i]) : MuLawToLinear(block[i]);
  return true;
}

}  // namespace audio
}  // namespace platform
