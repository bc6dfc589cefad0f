#include "core/songcenter/header_tags/mp3_format.h"

#include <string.h>

#include <string>
#include <vector>

#include "core/songcenter/header_tags/header_bytes.h"
#include "core/songcenter/header_tags/id3_tags.h"
#include "core/songcenter/header_tags/tag_source.h"
#include "core/songcenter/tag_reader.h"

namespace {

// Frames checked after the first: a stream whose first frames do not
// follow each other is no stream the quick reading is sure of.
constexpr int kFramesChecked = 4;
// Enough for the first frame and those checked after it.
constexpr size_t kFramesBytes = 1441 * (kFramesChecked + 1) + 4;

struct FrameHeader {
  int version;  // 1, 2, or 25 for 2.5.
  int bit_rate;
  int sampling_rate;
  int channels;
  int samples;
  size_t size;
  size_t side_info;  // Bytes between the header and a Xing frame's mark.
};

// Layer III alone: other layers, free-format and reserved values are left
// to the tag library.
bool ParseFrameHeader(const uint8_t* b, FrameHeader* frame) {
  static const int kBitRates[2][15] = {
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};
  static const int kRates[3] = {44100, 48000, 32000};
  if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0)
    return false;
  const int version_bits = (b[1] >> 3) & 3;
  const int layer_bits = (b[1] >> 1) & 3;
  const int bit_rate_index = b[2] >> 4;
  const int rate_index = (b[2] >> 2) & 3;
  if (version_bits == 1 || layer_bits != 1 || bit_rate_index == 0 ||
      bit_rate_index == 15 || rate_index == 3) {
    return false;
  }
  const bool mpeg1 = version_bits == 3;
  frame->version = mpeg1 ? 1 : version_bits == 2 ? 2 : 25;
  frame->bit_rate = kBitRates[mpeg1 ? 0 : 1][bit_rate_index] * 1000;
  frame->sampling_rate = kRates[rate_index] / (mpeg1               ? 1
                                               : version_bits == 2 ? 2
                                                                   : 4);
  frame->channels = (b[3] >> 6) == 3 ? 1 : 2;
  frame->samples = mpeg1 ? 1152 : 576;
  const int padding = (b[2] >> 1) & 1;
  frame->size = static_cast<size_t>((mpeg1 ? 144 : 72) * frame->bit_rate /
                                    frame->sampling_rate) +
                static_cast<size_t>(padding);
  frame->side_info = mpeg1 ? (frame->channels == 1 ? 17 : 32)
                           : (frame->channels == 1 ? 9 : 17);
  return true;
}

bool SameStream(const FrameHeader& a, const FrameHeader& b) {
  return a.version == b.version && a.sampling_rate == b.sampling_rate &&
         a.channels == b.channels;
}

// Tags at the end the library reads and this does not.
bool HasTrailingTags(TagSource* source, uint64_t audio_end) {
  std::vector<uint8_t> tail;
  if (audio_end < 32 || !source->ReadAt(audio_end - 32, 32, &tail) ||
      tail.size() != 32) {
    return audio_end >= 32;
  }
  return memcmp(tail.data(), "APETAGEX", 8) == 0 ||
         memcmp(tail.data() + 23, "LYRICS200", 9) == 0 ||
         memcmp(tail.data() + 22, "3DI", 3) == 0;
}

uint64_t RoundedQuotient(uint64_t num, uint64_t den) {
  return (num + den / 2) / den;
}

struct Stream {
  uint64_t bytes = 0;  // Audio bytes, a Xing frame left out.
  int bit_rate = 0;
};

// The bit rate the library gives a counted stream: its bytes over the
// length its frames take.
int CountedBitRate(uint64_t bytes, uint64_t count, const FrameHeader& first) {
  const uint64_t samples = count * static_cast<uint64_t>(first.samples);
  const uint64_t bit_rate = RoundedQuotient(
      bytes * 8 * static_cast<uint64_t>(first.sampling_rate), samples);
  return bit_rate < (1u << 30) ? static_cast<int>(bit_rate) : 0;
}

// The same from the other encoders' VBRI frame, always 32 bytes past the
// header; the library counts that frame among the audio's bytes.
bool ReadVbriFrame(const std::vector<uint8_t>& frames,
                   const FrameHeader& first,
                   uint64_t audio_bytes,
                   bool* found,
                   Stream* stream) {
  constexpr size_t kMark = 36;
  if (frames.size() < kMark + 18 || memcmp(frames.data() + kMark, "VBRI", 4))
    return true;
  *found = true;
  const uint64_t count = header_bytes::Be32(frames.data() + kMark + 14);
  if (count == 0 ||
      header_bytes::Be32(frames.data() + kMark + 10) != audio_bytes)
    return false;
  stream->bytes = audio_bytes;
  stream->bit_rate = CountedBitRate(audio_bytes, count, first);
  return stream->bit_rate > 0;
}

