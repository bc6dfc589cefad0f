// The play manager's online cache over the program's download manager.

#ifndef CORE_PLAYCONTROL_DOWNLOAD_MANAGER_CACHE_H_
#define CORE_PLAYCONTROL_DOWNLOAD_MANAGER_CACHE_H_

#include "core/playcontrol/online_cache.h"

// A forward declaration is enough for the pointer below and spares includers the download
// manager's header.
class DownloadManager;

// Has no locking, so the download manager itself must accept calls on whichever threads
// OnlineCache allows.
class DownloadManagerCache : public OnlineCache {
 public:
  // |manager| outlives this.
  explicit DownloadManagerCache(DownloadManager* manager);
  // Public here, while the base's is protected: delete through this type.
  ~DownloadManagerCache() override;
  DownloadManagerCache(const DownloadManagerCache&) = delete;
  DownloadManagerCache& operator=(const DownloadManagerCache&) = delete;

  void DownloadForPlayOnline(long song_id, int32_t request) override;
  void SetCachePosition(long song_id, uint32_t position) override;

 private:
  DownloadManager* const manager_;
};

#endif  // CORE_PLAYCONTROL_DOWNLOAD_MANAGER_CACHE_H_
