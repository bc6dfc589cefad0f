#include "kestrel/media/wave_container.h"
#include "base/little_endian.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <limits>
#include <new>

namespace {

constexpr int64_t kUnitsPerSecond = 10000000;
constexpr int64_t kUnknownDuration = std::numeric_limits<int64_t>::max();

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatMsAdpcm = 2;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatAlaw = 6;
constexpr uint16_t kFormatMulaw = 7;
constexpr uint16_t kFormatImaAdpcm = 17;
constexpr uint16_t kFormatGsm610 = 49;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// The largest "fmt " content read: the WAVEFORMATEX and the most extra bytes
// its 16-bit cbSize can announce. A larger chunk size is not believed.
constexpr uint32_t kMaxFormatBytes = 18 + 0xFFFF;
// A packet larger than this comes from a header that lies (rates or channel
// counts no file has); refusing it keeps a packet's size sane.
constexpr int64_t kMaxBlockBytes = 16 << 20;

// The PCM sub-format of WAVE_FORMAT_EXTENSIBLE, as its bytes lie in a file.
const uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                                   0x10, 0x00, 0x80, 0x00, 0x00, 0xAA,
                                   0x00, 0x38, 0x9B, 0x71};
// The IEEE float one: the same but for its first byte.
const uint8_t kFloatSubFormat[16] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00,
                                     0x10, 0x00, 0x80, 0x00, 0x00, 0xAA,
                                     0x00, 0x38, 0x9B, 0x71};

// Whether |format| holds IEEE float samples, plainly or extensibly.
bool IsFloatFormat(const uint8_t* format, uint32_t format_size) {
  const uint32_t tag = base::ReadLe16(format);
  return tag == kFormatFloat ||
         (tag == kFormatExtensible && format_size >= 40 &&
          base::ReadLe16(format + 16) >= 22 &&
          memcmp(format + 24, kFloatSubFormat, 16) == 0);
}

// One float sample, rounded to 16 bits and held to their range.
int16_t FloatToPcm16(double value) {
  const double scaled = value * 32768.0;
  if (!(scaled > -32768.0))  // Also NaN.
    return scaled != scaled ? 0 : -32768;
  if (scaled >= 32767.0)
    return 32767;
  return static_cast<int16_t>(lrint(scaled));
}

}  // namespace

WaveContainer::WaveContainer(StartBufferTimeProvider* provider,
                             ISourceStream* source)
    : MediaContainer(provider, source) {}

WaveContainer::~WaveContainer() = default;

std::unique_ptr<WaveContainer> CreateWaveContainer(ISourceStream* source) {
  return std::unique_ptr<WaveContainer>(new (std::nothrow)
                                            WaveContainer(nullptr, source));
}

bool WaveContainer::FindChunk(const char id[4], uint32_t* size) {
  int64_t position = 0;
  if (source()->GetPosition(&position) != S_OK)
    return false;
  for (;;) {
    uint8_t header[8];
    int32_t got = 0;
    if (source()->SetPosition(position) != S_OK ||
        source()->Read(header, 8, &got) != S_OK || got != 8) {
      return false;
    }
    const uint32_t chunk_size = base::ReadLe32(header + 4);
    if (memcmp(header, id, 4) == 0) {
      *size = chunk_size;
      return true;
    }
    int64_t next = position + 8 + chunk_size;
    // Chunks of odd size are followed by a pad byte, written as 0. Some
    // writers leave it out; then the next chunk's identifier, which never
    // starts with 0, begins right there.
    if (chunk_size & 1) {
      uint8_t pad = 0xFF;
      if (source()->SetPosition(next) == S_OK &&
          source()->Read(&pad, 1, &got) == S_OK && got == 1 && pad == 0) {
        ++next;
      }
    }
    position = next;
  }
}

