/*
 * Fills the callbacks the caller left empty with ones that ask the program's own managers;
 * callbacks already set stay as they are. Each manager is fetched when its callback runs, not when
 * it is installed.
 */
#include "core/statistics/stat_play_sources.h"

#include "core/Radio/radio_manager.h"
#include "core/playcontrol/play_manager.h"
#include "core/playlist/playlist.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"

void FillProgramPlaySources(StatPlaySources* sources) {
  if (!sources->find_song) {
    sources->find_song = [](long song_id) {
      return SongItemCenter::GetInstance()->FindSongItem(song_id);
    };
  }
  if (!sources->play_queue) {
    sources->play_queue = [] {
      return PlayManager::GetInstance()->GetPlayQueue();
    };
  }
  if (!sources->channel_type) {
    sources->channel_type = [](long channel_id, int* channel_type) {
      RadioChannelPtr channel =
          RadioManager::GetInstance()->FindChannelInAnyList(channel_id);
      if (!channel)
        return false;
      *channel_type = channel->ChannelType;
      return true;
    };
  }
  if (!sources->list_item) {
    sources->list_item = [](long list_id, long song_id, long* source_list_id,
                            long* source_type) {
      PlaylistPtr list = PlaylistManager::GetInstance()->GetPlaylist(list_id);
      PlaylistItemPtr item = list ? list->GetItem(song_id) : nullptr;
      // An unknown list and a song not in the list both end here. The outputs stay untouched, so
      // the caller's previous values survive a miss.
      if (!item)
        return false;
      *source_list_id = item->SourceListId;
      *source_type = item->SourceType;
      return true;
    };
  }
}
