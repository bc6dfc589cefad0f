// The transfers of every download since the program started, to average
// the download speed over the time anything was downloading: transfers that
// overlap in time count their seconds once.

#ifndef CORE_STATISTICS_DOWNLOAD_SEGMENTS_H_
#define CORE_STATISTICS_DOWNLOAD_SEGMENTS_H_

#include <stdint.h>

#include <map>
#include <vector>

class DownloadSegments {
 public:
  DownloadSegments();
  ~DownloadSegments();
  DownloadSegments(const DownloadSegments&) = delete;
  DownloadSegments& operator=(const DownloadSegments&) = delete;

  // |size| is the task's byte count, |now| seconds since 1970.
  void Begin(long song_id, uint32_t size, int64_t now);
  // Closes the song's last transfer; nothing without one.
  void End(long song_id, uint32_t size, int64_t now);

  // KB/s over the union of the transfers' times; false when that union
  // lasts no whole second.
  bool AverageSpeed(int64_t* kb_per_second) const;

 private:
  struct Segment {
    uint32_t start_size;
    uint32_t end_size;
    int64_t start_time;
    int64_t end_time;
  };

  std::map<long, std::vector<Segment>> segments_;
};

#endif  // CORE_STATISTICS_DOWNLOAD_SEGMENTS_H_
