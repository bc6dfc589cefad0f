/*
 * Passes the play manager's two cache calls straight to the download manager with their arguments
 * unchanged, adding no checks, locks or state of its own.
 */
#include "core/playcontrol/download_manager_cache.h"

#include "core/download/download_manager.h"

DownloadManagerCache::DownloadManagerCache(DownloadManager* manager)
    : manager_(manager) {}

DownloadManagerCache::~DownloadManagerCache() = default;

void DownloadManagerCache::DownloadForPlayOnline(long song_id,
                                                 int32_t request) {
  manager_->DownloadForPlayOnline(song_id, request);
}

void DownloadManagerCache::SetCachePosition(long song_id, uint32_t position) {
  manager_->SetCachePosition(song_id, position);
}
