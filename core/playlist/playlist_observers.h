// What list views hear from the playlist manager, on the main loop. Song
// entries come through SongItemChangedObserver (song model).

#ifndef CORE_PLAYLIST_PLAYLIST_OBSERVERS_H_
#define CORE_PLAYLIST_PLAYLIST_OBSERVERS_H_

#include <stdint.h>

#include <memory>
#include <vector>

#include "core/playlist/playlist.h"

class PlaylistChangedObserver {
 public:
  virtual ~PlaylistChangedObserver() {}
  virtual void OnPlaylistsLoaded(const std::vector<long>& list_ids) {}
  virtual void OnPlaylistAdded(long list_id) {}
  // |playlist| is no longer the manager's but still has its name and ids.
  virtual void OnPlaylistDeleted(PlaylistPtr playlist) {}
  virtual void OnPlaylistUpdated(long list_id) {}
};

// A list's exchange with the web service began or ended.
class PlaylistSyncObserver {
 public:
  virtual ~PlaylistSyncObserver() {}
  virtual void OnSyncBegin(uint32_t user_id, long list_id) = 0;
  virtual void OnSyncEnd(uint32_t user_id,
                         long list_id,
                         bool success,
                         const std::vector<long>& removed_song_ids,
                         const std::vector<long>& added_song_ids) = 0;
};

#endif  // CORE_PLAYLIST_PLAYLIST_OBSERVERS_H_
