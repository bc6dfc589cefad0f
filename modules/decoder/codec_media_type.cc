/*
 * Carries libavcodec's stream parameters through DirectShow media types, and trim counts through
 * packet headers. MakeStreamMediaType writes a format block of a WAVE header, a StreamBlock and
 * the codec data, and ReadStreamMediaType checks such a block and turns it back into parameters.
 * ReadWaveMediaType does the same for plain WAVE types of a few codecs, which carry less. The
 * packet functions take sample counts from libavcodec's side data and store them as eight
 * little-endian bytes.
 */
#include "modules/decoder/codec_media_type.h"

#include <string.h>

#include <algorithm>
#include <limits>

namespace codec_module {

namespace {

// clang-format off
constexpr GUID kSubtypeBase = {0x00000000, 0x5176, 0x4D4D, {0x8F, 0x2A, 0x6B, 0x1E, 0x44, 0x0C, 0x9D, 0x3F}};
// The usual base of WAVE subtypes: Data1 holds the format tag.
constexpr GUID kWaveSubtypeBase = {0x00000000, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
// The second subtype a Matroska FLAC track is offered with.
constexpr GUID kFlacSubtype = {0x1541C5C0, 0xCDDF, 0x477D, {0xBC, 0x0A, 0x86, 0xF8, 0xAE, 0x7F, 0x83, 0x54}};
// clang-format on
constexpr uint32_t kFlacTag = 0xF1AC;
// The compressed codecs the core's splitters offer under a WAVE format tag
// and the core has no decoder of its own for (its ACM wrapper takes ADPCM
// and the other WAVE codecs, its own filters MP3 and Vorbis).
struct WaveCodec {
  uint32_t tag;
  AVCodecID codec;
};
constexpr WaveCodec kWaveCodecs[] = {
    {0x00FF, AV_CODEC_ID_AAC},    {0x704F, AV_CODEC_ID_OPUS},
    {kFlacTag, AV_CODEC_ID_FLAC}, {0x2000, AV_CODEC_ID_AC3},
    {0x2001, AV_CODEC_ID_DTS},
};
// Opus decodes at this rate whatever rate the container names (the
// source's, before encoding).
constexpr int kOpusRate = 48000;
constexpr uint32_t kBlockMagic = 0x51434443;  // "CDCQ"
// Codec data beyond this is refused rather than copied into every type.
constexpr uint32_t kMaxExtradata = 16 * 1024 * 1024;
// Both readers refuse types beyond these two limits before they write to |out|.
constexpr int kMaxChannels = 32;
constexpr int kMaxSampleRate = 768000;

// What follows the WAVE header in the format block (within the process
// only, so the structure is copied as it is).
struct StreamBlock {
  // The magic and the codec are compared on reading, so a block that was not written here, or does
  // not match its subtype, is refused.
  uint32_t magic;
  int32_t codec_id;
  int32_t profile;
  int32_t bits_per_coded_sample;
  int32_t bits_per_raw_sample;
  int32_t block_align;
  int32_t frame_size;
  int32_t sample_rate;
  int32_t channels;
  int32_t initial_padding;
  int32_t trailing_padding;
  int32_t seek_preroll;
  uint64_t channel_mask;
  int64_t bit_rate;
  // The true size of the codec data; the WAVE header's cbSize has only 16 bits and may be capped.
  uint32_t extradata_size;
};

// Also the offset at which the codec data starts.
constexpr size_t kFixedSize = sizeof(WAVEFORMATEX) + sizeof(StreamBlock);

// The WAVE format tag a subtype stands for; 0 for none.
uint32_t WaveTagOfSubtype(const GUID& subtype) {
  if (IsEqualGUID(subtype, kFlacSubtype))
    return kFlacTag;
  // With Data1 cleared, only the base is left to compare. Data1 0x00FF on the WAVE base gives tag
  // 0x00FF; 0x10000 gives 0, as tags have 16 bits. No entry of kWaveCodecs has tag 0.
  GUID base = subtype;
  base.Data1 = 0;
  return IsEqualGUID(base, kWaveSubtypeBase) && subtype.Data1 <= 0xFFFF
             ? subtype.Data1
             : 0;
}

bool CopyExtradata(const uint8_t* data, uint32_t size, AVCodecParameters* out) {
  // Whatever |out| held is freed first. A size of 0 then leaves it without codec data and is a
  // success.
  av_freep(&out->extradata);
  out->extradata_size = 0;
  if (!size)
    return true;
  // libavcodec needs zeroed padding after the codec data, as its readers may run past the end;
  // av_mallocz clears it.
  out->extradata =
      static_cast<uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!out->extradata)
    return false;
  memcpy(out->extradata, data, size);
  out->extradata_size = static_cast<int>(size);
  return true;
}

uint32_t Le32(const uint8_t* p) {
  // The top byte is widened to unsigned first: 0x80 shifted by 24 would not fit an int.
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void PutLe32(uint32_t value, uint8_t* p) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

int SourceBitsPerSample(const AVCodecParameters* codec) {
  // The raw depth wins when known. The coded depth is taken for lossless codecs only, where it
  // tells the samples' depth; a lossy codec without a raw depth gives 16.
  if (codec->bits_per_raw_sample > 0)
    return codec->bits_per_raw_sample;
  const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec->codec_id);
  if (descriptor && (descriptor->props & AV_CODEC_PROP_LOSSLESS) &&
      codec->bits_per_coded_sample > 0) {
    return codec->bits_per_coded_sample;
  }
  return 16;
}

GUID CodecSubtype(AVCodecID codec) {
  GUID subtype = kSubtypeBase;
  subtype.Data1 = static_cast<uint32_t>(codec);
  return subtype;
}

AVCodecID CodecOfSubtype(const GUID& subtype) {
  // The reverse of CodecSubtype. An id of 0, or one the linked libavcodec has no descriptor for,
  // gives AV_CODEC_ID_NONE.
  GUID base = subtype;
  base.Data1 = 0;
  if (!IsEqualGUID(base, kSubtypeBase) || subtype.Data1 == 0 ||
      !avcodec_descriptor_get(static_cast<AVCodecID>(subtype.Data1))) {
    return AV_CODEC_ID_NONE;
  }
  return static_cast<AVCodecID>(subtype.Data1);
}

bool MakeStreamMediaType(const AVStream* stream,
                         int64_t file_bit_rate,
                         CMediaType* out) {
  const AVCodecParameters* codec = stream->codecpar;
  // The reader applies the same limit, so no type is made here that it would refuse for its codec
  // data.
  if (codec->extradata_size < 0 ||
      static_cast<uint32_t>(codec->extradata_size) > kMaxExtradata) {
    return false;
  }
  const uint32_t extradata_size = static_cast<uint32_t>(codec->extradata_size);
  BYTE* block =
      out->AllocFormatBuffer(static_cast<ULONG>(kFixedSize + extradata_size));
  if (!block)
    return false;
  // A stream that does not tell its own bit rate gets the file's.
  const int64_t bit_rate =
      codec->bit_rate > 0 ? codec->bit_rate : file_bit_rate;
  // ReadStreamMediaType skips this header, so values narrowed or capped here are not lost to it:
  // the StreamBlock repeats them in full width.
  WAVEFORMATEX wave = {};
  const AVCodecTag* const wave_tags[] = {avformat_get_riff_audio_tags(),
                                         nullptr};
  wave.wFormatTag =
      static_cast<WORD>(av_codec_get_tag(wave_tags, codec->codec_id));
  wave.nChannels = static_cast<WORD>(codec->ch_layout.nb_channels);
  wave.nSamplesPerSec = static_cast<DWORD>(codec->sample_rate);
  wave.nAvgBytesPerSec = static_cast<DWORD>(
      std::min<int64_t>(bit_rate / 8, std::numeric_limits<DWORD>::max()));
  wave.nBlockAlign = static_cast<WORD>(
      std::min<int>(codec->block_align, std::numeric_limits<WORD>::max()));
  wave.wBitsPerSample = static_cast<WORD>(SourceBitsPerSample(codec));
  // Capped at 65535: with 70000 bytes of codec data it no longer tells the length, and
  // extradata_size does.
  wave.cbSize = static_cast<WORD>(std::min<size_t>(
      sizeof(StreamBlock) + extradata_size, std::numeric_limits<WORD>::max()));

  StreamBlock extra = {};
  extra.magic = kBlockMagic;
  extra.codec_id = codec->codec_id;
  extra.profile = codec->profile;
  extra.bits_per_coded_sample = codec->bits_per_coded_sample;
  extra.bits_per_raw_sample = codec->bits_per_raw_sample;
  extra.block_align = codec->block_align;
  extra.frame_size = codec->frame_size;
  extra.sample_rate = codec->sample_rate;
  extra.channels = codec->ch_layout.nb_channels;
  extra.initial_padding = codec->initial_padding;
  extra.trailing_padding = codec->trailing_padding;
  extra.seek_preroll = codec->seek_preroll;
  // Only a native layout has a mask. With 0 the reader falls back to the default layout for the
  // channel count.
  extra.channel_mask = codec->ch_layout.order == AV_CHANNEL_ORDER_NATIVE
                           ? codec->ch_layout.u.mask
                           : 0;
  extra.bit_rate = bit_rate;
  extra.extradata_size = extradata_size;
  memcpy(block, &wave, sizeof(wave));
  memcpy(block + sizeof(wave), &extra, sizeof(extra));
  if (extradata_size)
    memcpy(block + kFixedSize, codec->extradata, extradata_size);

  out->SetType(&MEDIATYPE_Audio);
  const GUID subtype = CodecSubtype(codec->codec_id);
  out->SetSubtype(&subtype);
  out->SetFormatType(&FORMAT_WaveFormatEx);
  // Packets differ in length, and no packet is marked as depending on an earlier one.
  out->SetVariableSize();
  out->SetTemporalCompression(FALSE);
  return true;
}

bool ReadStreamMediaType(const AM_MEDIA_TYPE& type, AVCodecParameters* out) {
  if (!IsEqualGUID(type.majortype, MEDIATYPE_Audio) ||
      !IsEqualGUID(type.formattype, FORMAT_WaveFormatEx) || !type.pbFormat ||
      type.cbFormat < kFixedSize) {
    return false;
  }
  const AVCodecID codec_id = CodecOfSubtype(type.subtype);
  StreamBlock extra;
  // Copied out rather than read in place, since the block after the WAVE header may not be aligned
  // for its 64-bit fields.
  memcpy(&extra, type.pbFormat + sizeof(WAVEFORMATEX), sizeof(extra));
  // |out| is untouched until all of this holds. The length must match exactly, so the codec data
  // copied at the end lies within the block.
  if (codec_id == AV_CODEC_ID_NONE || extra.magic != kBlockMagic ||
      extra.codec_id != codec_id || extra.extradata_size > kMaxExtradata ||
      type.cbFormat != kFixedSize + extra.extradata_size ||
      extra.channels <= 0 || extra.channels > kMaxChannels ||
      extra.sample_rate <= 0 || extra.sample_rate > kMaxSampleRate) {
    return false;
  }
  out->codec_type = AVMEDIA_TYPE_AUDIO;
  out->codec_id = codec_id;
  out->profile = extra.profile;
  out->bits_per_coded_sample = extra.bits_per_coded_sample;
  out->bits_per_raw_sample = extra.bits_per_raw_sample;
  out->block_align = extra.block_align;
  out->frame_size = extra.frame_size;
  out->sample_rate = extra.sample_rate;
  out->initial_padding = extra.initial_padding;
  out->trailing_padding = extra.trailing_padding;
  out->seek_preroll = extra.seek_preroll;
  out->bit_rate = extra.bit_rate;
  // Frees what an earlier layout may hold before it is replaced.
  av_channel_layout_uninit(&out->ch_layout);
  // A mask counts only if it has one bit per channel: 0x3F with 6 channels is used, 0x3 with 6
  // gives way to the default layout.
  if (extra.channel_mask &&
      av_popcount64(extra.channel_mask) == extra.channels) {
    av_channel_layout_from_mask(&out->ch_layout, extra.channel_mask);
  } else {
    av_channel_layout_default(&out->ch_layout, extra.channels);
  }
  return CopyExtradata(type.pbFormat + kFixedSize, extra.extradata_size, out);
}

bool ReadWaveMediaType(const AM_MEDIA_TYPE& type, AVCodecParameters* out) {
  if (!IsEqualGUID(type.majortype, MEDIATYPE_Audio) ||
      !IsEqualGUID(type.formattype, FORMAT_WaveFormatEx) || !type.pbFormat ||
      type.cbFormat < sizeof(WAVEFORMATEX)) {
    return false;
  }
  const uint32_t tag = WaveTagOfSubtype(type.subtype);
  AVCodecID codec_id = AV_CODEC_ID_NONE;
  for (const WaveCodec& codec : kWaveCodecs) {
    if (codec.tag == tag)
      codec_id = codec.codec;
  }
  WAVEFORMATEX wave;
  memcpy(&wave, type.pbFormat, sizeof(wave));
  // The subtype decides the codec, not the header's own tag. cbSize is held against the real
  // block, since that many bytes are copied from it; the length check above keeps the subtraction
  // from wrapping.
  if (codec_id == AV_CODEC_ID_NONE || wave.nChannels == 0 ||
      wave.nChannels > kMaxChannels || wave.nSamplesPerSec == 0 ||
      wave.nSamplesPerSec > kMaxSampleRate ||
      wave.cbSize > type.cbFormat - sizeof(WAVEFORMATEX)) {
    return false;
  }
  out->codec_type = AVMEDIA_TYPE_AUDIO;
  out->codec_id = codec_id;
  out->codec_tag = tag;
  out->sample_rate = codec_id == AV_CODEC_ID_OPUS
                         ? kOpusRate
                         : static_cast<int>(wave.nSamplesPerSec);
  out->block_align = wave.nBlockAlign;
  out->bits_per_coded_sample = wave.wBitsPerSample;
  // Widened before the multiplication, which could overflow 32 bits.
  out->bit_rate = int64_t{wave.nAvgBytesPerSec} * 8;
  av_channel_layout_uninit(&out->ch_layout);
  // A plain WAVE header has no channel mask, so the default layout for the count is used.
  av_channel_layout_default(&out->ch_layout, wave.nChannels);
  return CopyExtradata(type.pbFormat + sizeof(WAVEFORMATEX), wave.cbSize, out);
}

// Writes eight bytes, which |out| must have room for: a skip_start of 1024 is stored as 00 04 00
// 00.
void WritePacketHeader(const PacketTrim& trim, uint8_t* out) {
  PutLe32(trim.skip_start, out);
  PutLe32(trim.discard_end, out + 4);
}

PacketTrim ReadPacketHeader(const uint8_t* in) {
  PacketTrim trim;
  trim.skip_start = Le32(in);
  trim.discard_end = Le32(in + 4);
  return trim;
}

PacketTrim TrimOfPacket(const AVPacket* packet) {
  PacketTrim trim;
  size_t size = 0;
  const uint8_t* data =
      av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
  // Missing or short side data leaves the trim at its defaults. The two counts come first in it;
  // what follows them is ignored.
  if (data && size >= 8) {
    trim.skip_start = Le32(data);
    trim.discard_end = Le32(data + 4);
  }
  return trim;
}

}  // namespace codec_module
