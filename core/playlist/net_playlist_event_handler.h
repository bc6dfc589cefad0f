// Hands every playlist-service result to the playlist manager, which takes
// it over to its own thread.

#ifndef CORE_PLAYLIST_NET_PLAYLIST_EVENT_HANDLER_H_
#define CORE_PLAYLIST_NET_PLAYLIST_EVENT_HANDLER_H_

#include <vector>

#include "core/playlist/net_playlist_event_observer.h"

class PlaylistManager;

// NetPlaylistImpl makes these calls while holding its own lock, so they arrive one at a time. An
// override must therefore not call back into that client, nor wait for a thread that is calling or
// destroying it: both need the same lock.
class NetPlaylistEventHandler : public NetPlaylistEventObserver {
 public:
  explicit NetPlaylistEventHandler(PlaylistManager* manager)
      : manager_(manager) {}

  // This and OnCollectedPlaylistAdded end in one manager method and differ only in the flag they
  // pass, true here.
  void OnCollectedPlaylistLoaded(int32_t user_id,
                                 int32_t login_tick,
                                 const Details& details) override;
  void OnCollectedPlaylistAdded(int32_t user_id,
                                int32_t login_tick,
                                const Details& details) override;
  void OnPlaylistCancelCollected(int32_t user_id,
                                 int32_t login_tick,
                                 const std::vector<long>& msg_ids) override;
  void OnFavouriteSongListLoaded(int32_t user_id,
                                 int32_t login_tick,
                                 const std::vector<long>& song_ids) override;
  void OnFavouriteSongListSync(int32_t user_id,
                               int32_t login_tick,
                               const std::vector<long>& song_ids) override;
  void OnFavouriteSongListAdded(int32_t user_id,
                                int32_t login_tick,
                                const std::vector<long>& music_ids) override;
  void OnFavouriteSongListDeleted(int32_t user_id,
                                  int32_t login_tick,
                                  const std::vector<long>& music_ids) override;

 private:
  // Not owned and not checked for null, so the manager has to exist until the last call into this
  // handler has returned.
  PlaylistManager* manager_;
};

#endif  // CORE_PLAYLIST_NET_PLAYLIST_EVENT_HANDLER_H_