bool WaveContainer::SetBlockGeometry(const uint8_t* format,
                                     uint32_t format_size) {
  const uint32_t tag = base::ReadLe16(format);
  const int64_t channels = track_->channels;
  const int64_t align = track_->block_align;
  const int64_t bits = track_->bits_per_sample;
  int64_t block = 0;
  int64_t samples = 0;
  int64_t frame = 0;
  bool fifty_ms = false;
  switch (tag) {
    case kFormatMsAdpcm:
      // Each block starts with a 7-byte header per channel.
      if (align < 7 * channels)
        return false;
      block = align;
      samples = (align - 7 * channels) * 2 / channels + 2;
      frame = channels * 2;
      break;
    case kFormatImaAdpcm:
      if (align < 4 * channels)
        return false;
      block = align;
      samples = (align - 4 * channels) * 2 / channels + 1;
      frame = channels * 2;
      break;
    case kFormatGsm610:
      if (format_size < 20 || align == 0)
        return false;
      block = align;
      samples = base::ReadLe16(format + 18);
      frame = 1;
      break;
    case kFormatPcm:
    case kFormatFloat:
    case kFormatAlaw:
    case kFormatMulaw:
      fifty_ms = true;
      break;
    case kFormatExtensible:
      // WAVEFORMATEXTENSIBLE: valid bits, channel mask, then the sub-format.
      if (format_size >= 40 && base::ReadLe16(format + 16) >= 22 &&
          (memcmp(format + 24, kPcmSubFormat, 16) == 0 ||
           IsFloatFormat(format, format_size))) {
        fifty_ms = true;
      }
      break;
    default:
      return false;
  }
  if (fifty_ms) {
    samples = std::max<int64_t>(sample_rate_ / 20, 1);
    block = samples * channels * ((bits + 7) / 8);
    if (align > 0 && block % align)
      block += align - block % align;
    frame = channels * (bits / 8);
    unit_bytes_ = static_cast<int32_t>(std::max<int64_t>(align, 1));
  }
  if (block > kMaxBlockBytes || (frame > 0 && samples <= 0))
    return false;
  block_bytes_ = static_cast<int32_t>(block);
  samples_per_block_ = static_cast<int32_t>(samples);
  sample_frame_bytes_ = static_cast<int32_t>(frame);
  return true;
}

bool WaveContainer::Open() {
  uint8_t riff[12];
  int32_t got = 0;
  if (source()->SetPosition(0) != S_OK ||
      source()->Read(riff, 12, &got) != S_OK || got != 12 ||
      memcmp(riff, "RIFF", 4) != 0 || memcmp(riff + 8, "WAVE", 4) != 0) {
    return false;
  }

  uint32_t format_size = 0;
  if (!FindChunk("fmt ", &format_size) || format_size < 16)
    return false;
  int64_t format_start = 0;
  if (source()->GetPosition(&format_start) != S_OK)
    return false;
  const uint32_t to_read = std::min(format_size, kMaxFormatBytes);
  // Two bytes more than read, so that a 16-byte format has a cbSize of 0.
  std::vector<uint8_t> format(to_read + 2, 0);
  if (source()->Read(format.data(), static_cast<int32_t>(to_read), &got) !=
          S_OK ||
      got != static_cast<int32_t>(to_read)) {
    return false;
  }
  int64_t after_format = format_start + format_size;
  if (format_size & 1)
    ++after_format;
  if (source()->SetPosition(after_format) != S_OK)
    return false;

  const uint32_t tag = base::ReadLe16(format.data());
  track_ = std::make_shared<AudioTrack>(1);
  track_->channels = base::ReadLe16(&format[2]);
  track_->sample_rate = base::ReadLe32(&format[4]);
  track_->avg_bytes_per_sec = base::ReadLe32(&format[8]);
  track_->block_align = base::ReadLe16(&format[12]);
  track_->bits_per_sample = base::ReadLe16(&format[14]);
  bitrate_ = static_cast<int32_t>(
      std::min<int64_t>(int64_t{track_->avg_bytes_per_sec} * 8, INT32_MAX));
  // A rate of 0 or more than 31 bits cannot stamp times; no channels, no
  // frames.
  if (track_->channels == 0 || track_->sample_rate == 0 ||
      track_->sample_rate > INT32_MAX) {
    return false;
  }
  sample_rate_ = static_cast<int32_t>(track_->sample_rate);

  const uint32_t extra = tag == kFormatPcm ? 0 : base::ReadLe16(&format[16]);
  if (extra) {
    if (to_read < 18 + extra)
      return false;
    track_->SetCodecPrivate(&format[18], extra);
  }
  if (!SetBlockGeometry(format.data(), to_read))
    return false;
  track_->format_tag = tag;
  // The extensible PCM format is plain PCM to everything downstream.
  if (tag == kFormatExtensible && sample_frame_bytes_ > 0)
    track_->subtype = MEDIASUBTYPE_PCM;
  if (IsFloatFormat(format.data(), to_read)) {
    // The graph takes integer PCM only: float samples leave as 16 bits.
    float_bytes_ = track_->bits_per_sample / 8;
    if ((float_bytes_ != 4 && float_bytes_ != 8) ||
        track_->block_align != track_->channels * float_bytes_) {
      return false;
    }
    track_->format_tag = kFormatPcm;
    track_->subtype = MEDIASUBTYPE_PCM;
    track_->SetCodecPrivate(nullptr, 0);
    track_->bits_per_sample = 16;
    track_->block_align = track_->channels * 2;
    track_->avg_bytes_per_sec = track_->block_align * track_->sample_rate;
  }

  uint32_t data_size = 0;
  if (!FindChunk("data", &data_size))
    return false;
  int64_t size = 0;
  if (source()->GetPosition(&data_start_) != S_OK ||
      source()->GetSize(&size) != S_OK) {
    return false;
  }
  // A size of 0 (written while streaming) or one beyond the end of the
  // source (a cut file) means the data runs to the end.
  data_length_ = data_size;
  if (data_length_ == 0 || data_length_ > size - data_start_)
    data_length_ = std::max<int64_t>(size - data_start_, 0);

  track_->BuildMediaTypes();

  if (block_bytes_ < 1) {
    duration_ = kUnknownDuration;
  } else {
    duration_ = static_cast<int64_t>(
        static_cast<double>(samples_per_block_) * data_length_ *
        kUnitsPerSecond / (static_cast<double>(sample_rate_) * block_bytes_));
  }
  return sample_frame_bytes_ > 0;
}

