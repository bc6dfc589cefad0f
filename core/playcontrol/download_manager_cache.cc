#include "core/playcontrol/download_manager_cache.h"

#include "core/download/download_manager.h"

DownloadManagerCache::DownloadManagerCache(DownloadManager* manager)
    : manager_(manager) {}

DownloadManagerCache::~DownloadManagerCache() = default;

void DownloadManagerCache::DownloadForPlayOnline(long song_id) {
  manager_->DownloadForPlayOnline(song_id);
}

void DownloadManagerCache::SetCachePosition(long song_id, uint32_t position) {
  manager_->SetCachePosition(song_id, position);
}
