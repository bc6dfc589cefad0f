/*
 * Translates the stream parameters a container read into DirectShow media types for an audio
 * track. BuildMediaTypes fills one base type and a WAVEFORMATEX from the public fields, then picks
 * a branch by codec_id; each branch copies the base and replaces its format block. For Vorbis the
 * codec private data is split into packets first, and exactly three are needed for the type that
 * carries the headers. The fields and SetCodecPrivate therefore have to be in place before
 * BuildMediaTypes runs.
 */
#include "kestrel/media/audio_track.h"

#include <string.h>

namespace {

// clang-format off
DEFINE_GUID(kVorbisFormat2Subtype, 0x8D2FD10B, 0x5841, 0x4A6B, 0x89, 0x05, 0x58, 0x8F, 0xEC, 0x1A, 0xDE, 0xD9);
DEFINE_GUID(kVorbisFormat2Format, 0xB36E107F, 0xA938, 0x4387, 0x93, 0xC7, 0x55, 0xE9, 0x66, 0x75, 0x74, 0x73);
DEFINE_GUID(kVorbisFormatSubtype, 0xCDDCA2D5, 0x6D75, 0x4F98, 0x84, 0x0E, 0x73, 0x7B, 0xED, 0xD5, 0xC6, 0x3B);
DEFINE_GUID(kVorbisFormatFormat, 0x6BDDFA7E, 0x9F22, 0x46A9, 0xAB, 0x5E, 0x88, 0x4E, 0xFF, 0x29, 0x4D, 0x9F);
DEFINE_GUID(kFlacSubtype, 0x1541C5C0, 0xCDDF, 0x477D, 0xBC, 0x0A, 0x86, 0xF8, 0xAE, 0x7F, 0x83, 0x54);
// clang-format on

constexpr ULONG kAudioSampleSize = 256000;

// MEDIASUBTYPE_PCM belongs to the family of GUIDs whose Data1 is the wave format tag, so replacing
// that field gives the subtype of another tag, such as 0x55.
GUID WaveSubtype(uint32_t tag) {
  GUID guid = MEDIASUBTYPE_PCM;
  guid.Data1 = tag;
  return guid;
}

void PutLe32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out->push_back((v >> (8 * i)) & 0xFF);
}

using Packets = std::vector<std::vector<uint8_t>>;

// Xiph lacing: a count byte, the sizes of all packets but the last as runs
// of bytes summed while they are 255, the last packet takes the rest.
Packets SplitXiphLaced(const std::vector<uint8_t>& data) {
  if (data.size() < 2)
    return {};
  // The byte holds the packet count minus one: 0x02 means three packets, two of them with a stored
  // size.
  const size_t count = size_t{data[0]} + 1;
  size_t at = 1;
  std::vector<size_t> sizes;
  for (size_t i = 0; i + 1 < count; ++i) {
    // A byte of 255 means the size goes on: 255, 10 gives 265, and a size of exactly 255 is
    // written 255, 0.
    size_t size = 0;
    while (at < data.size()) {
      uint8_t lace = data[at++];
      size += lace;
      if (lace != 255)
        break;
    }
    sizes.push_back(size);
  }
  size_t total = 0;
  for (size_t size : sizes)
    total += size;
  // Checked before slicing, since the iterators below would otherwise run past the data. Two sizes
  // of 80 with two bytes left give no packets.
  if (at > data.size() || total > data.size() - at)
    return {};
  Packets packets;
  for (size_t size : sizes) {
    packets.emplace_back(data.begin() + at, data.begin() + at + size);
    at += size;
  }
  packets.emplace_back(data.begin() + at, data.end());
  return packets;
}

// Three packets each preceded by its 16-bit little-endian length; none when
// the data is short or a packet runs past its end.
Packets SplitLengthPrefixed(const std::vector<uint8_t>& data) {
  Packets packets;
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    // The position never passes the end, because each advance is checked first, so this unsigned
    // subtraction cannot wrap.
    if (data.size() - at < 2)
      return {};
    size_t size = data[at] | (data[at + 1] << 8);
    at += 2;
    if (data.size() - at < size)
      return {};
    packets.emplace_back(data.begin() + at, data.begin() + at + size);
    at += size;
  }
  return packets;
}

std::shared_ptr<CMediaType> VorbisFormat2Type(const CMediaType& base,
                                              uint32_t channels,
                                              uint32_t rate,
                                              uint32_t bits,
                                              const Packets& headers) {
  auto type = std::make_shared<CMediaType>(base);
  type->SetSubtype(&kVorbisFormat2Subtype);
  type->SetFormatType(&kVorbisFormat2Format);
  std::vector<uint8_t> block;
  // Six 32-bit values precede the header bytes, 24 bytes in all for three headers; sizes of 30, 51
  // and 7 make a block of 112 bytes.
  PutLe32(&block, channels);
  PutLe32(&block, rate);
  PutLe32(&block, bits);
  for (const auto& header : headers)
    PutLe32(&block, static_cast<uint32_t>(header.size()));
  for (const auto& header : headers)
    block.insert(block.end(), header.begin(), header.end());
  type->SetFormat(block.data(), static_cast<ULONG>(block.size()));
  return type;
}

