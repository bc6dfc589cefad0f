// What the play manager needs of the download manager to play a song that
// has no local file: start (or resume) the song's online-listen cache, and
// move that cache's fetch when the player wants bytes it does not hold.
// The cache's begin and end come back through the manager's
// OnlineListenCacheObserver.

#ifndef CORE_PLAYCONTROL_ONLINE_CACHE_H_
#define CORE_PLAYCONTROL_ONLINE_CACHE_H_

#include <stdint.h>

class OnlineCache {
 public:
  // Any thread; returns at once. The cache's reports of this fetch carry
  // |request| in their task's PlayRequest.
  virtual void DownloadForPlayOnline(long song_id, int32_t request) = 0;
  // Called on the player core's threads; returns at once.
  virtual void SetCachePosition(long song_id, uint32_t position) = 0;

 protected:
  virtual ~OnlineCache() = default;
};

#endif  // CORE_PLAYCONTROL_ONLINE_CACHE_H_
