// A WAVE file as the WAVE parser reads it (chunk layout, timing and seek
// positions) and, for a compressed format, its data decoded as the ACM
// wrapper decodes it.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>

#include "fuzz/wave_decode.h"
#include "platform/dshow/acm/wave_decoder.h"
#include "platform/dshow/wave/wave_file_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using platform::audio::WaveDecoder;
  using platform::audio::WaveFileLayout;
  using platform::audio::WaveParseResult;
  WaveFileLayout layout;
  auto read = [data, size](uint64_t offset, void* buffer,
                           size_t length) -> int64_t {
    if (offset >= size)
      return 0;
    size_t n = std::min<size_t>(length, size - offset);
    memcpy(buffer, data + offset, n);
    return static_cast<int64_t>(n);
  };
  if (layout.Parse(read, size) != WaveParseResult::kOk)
    return 0;
  const uint64_t end = layout.data_offset() + layout.data_length();
  if (end > size || end < layout.data_offset())
    __builtin_trap();  // the layout promised bytes the file lacks
  auto decoder =
      WaveDecoder::Create(layout.format().data(), layout.format().size());
  if (decoder)
    layout.set_frames_per_block(decoder->samples_per_block());
  const int64_t duration = layout.Duration();
  for (int64_t time : {int64_t{0}, duration / 3, duration, duration + 1}) {
    uint64_t offset = layout.BlockOffsetForTime(time);
    if (offset > layout.data_length())
      __builtin_trap();
    layout.TimeForBlockOffset(offset);
  }
  if (decoder) {
    DecodeLikeAcmWrapper(*decoder, data + layout.data_offset(),
                         static_cast<size_t>(layout.data_length()));
  }
  return 0;
}
