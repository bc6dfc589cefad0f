// Hands the online-listen cache's begin and failure to the play manager,
// which opens the player core on the song's cached stream or skips the
// song. Registered with the cache handler's progress list on the main
// loop; the manager takes the events onto its own thread.

#ifndef CORE_PLAYCONTROL_ONLINE_LISTEN_CACHE_OBSERVER_H_
#define CORE_PLAYCONTROL_ONLINE_LISTEN_CACHE_OBSERVER_H_

#include "core/download/download_observers.h"

class PlayManager;

class OnlineListenCacheObserver : public CacheProgressObserver {
 public:
  // |manager| outlives this.
  explicit OnlineListenCacheObserver(PlayManager* manager);
  ~OnlineListenCacheObserver() override;
  OnlineListenCacheObserver(const OnlineListenCacheObserver&) = delete;
  OnlineListenCacheObserver& operator=(const OnlineListenCacheObserver&) =
      delete;

  void OnCacheBegin(DownloadTaskPtr task) override;
  void OnCaching(DownloadTaskPtr task, int percent) override;
  void OnCacheEnd(DownloadTaskPtr task, DownloadResult result) override;

 private:
  PlayManager* const manager_;
};

#endif  // CORE_PLAYCONTROL_ONLINE_LISTEN_CACHE_OBSERVER_H_
