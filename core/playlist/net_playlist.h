// The favourites requests the playlist manager hands to the web service.
// The answers come back to the manager as synchronisation results.

#ifndef CORE_PLAYLIST_NET_PLAYLIST_H_
#define CORE_PLAYLIST_NET_PLAYLIST_H_

#include <vector>

class NetPlaylist {
 public:
  virtual ~NetPlaylist() {}
  // |music_ids| are online ids, never local song ids.
  virtual void AddFavouriteSong(const std::vector<long>& music_ids) = 0;
  virtual void DeleteFavouriteSong(const std::vector<long>& music_ids) = 0;
};

#endif  // CORE_PLAYLIST_NET_PLAYLIST_H_
