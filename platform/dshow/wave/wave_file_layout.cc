/*
 * Finds the format block and sample data of a RIFF/WAVE file through a caller's read function,
 * then converts between times and block offsets. Parse clears all earlier state first, so a frame
 * count for a compressed format has to be set after it. The conversions work from frames per block
 * when that is known and from the average byte rate otherwise.
 */
#include "platform/dshow/wave/wave_file_layout.h"

#include <string.h>

#include <algorithm>

#include "platform/audio/le_bytes.h"
#include "platform/audio/pcm_format.h"

namespace platform {
namespace audio {

namespace {

constexpr int64_t kLayoutUnitsPerSecond = 10000000;
// Larger fmt chunks are not formats anyone writes; do not allocate for them.
constexpr uint32_t kMaxFormatSize = 4096;

// A short read returns false but leaves the error flag alone, so Parse can tell a file that ends
// early from a reader that fails.
bool ReadExactly(const WaveReadAt& read,
                 uint64_t offset,
                 void* buffer,
                 size_t size,
                 bool* error) {
  int64_t n = read(offset, buffer, size);
  if (n < 0)
    *error = true;
  return n == static_cast<int64_t>(size);
}

}  // namespace

WaveParseResult WaveFileLayout::Parse(const WaveReadAt& read,
                                      uint64_t file_length) {
  *this = WaveFileLayout();
  bool error = false;
  uint8_t header[12];
  if (file_length < 12 || !ReadExactly(read, 0, header, 12, &error))
    return error ? WaveParseResult::kReadError : WaveParseResult::kNotWave;
  if (memcmp(header, "RIFF", 4) != 0 || memcmp(header + 8, "WAVE", 4) != 0)
    return WaveParseResult::kNotWave;

  bool have_format = false;
  bool have_data = false;
  uint64_t pos = 12;
  // The RIFF size is often wrong in files cut or written by streaming
  // tools; the file's own length bounds the walk instead.
  while (pos + 8 <= file_length && !(have_format && have_data)) {
    uint8_t chunk[8];
    if (!ReadExactly(read, pos, chunk, 8, &error))
      break;
    const uint32_t size = ReadLe32(chunk + 4);
    const uint64_t body = pos + 8;
    const uint64_t available = file_length - body;
    if (memcmp(chunk, "fmt ", 4) == 0 && !have_format) {
      // The fields read below reach byte 13, and 16 bytes is the smallest format block accepted. A
      // bad fmt chunk ends the walk, so Parse reports kNoFormat even if a good one follows.
      if (size < 16 || size > kMaxFormatSize || size > available)
        break;
      std::vector<uint8_t> block(size);
      if (!ReadExactly(read, body, block.data(), size, &error))
        break;
      int channels = ReadLe16(&block[2]);
      uint32_t rate = ReadLe32(&block[4]);
      int block_align = ReadLe16(&block[12]);
      // The values are checked before any member is set. A nonzero rate and block align also keep
      // the divisions in the time conversions defined.
      if (channels < 1 || channels > kMaxChannels || rate == 0 ||
          rate > static_cast<uint32_t>(kMaxRate) || block_align < 1) {
        break;
      }
      format_ = std::move(block);
      format_tag_ = ReadLe16(&format_[0]);
      channels_ = channels;
      rate_ = static_cast<int>(rate);
      block_align_ = block_align;
      avg_bytes_per_sec_ = ReadLe32(&format_[8]);
      have_format = true;
    } else if (memcmp(chunk, "data", 4) == 0 && !have_data) {
      data_offset_ = body;
      // A chunk claiming 1000 bytes with 8 left in the file gets length 8 and is marked truncated.
      data_length_ = std::min<uint64_t>(size, available);
      truncated_ = size > available;
      have_data = true;
    }
    // Chunks start on even offsets, so a 3-byte body advances by 4. The 64-bit position cannot
    // wrap on a 32-bit size.
    pos = body + size + (size & 1);
  }
  if (error)
    return WaveParseResult::kReadError;
  if (!have_format)
    return WaveParseResult::kNoFormat;
  if (!have_data)
    return WaveParseResult::kNoData;
  PcmFormat pcm;
  if (PcmFormatFromWaveFormat(format_.data(), format_.size(), &pcm)) {
    frames_per_block_ = 1;
    // With 4-byte frames, 10 bytes of PCM become 8.
    data_length_ -= data_length_ % block_align_;
  }
  return WaveParseResult::kOk;
}

int64_t WaveFileLayout::Duration() const {
  // A compressed format's partial last block is not counted.
  return TimeForBlockOffset(data_length_);
}

uint64_t WaveFileLayout::BlockOffsetForTime(int64_t time) const {
  if (time <= 0 || block_align_ <= 0)
    return 0;
  unsigned __int128 block;
  // 128 bits are needed because a large time multiplied by the rate overflows 64.
  if (frames_per_block_ > 0) {
    unsigned __int128 frame =
        static_cast<unsigned __int128>(time) * rate_ / kLayoutUnitsPerSecond;
    block = frame / frames_per_block_;
  } else {
    unsigned __int128 bytes = static_cast<unsigned __int128>(time) *
                              avg_bytes_per_sec_ / kLayoutUnitsPerSecond;
    block = bytes / block_align_;
  }
  unsigned __int128 offset = block * block_align_;
  // Times past the end land just after the last whole block: 25617 bytes in 256-byte blocks give
  // 25600.
  if (offset > data_length_)
    offset = data_length_ - data_length_ % block_align_;
  return static_cast<uint64_t>(offset);
}

int64_t WaveFileLayout::TimeForBlockOffset(uint64_t offset) const {
  if (block_align_ <= 0)
    return 0;
  unsigned __int128 time;
  if (frames_per_block_ > 0) {
    unsigned __int128 frames =
        static_cast<unsigned __int128>(offset / block_align_) *
        frames_per_block_;
    time = frames * kLayoutUnitsPerSecond / rate_;
  } else {
    // With neither a frame count nor a byte rate there is no time scale, and the zero lets the
    // caller notice.
    if (avg_bytes_per_sec_ == 0)
      return 0;
    time = static_cast<unsigned __int128>(offset) * kLayoutUnitsPerSecond /
           avg_bytes_per_sec_;
  }
  return static_cast<int64_t>(std::min<unsigned __int128>(time, INT64_MAX));
}

}  // namespace audio
}  // namespace platform
