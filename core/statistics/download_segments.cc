/*
 * Keeps a list of transfers per song and computes the average speed on demand. Begin appends a
 * segment and End completes the newest one of that song. AverageSpeed then merges the segments of
 * all songs into disjoint time intervals, adding up their bytes, and divides total bytes by total
 * seconds. Nothing here locks, so callers must not use one object from several threads at once.
 */
#include "core/statistics/download_segments.h"

#include <iterator>

DownloadSegments::DownloadSegments() = default;

DownloadSegments::~DownloadSegments() = default;

void DownloadSegments::Begin(long song_id, uint32_t size, int64_t now) {
  // Start and end are equal at first, so an open transfer has no bytes and no length until End
  // fills it in.
  segments_[song_id].push_back(Segment{size, size, now, now});
}

void DownloadSegments::End(long song_id, uint32_t size, int64_t now) {
  auto found = segments_.find(song_id);
  if (found == segments_.end() || found->second.empty())
    return;
  found->second.back().end_size = size;
  found->second.back().end_time = now;
}

bool DownloadSegments::AverageSpeed(int64_t* kb_per_second) const {
  struct Interval {
    int64_t end;
    // 64-bit: a long session's downloads pass 2 GB.
    int64_t bytes;
  };
  // By start time; never overlapping.
  std::map<int64_t, Interval> merged;
  for (const auto& list : segments_) {
    for (const Segment& segment : list.second) {
      const int64_t bytes =
          int64_t{segment.end_size} - int64_t{segment.start_size};
      // Finds the first interval starting later. As intervals are disjoint, only the one before it
      // can contain this start.
      auto at = merged.upper_bound(segment.start_time);
      if (at != merged.begin() &&
          std::prev(at)->second.end >= segment.start_time) {
        at = std::prev(at);
        at->second.bytes += bytes;
        // The segment lies wholly inside, so the interval did not grow and cannot reach a
        // neighbour.
        if (at->second.end >= segment.end_time)
          continue;
        at->second.end = segment.end_time;
      } else {
        at = merged
                 .emplace(segment.start_time, Interval{segment.end_time, bytes})
                 .first;
      }
      // The grown interval swallows the ones it now reaches.
      auto next = std::next(at);
      while (next != merged.end() && next->first <= at->second.end) {
        at->second.bytes += next->second.bytes;
        const bool longer = next->second.end > at->second.end;
        if (longer)
          at->second.end = next->second.end;
        next = merged.erase(next);
        // The swallowed interval was already apart from its successor, so taking over its end
        // cannot reach any further one.
        if (longer)
          break;
      }
    }
  }
  int64_t seconds = 0;
  int64_t bytes = 0;
  for (const auto& interval : merged) {
    seconds += interval.second.end - interval.first;
    bytes += interval.second.bytes;
  }
  // Avoids dividing by zero; |kb_per_second| is left untouched.
  if (seconds == 0)
    return false;
  *kb_per_second = bytes / seconds / 1024;
  return true;
}
