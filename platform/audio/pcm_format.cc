/*
 * Translates between PcmFormat and the byte layout of WAVEFORMATEX and its extensible form, and
 * supplies values derived from a format. Reading checks the block step by step and fills the
 * result only when all checks hold; writing picks the shorter form where that says enough. A
 * channel mask of 0 stands for the usual layout of the channel count, so comparisons and the
 * written mask go through EffectiveChannelMask.
 */
#include "platform/audio/pcm_format.h"

#include <string.h>

#include "platform/audio/le_bytes.h"

namespace platform {
namespace audio {

namespace {

// The common tail of the PCM and IEEE float sub-format GUIDs; the first
// two bytes carry the format tag.
constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10,
                                        0x00, 0x80, 0x00, 0x00, 0xAA,
                                        0x00, 0x38, 0x9B, 0x71};

// The container size picks the type. Float is taken at 32 bits only, and |out| is left alone on
// failure.
bool SampleTypeFor(WORD tag, int container_bits, SampleType* out) {
  if (tag == kWaveFormatIeeeFloat) {
    if (container_bits != 32)
      return false;
    *out = SampleType::kFloat32;
    return true;
  }
  if (tag != kWaveFormatPcm)
    return false;
  switch (container_bits) {
    case 8:
      *out = SampleType::kUnsigned8;
      return true;
    case 16:
      *out = SampleType::kSigned16;
      return true;
    case 24:
      *out = SampleType::kSigned24;
      return true;
    case 32:
      *out = SampleType::kSigned32;
      return true;
    default:
      return false;
  }
}

}  // namespace

int PcmFormat::BytesPerSample() const {
  switch (sample_type) {
    case SampleType::kUnsigned8:
      return 1;
    case SampleType::kSigned16:
      return 2;
    case SampleType::kSigned24:
      return 3;
    case SampleType::kSigned32:
    case SampleType::kFloat32:
      return 4;
  }
  // Reached only by a value outside the enumeration; the 0 makes IsValid refuse it.
  return 0;
}

uint32_t PcmFormat::EffectiveChannelMask() const {
  return channel_mask ? channel_mask : DefaultChannelMask(channels);
}

bool PcmFormat::IsValid() const {
  return channels >= 1 && channels <= kMaxChannels && rate > 0 &&
         BytesPerSample() > 0;
}

// Masks are compared in their effective form, so stereo with mask 0 equals stereo with front left
// and right named. PcmConverter relies on this to tell whether it has anything to do.
bool PcmFormat::operator==(const PcmFormat& other) const {
  return sample_type == other.sample_type && channels == other.channels &&
         rate == other.rate &&
         EffectiveChannelMask() == other.EffectiveChannelMask();
}

uint32_t DefaultChannelMask(int channels) {
  switch (channels) {
    case 1:
      return kSpeakerFrontCenter;
    case 2:
      return kSpeakerFrontLeft | kSpeakerFrontRight;
    case 3:
      return kSpeakerFrontLeft | kSpeakerFrontRight | kSpeakerFrontCenter;
    case 4:
      return kSpeakerFrontLeft | kSpeakerFrontRight | kSpeakerBackLeft |
             kSpeakerBackRight;
    case 5:
      return kSpeakerFrontLeft | kSpeakerFrontRight | kSpeakerFrontCenter |
             kSpeakerBackLeft | kSpeakerBackRight;
    case 6:
      return kSpeakerFrontLeft | kSpeakerFrontRight | kSpeakerFrontCenter |
             kSpeakerLowFrequency | kSpeakerBackLeft | kSpeakerBackRight;
    case 7:
      return kSpeakerFrontLeft | kSpeakerFrontRight | kSpeakerFrontCenter |
             kSpeakerLowFrequency | kSpeakerBackCenter | kSpeakerSideLeft |
             kSpeakerSideRight;
    case 8:
      return kSpeakerFrontLeft | kSpeakerFrontRight | kSpeakerFrontCenter |
             kSpeakerLowFrequency | kSpeakerBackLeft | kSpeakerBackRight |
             kSpeakerSideLeft | kSpeakerSideRight;
    default:
      return 0;
  }
}

bool PcmFormatFromWaveFormat(const void* block, size_t size, PcmFormat* out) {
  // A 16-byte block (no cbSize) is what many WAVE files carry for PCM.
  if (!block || size < 16)
    return false;
  const uint8_t* p = static_cast<const uint8_t*>(block);
  WORD tag = ReadLe16(p);
  int channels = ReadLe16(p + 2);
  uint32_t rate = ReadLe32(p + 4);
  int block_align = ReadLe16(p + 12);
  int bits = ReadLe16(p + 14);
  uint32_t mask = 0;
  if (tag == kWaveFormatExtensible) {
    // The 22 bytes after cbSize are two for the valid bits, four for the mask and sixteen for the
    // sub-format GUID.
    if (size < kWaveFormatExtensibleSize || ReadLe16(p + 16) < 22)
      return false;
    // Fewer valid bits than the container holds are accepted and not used further: 20 bits in a
    // 24-bit container read as kSigned24.
    int valid_bits = ReadLe16(p + 18);
    if (valid_bits > bits)
      return false;
    mask = ReadLe32(p + 20);
    if (memcmp(p + 26, kSubFormatTail, sizeof(kSubFormatTail)) != 0)
      return false;
    // Replaces the outer tag, so an extensible block goes through the same type check as a plain
    // one.
    tag = ReadLe16(p + 24);
  }
  PcmFormat format;
  if (!SampleTypeFor(tag, bits, &format.sample_type))
    return false;
  // The type check has left only whole-byte sizes, so the division is exact: 2 channels of 16 bits
  // need a block align of 4. The rate must also fit the int it is stored in.
  if (channels < 1 || channels > kMaxChannels || rate == 0 ||
      rate > 0x7FFFFFFF || block_align != channels * bits / 8) {
    return false;
  }
  format.channels = channels;
  format.rate = static_cast<int>(rate);
  // A mask naming fewer speakers than there are channels is of no use for
  // placing them; fall back to the usual order.
  format.channel_mask = __builtin_popcount(mask) == channels ? mask : 0;
  *out = format;
  return true;
}

size_t WaveFormatFromPcmFormat(const PcmFormat& format, uint8_t* out) {
  bool is_float = format.sample_type == SampleType::kFloat32;
  // The longer form serves more than two channels, integer samples above 16 bits and a mask that
  // differs from the usual one. |out| must have room for it in those cases.
  bool extensible =
      format.channels > 2 || (format.BytesPerSample() > 2 && !is_float) ||
      (format.channel_mask &&
       format.channel_mask != DefaultChannelMask(format.channels));
  size_t size = extensible ? kWaveFormatExtensibleSize : kWaveFormatExSize;
  // Also sets cbSize to 0 in the shorter form, where nothing below writes it.
  memset(out, 0, size);
  WORD tag = is_float ? kWaveFormatIeeeFloat : kWaveFormatPcm;
  WriteLe16(out, extensible ? kWaveFormatExtensible : tag);
  WriteLe16(out + 2, static_cast<uint16_t>(format.channels));
  WriteLe32(out + 4, static_cast<uint32_t>(format.rate));
  WriteLe32(out + 8, static_cast<uint32_t>(format.rate) *
                         static_cast<uint32_t>(format.BytesPerFrame()));
  WriteLe16(out + 12, static_cast<uint16_t>(format.BytesPerFrame()));
  WriteLe16(out + 14, static_cast<uint16_t>(format.BitsPerSample()));
  if (extensible) {
    WriteLe16(out + 16, 22);
    WriteLe16(out + 18, static_cast<uint16_t>(format.BitsPerSample()));
    WriteLe32(out + 20, format.EffectiveChannelMask());
    WriteLe16(out + 24, tag);
    memcpy(out + 26, kSubFormatTail, sizeof(kSubFormatTail));
  }
  return size;
}

}  // namespace audio
}  // namespace platform
