// Results of the playlist service, each with the login (user id, tick) it
// was asked for. Called on the transfers' worker threads.

#ifndef CORE_PLAYLIST_NET_PLAYLIST_EVENT_OBSERVER_H_
#define CORE_PLAYLIST_NET_PLAYLIST_EVENT_OBSERVER_H_

#include <stdint.h>

#include <vector>

#include "core/playlist/net_playlist_protocol.h"

class NetPlaylistEventObserver {
 public:
  typedef std::vector<CollectedPlaylistDetailPtr> Details;

  virtual ~NetPlaylistEventObserver() {}

  // The whole collected set fetched after a login.
  virtual void OnCollectedPlaylistLoaded(int32_t user_id,
                                         int32_t login_tick,
                                         const Details& details) = 0;
  // A playlist just collected.
  virtual void OnCollectedPlaylistAdded(int32_t user_id,
                                        int32_t login_tick,
                                        const Details& details) = 0;
  virtual void OnPlaylistCancelCollected(int32_t user_id,
                                         int32_t login_tick,
                                         const std::vector<long>& msg_ids) = 0;
  // Local song ids of the favourites: the load after a login, and a
  // resynchronisation.
  virtual void OnFavouriteSongListLoaded(int32_t user_id,
                                         int32_t login_tick,
                                         const std::vector<long>& song_ids) = 0;
  virtual void OnFavouriteSongListSync(int32_t user_id,
                                       int32_t login_tick,
                                       const std::vector<long>& song_ids) = 0;
  // Online ids the service added or removed.
  virtual void OnFavouriteSongListAdded(int32_t user_id,
                                        int32_t login_tick,
                                        const std::vector<long>& music_ids) = 0;
  virtual void OnFavouriteSongListDeleted(
      int32_t user_id,
      int32_t login_tick,
      const std::vector<long>& music_ids) = 0;
};

#endif  // CORE_PLAYLIST_NET_PLAYLIST_EVENT_OBSERVER_H_
