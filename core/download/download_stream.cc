/*
 * Holds one song in a buffer as long as the file, with a map of start -> end for the parts that
 * are filled. Writes and recorded ranges go through one merging routine, and reads stop at the end
 * of the range they begin in. The total size has to be set before bytes can be stored, as it
 * starts at 0.
 */
#include "core/download/download_stream.h"

#include <string.h>

#include <algorithm>

DownloadStream::DownloadStream(int32_t song_id) : song_id_(song_id) {}

// A shrink trims what it keeps: with {100: 200}, a new size of 150 leaves {100: 150}, and a size
// of 100 drops the range.
void DownloadStream::SetTotalSize(uint32_t total_size) {
  base::AutoLock lock(lock_);
  total_size_ = total_size;
  buffer_.resize(total_size);
  // Ranges past a smaller size would point outside the buffer.
  for (auto it = ranges_.begin(); it != ranges_.end();) {
    if (it->first >= total_size) {
      it = ranges_.erase(it);
      continue;
    }
    it->second = std::min(it->second, total_size);
    ++it;
  }
}

void DownloadStream::SetFetchFailed(bool failed) {
  if (!failed)
    cut_short_ = false;
  fetch_failed_ = failed;
}

uint32_t DownloadStream::GetTotalSize() {
  base::AutoLock lock(lock_);
  return total_size_;
}

bool DownloadStream::Write(uint32_t position,
                           const void* data,
                           uint32_t length) {
  base::AutoLock lock(lock_);
  // Compared by subtraction because a sum can wrap: 0xFFFFFFFC + 8 gives 4.
  if (position > total_size_ || length > total_size_ - position)
    return false;
  if (length == 0)
    return true;
  memcpy(&buffer_[position], data, length);
  AddRangeLocked(position, length);
  return true;
}

void DownloadStream::AddRange(uint32_t position, uint32_t length) {
  base::AutoLock lock(lock_);
  AddRangeLocked(position, length);
}

void DownloadStream::AddRangeLocked(uint32_t position, uint32_t length) {
  // Computed in 64 bits and capped, so a range at the top cannot wrap.
  const uint32_t end = static_cast<uint32_t>(
      std::min<uint64_t>(uint64_t{position} + length, UINT32_MAX));
  if (ranges_.empty()) {
    ranges_[position] = end;
    return;
  }
  // Ranges never touch, so only the one starting at or before |position| can take it in: {0: 100}
  // plus (100, 50) becomes {0: 150}.
  auto r = ranges_.upper_bound(position);
  if (r == ranges_.begin() || std::prev(r)->second < position) {
    r = ranges_.emplace(position, end).first;
  } else {
    r = std::prev(r);
    if (end <= r->second)
      return;
    r->second = end;
  }
  auto next = std::next(r);
  while (next != ranges_.end() && next->first <= r->second) {
    r->second = std::max(r->second, next->second);
    next = ranges_.erase(next);
  }
}

uint32_t DownloadStream::GetAvailableFrom(uint32_t position) {
  base::AutoLock lock(lock_);
  return GetAvailableFromLocked(position);
}

uint32_t DownloadStream::GetAvailableFromLocked(uint32_t position) const {
  auto r = ranges_.upper_bound(position);
  if (r == ranges_.begin())
    return 0;
  --r;
  return position < r->second ? r->second - position : 0;
}

uint32_t DownloadStream::Read(uint32_t position, void* dest, uint32_t length) {
  base::AutoLock lock(lock_);
  uint32_t n = std::min(GetAvailableFromLocked(position), length);
  // Ranges recorded through AddRange alone may run past the buffer.
  if (position >= buffer_.size())
    return 0;
  n = std::min<uint32_t>(n, static_cast<uint32_t>(buffer_.size()) - position);
  if (n > 0)
    memcpy(dest, &buffer_[position], n);
  return n;
}

std::map<uint32_t, uint32_t> DownloadStream::GetRanges() {
  base::AutoLock lock(lock_);
  return ranges_;
}
