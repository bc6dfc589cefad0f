// The playlist manager's link to the playlist service: the seven requests
// for the favourites and the collected playlists, on behalf of one login.
// Results come back through a NetPlaylistEventObserver on the transfers'
// worker threads. NetPlaylistImpl is the program's; tests may put a
// recording one in its place.

#ifndef CORE_PLAYLIST_NET_PLAYLIST_H_
#define CORE_PLAYLIST_NET_PLAYLIST_H_

#include <vector>

#include "core/playlist/user_login.h"

class NetPlaylist {
 public:
  virtual ~NetPlaylist() {}

  virtual void SetUserSession(const UserLogin& login) {}
  // Fetches the collected playlists: their message ids, then the details.
  virtual void GetCollectedPlaylist() {}
  // Both wait until the collected-list fetch of the login has finished.
  virtual void DeleteCollectedPlaylist(long msg_id) {}
  virtual void CollectPlaylist(long msg_id) {}
  // |sync| false: the load after a login; true: a resynchronisation.
  virtual void LoadFavouriteSong(bool sync) {}
  // |music_ids| are online ids, never local song ids.
  virtual void AddFavouriteSong(const std::vector<long>& music_ids) = 0;
  virtual void DeleteFavouriteSong(const std::vector<long>& music_ids) = 0;
};

#endif  // CORE_PLAYLIST_NET_PLAYLIST_H_
