// Where the statistics learn where a playing song came from. Asked on the
// statistics thread; each may wait for the manager it asks.

#ifndef CORE_STATISTICS_STAT_PLAY_SOURCES_H_
#define CORE_STATISTICS_STAT_PLAY_SOURCES_H_

#include <functional>
#include <memory>

#include "core/songcenter/song_item.h"

class PlayQueue;

struct StatPlaySources {
  std::function<SongItemPtr(long song_id)> find_song;
  std::function<std::shared_ptr<PlayQueue>()> play_queue;
  // The ChannelType of the channel |channel_id|; false when unknown.
  std::function<bool(long channel_id, int* channel_type)> channel_type;
  // The item of |song_id| in list |list_id|; false when there is none.
  std::function<
      bool(long list_id, long song_id, long* source_list_id, long* source_type)>
      list_item;
};

// Sets the empty ones to ask the song center, the play manager, the radio
// manager and the playlist manager.
void FillProgramPlaySources(StatPlaySources* sources);

#endif  // CORE_STATISTICS_STAT_PLAY_SOURCES_H_
