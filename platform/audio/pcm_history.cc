/*
 * Keeps the latest frames in a ring, overwriting the oldest as Append goes round, and hands them
 * back through CopyNewest. Only end_ and frames_ tell what is valid, so forgetting needs no
 * wiping. Until Reset gives a capacity, appended frames are discarded.
 */
#include "platform/audio/pcm_history.h"

#include <string.h>

#include <algorithm>

namespace platform {
namespace audio {

void PcmHistory::Reset(int64_t capacity, int frame_bytes) {
  frame_bytes_ = static_cast<size_t>(std::max(1, frame_bytes));
  capacity_ = std::max<int64_t>(0, capacity);
  const size_t bytes = static_cast<size_t>(capacity_) * frame_bytes_;
  // The buffer is reused when the byte size is the same, even for another frame size: 1000 frames
  // of 4 bytes and 500 of 8 both take 4000.
  if (!ring_ || bytes != ring_bytes_) {
    ring_.reset(new uint8_t[bytes]);
    ring_bytes_ = bytes;
  }
  end_ = frames_ = 0;
}

void PcmHistory::Append(const uint8_t* data, size_t frames) {
  if (capacity_ == 0)
    return;
  // Only the newest |capacity_| frames can stay.
  if (static_cast<int64_t>(frames) > capacity_) {
    data += (frames - static_cast<size_t>(capacity_)) * frame_bytes_;
    frames = static_cast<size_t>(capacity_);
  }
  // With capacity 10, end_ 8 and 5 new frames, two go to the end and three to the start, and end_
  // becomes 3.
  const size_t first = std::min(frames, static_cast<size_t>(capacity_ - end_));
  memcpy(ring_.get() + end_ * frame_bytes_, data, first * frame_bytes_);
  memcpy(ring_.get(), data + first * frame_bytes_,
         (frames - first) * frame_bytes_);
  end_ = (end_ + static_cast<int64_t>(frames)) % capacity_;
  frames_ = std::min(capacity_, frames_ + static_cast<int64_t>(frames));
}

size_t PcmHistory::CopyNewest(size_t frames, std::vector<uint8_t>* out) const {
  const size_t n = std::min(frames, static_cast<size_t>(frames_));
  out->resize(n * frame_bytes_);
  if (n == 0)
    return 0;
  // Adding the capacity keeps the dividend from going negative: 3 - 5 + 10 gives 8.
  const int64_t start =
      (end_ - static_cast<int64_t>(n) + capacity_) % capacity_;
  const size_t first = std::min(n, static_cast<size_t>(capacity_ - start));
  memcpy(out->data(), ring_.get() + start * frame_bytes_, first * frame_bytes_);
  memcpy(out->data() + first * frame_bytes_, ring_.get(),
         (n - first) * frame_bytes_);
  return n;
}

}  // namespace audio
}  // namespace platform
