// Decodes a compressed WAVE data run the way the ACM wrapper does: whole
// blocks of the block alignment, then the short block left at the end of the
// stream as far as it goes.

#ifndef FUZZ_WAVE_DECODE_H_
#define FUZZ_WAVE_DECODE_H_

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <vector>

#include "platform/dshow/acm/wave_decoder.h"

inline void DecodeLikeAcmWrapper(const platform::audio::WaveDecoder& decoder,
                                 const uint8_t* data,
                                 size_t size) {
  const size_t align = static_cast<size_t>(decoder.block_align());
  const size_t channels = static_cast<size_t>(decoder.channels());
  std::vector<int16_t> out;
  for (size_t at = 0; at < size; at += align) {
    const size_t bytes = std::min(align, size - at);
    // Exactly the frames the decoder announces, so writes past them show.
    out.assign(decoder.FramesInBlock(bytes) * channels, 0);
    decoder.DecodeBlock(data + at, bytes, out.data());
  }
}

#endif  // FUZZ_WAVE_DECODE_H_
