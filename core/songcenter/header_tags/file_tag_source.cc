/*
 * Serves byte ranges of an open descriptor with pread, which leaves the descriptor's own file
 * position alone. A range is first cut to the size given at construction, then copied from the
 * kept first block or, if it reaches beyond that block, read afresh. A range at or past the end
 * gives true with no bytes, so a caller that needs a full range must compare lengths itself.
 */
#include "core/songcenter/header_tags/file_tag_source.h"

#include <errno.h>
#include <unistd.h>

namespace {

// One page-cache read's worth: as cheap as a smaller read, and it holds
// the headers and tags of most files.
constexpr size_t kHeadBlockBytes = 16384;

bool ReadFully(int fd,
               uint64_t offset,
               size_t length,
               uint8_t* out,
               size_t* got) {
  *got = 0;
  while (*got < length) {
    const ssize_t n =
        pread(fd, out + *got, length - *got, static_cast<off_t>(offset + *got));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return false;
    // The end of the file is no failure: |*got| tells the caller how much came.
    if (n == 0)
      break;
    *got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

FileTagSource::FileTagSource(int fd, uint64_t size) : fd_(fd), size_(size) {}

uint64_t FileTagSource::size() const {
  return size_;
}

bool FileTagSource::ReadHead() {
  head_read_ = true;
  const size_t want =
      static_cast<size_t>(size_ < kHeadBlockBytes ? size_ : kHeadBlockBytes);
  head_.resize(want);
  size_t got = 0;
  if (!ReadFully(fd_, 0, want, head_.data(), &got))
    return false;
  // A file that has shrunk since its size was taken gives fewer bytes than wanted; the cut keeps
  // ReadAt from serving the unfilled rest.
  head_.resize(got);
  return true;
}

bool FileTagSource::ReadAt(uint64_t offset,
                           size_t length,
                           std::vector<uint8_t>* out) {
  out->clear();
  if (!head_read_ && !ReadHead())
    return false;
  if (offset >= size_)
    return true;
  const uint64_t available = size_ - offset;
  if (length > available)
    length = static_cast<size_t>(available);
  // After the cut above the sum is at most |size_|, so it cannot wrap.
  if (offset + length <= head_.size()) {
    out->assign(head_.begin() + static_cast<ptrdiff_t>(offset),
                head_.begin() + static_cast<ptrdiff_t>(offset + length));
    return true;
  }
  out->resize(length);
  size_t got = 0;
  if (!ReadFully(fd_, offset, length, out->data(), &got))
    return false;
  out->resize(got);
  return true;
}
