// The compressed WAVE decoders (IMA and Microsoft ADPCM, A-law, µ-law)
// straight from a format block: the first byte gives its length, the format
// block follows, the rest is sample data.

#include <stddef.h>
#include <stdint.h>

#include "fuzz/wave_decode.h"
#include "platform/dshow/acm/wave_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  const size_t format_size = data[0];
  if (size - 1 < format_size)
    return 0;
  auto decoder = platform::audio::WaveDecoder::Create(data + 1, format_size);
  if (!decoder)
    return 0;
  DecodeLikeAcmWrapper(*decoder, data + 1 + format_size,
                       size - 1 - format_size);
  return 0;
}
