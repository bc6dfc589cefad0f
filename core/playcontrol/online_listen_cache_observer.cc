/*
 * Passes two of the three cache callbacks to PlayManager::OpenCachedStream, with the task's own
 * song id and play request so the manager can tell a late event from a current one.
 */
#include "core/playcontrol/online_listen_cache_observer.h"

#include "core/playcontrol/play_manager.h"

OnlineListenCacheObserver::OnlineListenCacheObserver(PlayManager* manager)
    : manager_(manager) {}

OnlineListenCacheObserver::~OnlineListenCacheObserver() = default;

void OnlineListenCacheObserver::OnCacheBegin(DownloadTaskPtr task) {
  if (task) {
    manager_->OpenCachedStream(task->SongId, task->PlayRequest,
                               task->GetStream(), true);
  }
}

void OnlineListenCacheObserver::OnCaching(DownloadTaskPtr, int) {}

void OnlineListenCacheObserver::OnCacheEnd(DownloadTaskPtr task,
                                           DownloadResult result) {
  // Other results need no action: the stream was handed over at the beginning.
  if (task && result == kDownloadFailed)
    manager_->OpenCachedStream(task->SongId, task->PlayRequest, nullptr, false);
}
