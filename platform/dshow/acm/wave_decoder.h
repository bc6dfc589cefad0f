// Decoders for the compressed sample formats WAVE files carry: A-law,
// µ-law, IMA ADPCM and Microsoft ADPCM, to interleaved 16-bit PCM. Each
// works on whole blocks of the format's block alignment; a shorter last
// block (a truncated file) decodes as far as its bytes go.

#ifndef PLATFORM_DSHOW_ACM_WAVE_DECODER_H_
#define PLATFORM_DSHOW_ACM_WAVE_DECODER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "platform/types.h"

namespace platform {
namespace audio {

class PLATFORM_EXPORT_FOR_TESTING WaveDecoder {
 public:
  virtual ~WaveDecoder() = default;

  // A decoder for the WAVEFORMATEX block |format| (with its format-specific
  // tail), or null for a tag it does not know or fields that do not add up.
  static std::unique_ptr<WaveDecoder> Create(const void* format, size_t size);

  WORD format_tag() const { return format_tag_; }
  int channels() const { return channels_; }
  int rate() const { return rate_; }
  int block_align() const { return block_align_; }
  // Frames a whole block decodes to.
  int samples_per_block() const { return samples_per_block_; }

  // Frames that |bytes| bytes of a block decode to (|bytes| up to
  // block_align; fewer for the end of a truncated file).
  virtual size_t FramesInBlock(size_t bytes) const = 0;

  // Decodes one block of |size| bytes to FramesInBlock(size) interleaved
  // frames at |out|. Returns false for a block whose header is corrupt; |out|
  // then holds silence.
  virtual bool DecodeBlock(const uint8_t* block,
                           size_t size,
                           int16_t* out) const = 0;

 protected:
  WaveDecoder(WORD tag, int channels, int rate, int block_align, int spb)
      : format_tag_(tag),
        channels_(channels),
        rate_(rate),
        block_align_(block_align),
        samples_per_block_(spb) {}

 private:
  const WORD format_tag_;
  const int channels_;
  const int rate_;
  const int block_align_;
  const int samples_per_block_;
};

// The sample value of one 8-bit G.711 code.
PLATFORM_EXPORT_FOR_TESTING int16_t ALawToLinear(uint8_t code);
PLATFORM_EXPORT_FOR_TESTING int16_t MuLawToLinear(uint8_t code);

}  // namespace audio
}  // namespace platform

#endif  // PLATFORM_DSHOW_ACM_WAVE_DECODER_H_
