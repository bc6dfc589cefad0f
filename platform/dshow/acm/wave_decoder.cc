/*
 * Reads the WAVEFORMATEX fields from raw bytes, checks them and picks the decoder class by the
 * format tag. Channel and rate limits are checked here for every format, while the block layout of
 * the two ADPCM formats is left to their own Create functions, which may still return null.
 */
#include "platform/dshow/acm/wave_decoder.h"

#include <algorithm>
#include <vector>

#include "platform/audio/le_bytes.h"
#include "platform/audio/pcm_format.h"
#include "platform/dshow/acm/g711_decoder.h"
#include "platform/dshow/acm/ima_adpcm_decoder.h"
#include "platform/dshow/acm/ms_adpcm_decoder.h"

namespace platform {
namespace audio {

std::unique_ptr<WaveDecoder> WaveDecoder::Create(const void* format,
                                                 size_t size) {
  if (!format || size < 16)
    return nullptr;
  const uint8_t* p = static_cast<const uint8_t*>(format);
  const WORD tag = ReadLe16(p);
  const int channels = ReadLe16(p + 2);
  const uint32_t rate = ReadLe32(p + 4);
  const int block_align = ReadLe16(p + 12);
  const int bits = ReadLe16(p + 14);
  // The decoders keep the rate as an int, so larger values are refused before the cast.
  if (channels < 1 || channels > kMaxChannels || rate == 0 ||
      rate > 0x7FFFFFFF) {
    return nullptr;
  }
  const int rate_int = static_cast<int>(rate);
  // The tail counts as the smaller of the length declared and the bytes really there, which keeps
  // the reads below inside |format|.
  const size_t extra = size >= kWaveFormatExSize ? ReadLe16(p + 16) : 0;
  const uint8_t* tail = p + kWaveFormatExSize;
  const size_t tail_size =
      size >= kWaveFormatExSize ? std::min(extra, size - kWaveFormatExSize) : 0;

  switch (tag) {
    case kWaveFormatAlaw:
    case kWaveFormatMulaw:
      if (bits != 8 || block_align < channels || block_align % channels)
        return nullptr;
      return std::make_unique<G711Decoder>(tag, channels, rate_int,
                                           block_align);
    case kWaveFormatImaAdpcm:
      if (bits != 4)
        return nullptr;
      return ImaAdpcmDecoder::Create(channels, rate_int, block_align);
    case kWaveFormatAdpcm: {
      if (bits != 4 || tail_size < 4)
        return nullptr;
      int spb = ReadLe16(tail);
      size_t count = ReadLe16(tail + 2);
      // Each coefficient pair takes four bytes after the two leading fields: 7 pairs need 4 + 28 =
      // 32 bytes. A count of 0 passes here and is refused by MsAdpcmDecoder::Create.
      if (tail_size < 4 + 4 * count)
        return nullptr;
      std::vector<MsAdpcmDecoder::Coefficients> coefficients(count);
      for (size_t i = 0; i < count; ++i) {
        coefficients[i].first =
            static_cast<int16_t>(ReadLe16(tail + 4 + 4 * i));
        coefficients[i].second =
            static_cast<int16_t>(ReadLe16(tail + 6 + 4 * i));
      }
      return MsAdpcmDecoder::Create(channels, rate_int, block_align, spb,
                                    std::move(coefficients));
    }
    default:
      return nullptr;
  }
}

}  // namespace audio
}  // namespace platform