// The length and bit rate from a Xing or Info frame's count, when the
// first frame is one: |*found| false when it is not.
bool ReadXingFrame(const std::vector<uint8_t>& frames,
                   const FrameHeader& first,
                   uint64_t audio_bytes,
                   bool* found,
                   Stream* stream) {
  *found = false;
  const size_t mark = 4 + first.side_info;
  if (frames.size() < mark + 16)
    return true;
  const uint8_t* xing = frames.data() + mark;
  const bool cbr = memcmp(xing, "Info", 4) == 0;
  if (!cbr && memcmp(xing, "Xing", 4) != 0)
    return ReadVbriFrame(frames, first, audio_bytes, found, stream);
  *found = true;
  const uint32_t flags = header_bytes::Be32(xing + 4);
  if (!(flags & 1) || first.size > audio_bytes)
    return false;
  const uint64_t count = header_bytes::Be32(xing + 8);
  if (count == 0)
    return false;
  if ((flags & 2) && header_bytes::Be32(xing + 12) != audio_bytes)
    return false;
  stream->bytes = audio_bytes - first.size;
  if (cbr) {
    // The library gives an Info stream its frames' own rate.
    FrameHeader next;
    if (frames.size() < first.size + 4 ||
        !ParseFrameHeader(frames.data() + first.size, &next)) {
      return false;
    }
    stream->bit_rate = next.bit_rate;
    return true;
  }
  stream->bit_rate = CountedBitRate(stream->bytes, count, first);
  return stream->bit_rate > 0;
}

bool ReadMp3(TagSource* source, FileTags* tags) {
  uint64_t tag_size = 0;
  if (!Id3v2TagSize(source, 0, &tag_size))
    return false;
  if (tag_size && !ReadId3v2(source, 0, tags))
    return false;
  bool v1 = false;
  if (!ReadId3v1(source, &v1, tags))
    return false;
  const uint64_t audio_start = tag_size;
  const uint64_t audio_end = source->size() - (v1 ? 128 : 0);
  if (audio_end <= audio_start + 4 || HasTrailingTags(source, audio_end))
    return false;
  std::vector<uint8_t> frames;
  if (!source->ReadAt(audio_start, kFramesBytes, &frames) || frames.size() < 4)
    return false;
  if (frames.size() > audio_end - audio_start)
    frames.resize(static_cast<size_t>(audio_end - audio_start));
  FrameHeader first;
  if (!ParseFrameHeader(frames.data(), &first))
    return false;
  // The frames that follow must be frames of the same stream, at one
  // rate when no Xing frame counts them.
  bool constant = true;
  size_t at = first.size;
  for (int i = 0; i < kFramesChecked && at + 4 <= frames.size(); ++i) {
    FrameHeader next;
    if (!ParseFrameHeader(frames.data() + at, &next) ||
        !SameStream(first, next)) {
      return false;
    }
    constant = constant && (i == 0 || next.bit_rate == first.bit_rate);
    at += next.size;
  }
  if (at < frames.size() && at + 4 > frames.size())
    return false;
  const uint64_t audio_bytes = audio_end - audio_start;
  bool xing = false;
  Stream stream;
  if (!ReadXingFrame(frames, first, audio_bytes, &xing, &stream))
    return false;
  if (!xing) {
    if (!constant)
      return false;
    stream.bytes = audio_bytes;
    stream.bit_rate = first.bit_rate;
  }
  // The library's length is the audio's bytes over its (whole) bit rate.
  tags->duration = std::to_wstring(stream.bytes * 8000 /
                                   static_cast<uint64_t>(stream.bit_rate));
  tags->bit_rate = std::to_wstring(stream.bit_rate);
  tags->sampling_rate = std::to_wstring(first.sampling_rate);
  tags->channels = std::to_wstring(first.channels);
  return true;
}

bool RecognisesMp3(const uint8_t* head, size_t size) {
  if (size >= 3 && memcmp(head, "ID3", 3) == 0)
    return true;
  FrameHeader frame;
  return size >= 4 && ParseFrameHeader(head, &frame);
}

}  // namespace

const HeaderFormat kMp3HeaderFormat = {"MP3", &RecognisesMp3, &ReadMp3};
