// The sample layout of a PCM stream as the audio outputs and the converters
// see it, and the reading of a WAVEFORMATEX / WAVEFORMATEXTENSIBLE format
// block into it.

#ifndef PLATFORM_AUDIO_PCM_FORMAT_H_
#define PLATFORM_AUDIO_PCM_FORMAT_H_

#include <stddef.h>
#include <stdint.h>

#include "platform/types.h"

namespace platform {
namespace audio {

enum class SampleType {
  kUnsigned8,  // offset binary, silence at 0x80
  kSigned16,
  kSigned24,  // packed in three little-endian bytes
  kSigned32,
  kFloat32,
};

// Speaker bits of the channel mask, in the order channels are interleaved.
constexpr uint32_t kSpeakerFrontLeft = 0x1;
constexpr uint32_t kSpeakerFrontRight = 0x2;
constexpr uint32_t kSpeakerFrontCenter = 0x4;
constexpr uint32_t kSpeakerLowFrequency = 0x8;
constexpr uint32_t kSpeakerBackLeft = 0x10;
constexpr uint32_t kSpeakerBackRight = 0x20;
constexpr uint32_t kSpeakerFrontLeftOfCenter = 0x40;
constexpr uint32_t kSpeakerFrontRightOfCenter = 0x80;
constexpr uint32_t kSpeakerBackCenter = 0x100;
constexpr uint32_t kSpeakerSideLeft = 0x200;
constexpr uint32_t kSpeakerSideRight = 0x400;

// Format tags of the WAVE format block.
constexpr WORD kWaveFormatPcm = 0x0001;
constexpr WORD kWaveFormatAdpcm = 0x0002;
constexpr WORD kWaveFormatIeeeFloat = 0x0003;
constexpr WORD kWaveFormatAlaw = 0x0006;
constexpr WORD kWaveFormatMulaw = 0x0007;
constexpr WORD kWaveFormatImaAdpcm = 0x0011;
constexpr WORD kWaveFormatExtensible = 0xFFFE;

// Size of WAVEFORMATEX without padding, and of WAVEFORMATEXTENSIBLE.
constexpr size_t kWaveFormatExSize = 18;
constexpr size_t kWaveFormatExtensibleSize = 40;

constexpr int kMaxChannels = 8;
// The highest sample rate any recording uses; a header claiming more is
// damaged.
constexpr int kMaxRate = 768000;

struct PcmFormat {
  SampleType sample_type = SampleType::kSigned16;
  int channels = 2;
  int rate = 44100;
  // Speakers of the channels in interleaving order; 0 = the usual order for
  // the channel count (see DefaultChannelMask).
  uint32_t channel_mask = 0;

  PLATFORM_EXPORT_FOR_TESTING int BytesPerSample() const;
  int BytesPerFrame() const { return BytesPerSample() * channels; }
  int BitsPerSample() const { return BytesPerSample() * 8; }
  uint32_t EffectiveChannelMask() const;
  bool IsValid() const;

  PLATFORM_EXPORT_FOR_TESTING bool operator==(const PcmFormat& other) const;
  bool operator!=(const PcmFormat& other) const { return !(*this == other); }
};

uint32_t DefaultChannelMask(int channels);

// Reads a WAVEFORMATEX or WAVEFORMATEXTENSIBLE block (little-endian bytes as
// they lie in a file or a media type's format block). Returns false for
// anything that is not uncompressed integer or float PCM with a consistent
// block alignment, 1-8 channels and a non-zero rate.
PLATFORM_EXPORT_FOR_TESTING bool PcmFormatFromWaveFormat(const void* block,
                                                         size_t size,
                                                         PcmFormat* out);

// Writes the format block a WAVE file or a media type would carry for
// |format|: plain WAVEFORMATEX (18 bytes, cbSize 0) for mono/stereo 8/16-bit
// integer and 32-bit float, WAVEFORMATEXTENSIBLE (40 bytes) otherwise.
// Returns the number of bytes written to |out| (at least 40 bytes long).
PLATFORM_EXPORT_FOR_TESTING size_t
WaveFormatFromPcmFormat(const PcmFormat& format, uint8_t* out);

}  // namespace audio
}  // namespace platform

#endif  // PLATFORM_AUDIO_PCM_FORMAT_H_