bool WaveContainer::GetTracks(std::vector<TrackRef>* tracks) {
  if (!track_)
    return false;
  tracks->push_back(track_);
  return true;
}

int64_t WaveContainer::BlockTime(int64_t samples) const {
  // Split so that the product cannot overflow for sources of any size.
  return samples / sample_rate_ * kUnitsPerSecond +
         samples % sample_rate_ * kUnitsPerSecond / sample_rate_;
}

bool WaveContainer::ReadPacket(PacketList* out) {
  if (block_bytes_ < 1)
    return true;
  int64_t position = 0;
  if (source()->GetPosition(&position) != S_OK)
    return false;
  if (position < data_start_)
    return true;
  const int64_t offset = position - data_start_;
  const int64_t remaining = data_length_ - offset;
  // The last block of the data may be short: it is delivered as far as it
  // holds whole units of the format, so no audio is lost at the end.
  int64_t length = std::min<int64_t>(block_bytes_, remaining);
  if (length < block_bytes_)
    length -= length % unit_bytes_;
  if (length <= 0)
    return true;

  const int64_t k = offset / block_bytes_;
  const int64_t first = k * samples_per_block_;
  const int64_t samples = length == block_bytes_
                              ? samples_per_block_
                              : samples_per_block_ * length / block_bytes_;
  PacketRef packet = NewPacket(1, static_cast<size_t>(length), BlockTime(first),
                               BlockTime(first + samples), true, true);
  int32_t got = 0;
  HRESULT hr = S_OK;
  if (float_bytes_) {
    // Read as float, handed on as the 16-bit samples the track announces.
    float_block_.resize(static_cast<size_t>(length));
    hr =
        source()->Read(float_block_.data(), static_cast<int32_t>(length), &got);
    const size_t count = static_cast<size_t>(got) / float_bytes_;
    packet->payload().resize(count * 2);
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* at = &float_block_[i * float_bytes_];
      double value;
      if (float_bytes_ == 4) {
        float f;
        memcpy(&f, at, 4);
        value = f;
      } else {
        memcpy(&value, at, 8);
      }
      const uint16_t sample = static_cast<uint16_t>(FloatToPcm16(value));
      packet->payload()[i * 2] = static_cast<uint8_t>(sample);
      packet->payload()[i * 2 + 1] = static_cast<uint8_t>(sample >> 8);
    }
  } else {
    hr = source()->Read(packet->payload().data(), static_cast<int32_t>(length),
                        &got);
  }
  if (hr != S_OK) {
    // A flush is no error; a short read ends the stream.
    if (hr == S_FALSE)
      return true;
    bool at_end = false;
    return source()->IsEndOfStream(&at_end) == S_OK && at_end;
  }
  out->push_back(std::move(packet));
  return true;
}

bool WaveContainer::Seek(int64_t time) {
  DropPending();
  if (block_bytes_ > 0 && samples_per_block_ > 0) {
    const int64_t seconds = std::max<int64_t>(time, 0) / kUnitsPerSecond;
    const int64_t blocks = seconds * sample_rate_ / samples_per_block_;
    source()->SetPosition(data_start_ + blocks * block_bytes_);
  }
  SkipToTime(time);
  return true;
}
