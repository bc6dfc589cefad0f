// The in-memory copy of a song fetched from the network while it plays: the
// fetch writes bytes at their file positions and records the ranges it
// holds; the play stream reads them back. One lock guards the buffer and
// the ranges, so a read never meets a buffer being resized.

#ifndef CORE_DOWNLOAD_DOWNLOAD_STREAM_H_
#define CORE_DOWNLOAD_DOWNLOAD_STREAM_H_

#include <stdint.h>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "base/synchronization/lock.h"

class DownloadStream {
 public:
  explicit DownloadStream(int32_t song_id);
  DownloadStream(const DownloadStream&) = delete;
  DownloadStream& operator=(const DownloadStream&) = delete;

  int32_t song_id() const { return song_id_; }

  // Sizes the buffer to the whole file once the first response tells it.
  void SetTotalSize(uint32_t total_size);
  uint32_t GetTotalSize();

  // Copies |length| bytes to file position |position| and records them.
  // False, and nothing stored, when they lie beyond the total size.
  bool Write(uint32_t position, const void* data, uint32_t length);

  // Records that [position, position + length) is in the buffer; touching
  // or overlapping ranges merge.
  void AddRange(uint32_t position, uint32_t length);

  // Consecutive cached bytes from |position|; 0 in a gap or at a range's
  // end.
  uint32_t GetAvailableFrom(uint32_t position);

  // Copies up to |length| cached bytes from |position| into |dest|; returns
  // the count (0 when nothing is cached there).
  uint32_t Read(uint32_t position, void* dest, uint32_t length);

  // The ranges as start -> end, for tests and the cache's seek decisions.
  std::map<uint32_t, uint32_t> GetRanges();

  // Set when the fetch filling this copy ended before its last byte, so
  // that a reader at a gap stops waiting; the next request clears it (and
  // the cut below).
  void SetFetchFailed(bool failed);
  bool fetch_failed() const { return fetch_failed_; }
  // A reader met a gap after a failed fetch: the song ended early.
  void set_cut_short() { cut_short_ = true; }
  bool cut_short() const { return cut_short_; }

 private:
  void AddRangeLocked(uint32_t position, uint32_t length);
  uint32_t GetAvailableFromLocked(uint32_t position) const;

  const int32_t song_id_;
  base::Lock lock_;
  uint32_t total_size_ = 0;              // Guarded by |lock_|.
  std::map<uint32_t, uint32_t> ranges_;  // Guarded by |lock_|.
  std::vector<uint8_t> buffer_;          // Guarded by |lock_|.
  std::atomic<bool> fetch_failed_{false};
  std::atomic<bool> cut_short_{false};
};

typedef std::shared_ptr<DownloadStream> DownloadStreamPtr;

#endif  // CORE_DOWNLOAD_DOWNLOAD_STREAM_H_
