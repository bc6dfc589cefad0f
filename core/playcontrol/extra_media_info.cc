/*
 * Turns a song record's millisecond bounds into the 100-ns units the player core reads back
 * through the getters.
 */
#include "core/playcontrol/extra_media_info.h"

#include "core/songcenter/song_item.h"

ExtraMediaInfo::ExtraMediaInfo(int64_t start, int64_t end)
    : RefCountedUnknown<IExtraMediaInfo>(nullptr), start_(start), end_(end) {}

ExtraMediaInfo::~ExtraMediaInfo() = default;

ExtraMediaInfo* ExtraMediaInfo::ForSong(const SongItem& song) {
  // Widened before the multiplication: 32-bit milliseconds overflow at
  // about 3.6 minutes in 100-ns units.
  const int64_t start = int64_t{song.StartTime} * 10000;
  // For example, 60000 to 240000 ms becomes 600000000 to 2400000000, the latter already beyond a
  // signed 32-bit integer.
  const int64_t end =
      song.EndTime > song.StartTime ? int64_t{song.EndTime} * 10000 : 0;
  return new ExtraMediaInfo(start, end);
}

int64_t ExtraMediaInfo::GetStartTime() {
  return start_;
}

int64_t ExtraMediaInfo::GetEndTime() {
  return end_;
}

int ExtraMediaInfo::GetChannelHint() {
  return 0;
}
