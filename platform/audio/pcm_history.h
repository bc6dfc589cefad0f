// The newest frames written to an output, as they were before volume and
// balance: what a change of either rewrites when the output takes back what
// it has not played. A ring of a fixed number of frames; the oldest go as
// new ones come. Not thread-safe; the writing thread owns it.

#ifndef PLATFORM_AUDIO_PCM_HISTORY_H_
#define PLATFORM_AUDIO_PCM_HISTORY_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "platform/types.h"

namespace platform {
namespace audio {

class PLATFORM_EXPORT_FOR_TESTING PcmHistory {
 public:
  // Holds up to |capacity| frames of |frame_bytes| bytes; forgets all.
  void Reset(int64_t capacity, int frame_bytes);
  void Clear() { frames_ = 0; }

  void Append(const uint8_t* data, size_t frames);
  // Copies the newest |frames| frames (at most what is held), oldest first,
  // into |out|; returns how many.
  size_t CopyNewest(size_t frames, std::vector<uint8_t>* out) const;

  int64_t frames() const { return frames_; }

 private:
  // Left unfilled: only appended frames are ever read, and a fill would
  // touch each of its pages on the way to the first sound.
  std::unique_ptr<uint8_t[]> ring_;
  size_t ring_bytes_ = 0;
  size_t frame_bytes_ = 1;
  int64_t capacity_ = 0;
  // Where the next frame goes, and how many are held.
  int64_t end_ = 0;
  int64_t frames_ = 0;
};

}  // namespace audio
}  // namespace platform

#endif  // PLATFORM_AUDIO_PCM_HISTORY_H_
