// Where things are in a RIFF/WAVE file: the format block and the sample
// data, found by walking the chunks (odd sizes padded, unknown chunks
// skipped, a data chunk that runs past the end of a truncated file cut to
// what is there), and the byte positions of times in block-align units.

#ifndef PLATFORM_DSHOW_WAVE_WAVE_FILE_LAYOUT_H_
#define PLATFORM_DSHOW_WAVE_WAVE_FILE_LAYOUT_H_

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <vector>

#include "platform/types.h"

namespace platform {
namespace audio {

// Reads |size| bytes at |offset| into |buffer|; returns the bytes read
// (fewer at the end of the file), or -1 on an error.
using WaveReadAt =
    std::function<int64_t(uint64_t offset, void* buffer, size_t size)>;

enum class WaveParseResult {
  kOk,
  kNotWave,   // no RIFF/WAVE header
  kNoFormat,  // no usable fmt chunk before the end
  kNoData,    // no data chunk
  kReadError,
};

class PLATFORM_EXPORT_FOR_TESTING WaveFileLayout {
 public:
  WaveFileLayout() = default;

  WaveParseResult Parse(const WaveReadAt& read, uint64_t file_length);

  const std::vector<uint8_t>& format() const { return format_; }
  WORD format_tag() const { return format_tag_; }
  int channels() const { return channels_; }
  int rate() const { return rate_; }
  int block_align() const { return block_align_; }
  uint32_t avg_bytes_per_sec() const { return avg_bytes_per_sec_; }

  uint64_t data_offset() const { return data_offset_; }
  // Cut to the file's end, and for PCM to whole frames; a compressed
  // format's partial last block is kept for its decoder.
  uint64_t data_length() const { return data_length_; }
  // True when the data chunk claimed more than the file holds.
  bool truncated() const { return truncated_; }

  // Frames one block decodes to: 1 for PCM (set by Parse), the codec's
  // count for compressed formats (set by the caller). The timing below uses
  // it, or the average byte rate while it is 0.
  void set_frames_per_block(int frames) { frames_per_block_ = frames; }

  // The duration of the data in 100 ns units.
  int64_t Duration() const;
  // The offset, relative to data_offset(), of the block that holds
  // |time| (100 ns units), clamped to the data.
  uint64_t BlockOffsetForTime(int64_t time) const;
  // The time the block at |offset| (relative to data_offset()) starts at.
  int64_t TimeForBlockOffset(uint64_t offset) const;

 private:
  std::vector<uint8_t> format_;
  WORD format_tag_ = 0;
  int channels_ = 0;
  int rate_ = 0;
  int block_align_ = 0;
  uint32_t avg_bytes_per_sec_ = 0;
  int frames_per_block_ = 0;
  uint64_t data_offset_ = 0;
  uint64_t data_length_ = 0;
  bool truncated_ = false;
};

}  // namespace audio
}  // namespace platform

#endif  // PLATFORM_DSHOW_WAVE_WAVE_FILE_LAYOUT_H_