void MakeVorbisFormat(CMediaType* type,
                      uint32_t channels,
                      uint32_t rate,
                      int32_t min_bits,
                      int32_t avg_bits,
                      int32_t max_bits) {
  type->SetSubtype(&kVorbisFormatSubtype);
  type->SetFormatType(&kVorbisFormatFormat);
  std::vector<uint8_t> block;
  block.push_back(channels & 0xFF);
  block.push_back((channels >> 8) & 0xFF);
  // Two zero bytes fill the gap after the 16-bit channel count so that the rate starts at offset
  // 4; the whole block is 24 bytes.
  block.push_back(0);
  block.push_back(0);
  PutLe32(&block, rate);
  PutLe32(&block, static_cast<uint32_t>(min_bits));
  PutLe32(&block, static_cast<uint32_t>(avg_bits));
  PutLe32(&block, static_cast<uint32_t>(max_bits));
  PutLe32(&block, 0);  // fQuality 0.0f.
  type->SetFormat(block.data(), static_cast<ULONG>(block.size()));
}

}  // namespace

void AudioTrack::SetCodecPrivate(const void* data, size_t length) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  if (bytes && length)
    codec_private_.assign(bytes, bytes + length);
  else
    codec_private_.clear();
}

void AudioTrack::BuildMediaTypes() {
  CMediaType base;
  base.SetType(&MEDIATYPE_Audio);
  base.SetFormatType(&FORMAT_WaveFormatEx);
  GUID sub =
      IsEqualGUID(subtype, GUID_NULL) ? WaveSubtype(format_tag) : subtype;
  base.SetSubtype(&sub);
  base.SetSampleSize(kAudioSampleSize);
  WAVEFORMATEX wfx;
  memset(&wfx, 0, sizeof(wfx));
  wfx.wFormatTag = static_cast<WORD>(format_tag);
  wfx.nChannels = static_cast<WORD>(channels);
  wfx.nSamplesPerSec = sample_rate;
  wfx.nAvgBytesPerSec = avg_bytes_per_sec;
  wfx.nBlockAlign = static_cast<WORD>(block_align);
  wfx.wBitsPerSample = static_cast<WORD>(bits_per_sample);
  wfx.cbSize = 0;

  // The WAVEFORMATEX with `extra` appended; `cb_size` as given.
  auto set_format = [&](CMediaType* type, const std::vector<uint8_t>& extra,
                        bool count_extra) {
    // Three extra bytes after the 18-byte structure give a block of 21 bytes, with cbSize 3 when
    // they are counted and 0 when not.
    std::vector<uint8_t> block(sizeof(wfx));
    WAVEFORMATEX copy = wfx;
    copy.cbSize = count_extra ? static_cast<WORD>(extra.size()) : 0;
    memcpy(block.data(), &copy, sizeof(copy));
    block.insert(block.end(), extra.begin(), extra.end());
    type->SetFormat(block.data(), static_cast<ULONG>(block.size()));
  };
  set_format(&base, {}, false);

  if (codec_id == "A_VORBIS") {
    Packets headers = SplitXiphLaced(codec_private_);
    if (headers.size() == 3) {
      media_types_.push_back(VorbisFormat2Type(base, channels, sample_rate,
                                               bits_per_sample, headers));
    }
    // Added whether or not the headers could be split, so a Vorbis track gets at least this type,
    // which carries no headers.
    auto type = std::make_shared<CMediaType>(base);
    MakeVorbisFormat(type.get(), wfx.nChannels, wfx.nSamplesPerSec, -1, -1, -1);
    media_types_.push_back(type);
  } else if (codec_id == "A_FLAC") {
    auto type = std::make_shared<CMediaType>(base);
    set_format(type.get(), codec_private_, true);
    GUID flac = WaveSubtype(0xF1AC);
    type->SetSubtype(&flac);
    media_types_.push_back(type);
    // Copied after the format was set, so both types hold the same block and differ only in
    // subtype.
    auto alternative = std::make_shared<CMediaType>(*type);
    alternative->SetSubtype(&kFlacSubtype);
    media_types_.push_back(alternative);
  } else if (codec_id == "Real") {
    auto type = std::make_shared<CMediaType>(base);
    // The private bytes follow the structure but cbSize stays 0, so only the length of the format
    // block shows that they are there.
    set_format(type.get(), codec_private_, false);
    type->SetTemporalCompression(TRUE);
    media_types_.push_back(type);
  } else if (codec_id == "A_VORBIS/OGG") {
    // These stay zero in the plain type unless the private data yields three packets; the A_VORBIS
    // branch uses the track's values either way.
    uint32_t vorbis_channels = 0, vorbis_rate = 0, vorbis_bits = 0;
    Packets headers;
    if (codec_private_.size() > 1)
      headers = SplitLengthPrefixed(codec_private_);
    if (headers.size() == 3) {
      media_types_.push_back(VorbisFormat2Type(base, wfx.nChannels,
                                               wfx.nSamplesPerSec,
                                               wfx.wBitsPerSample, headers));
      vorbis_channels = wfx.nChannels;
      vorbis_rate = wfx.nSamplesPerSec;
      // Bytes to bits per second: 16000 becomes 128000.
      vorbis_bits = wfx.nAvgBytesPerSec * 8;
    }
    auto type = std::make_shared<CMediaType>(base);
    MakeVorbisFormat(type.get(), vorbis_channels, vorbis_rate, -1,
                     static_cast<int32_t>(vorbis_bits), -1);
    media_types_.push_back(type);
  } else {
    auto type = std::make_shared<CMediaType>(base);
    set_format(type.get(), codec_private_, true);
    type->SetTemporalCompression(TRUE);
    media_types_.push_back(type);
  }
}
