// The online-listen cache: fetches the song that plays into memory, writes
// a song fetched whole to the cache folder and reads it back on the next
// play, restarts the fetch at a new position when the player seeks beyond
// what is cached, keeps the cache folder below its limit and tells the play
// manager and the windows.
//
// Threads: everything runs on "DownloadManager". The transfers' reports
// arrive on the network workers and hop there, so the queues and the pool
// are only ever changed on one thread.

#ifndef CORE_DOWNLOAD_CACHE_HANDLER_H_
#define CORE_DOWNLOAD_CACHE_HANDLER_H_

#include <stdint.h>

#include <deque>
#include <memory>
#include <string>

#include "base/observer_list.h"
#include "core/download/download_observers.h"
#include "core/download/download_stream.h"
#include "core/download/download_task.h"

class CacheHandler : public DownloadTaskObserver,
                     public std::enable_shared_from_this<CacheHandler> {
 public:
  explicit CacheHandler(DownloadServices* manager);
  ~CacheHandler() override;

  void LoadData();
  void DownloadForPlayOnline(long song_id, int32_t request);
  void SetCachePosition(long song_id, uint32_t position);
  void CleanCache(int64_t limit);
  void OnTimer();
  // Stops the caching task; at exit.
  void StopAll();

  DownloadStreamPtr FindDownloadStream(long song_id);
  DownloadTaskPtr FindCacheTask(long song_id);
  void RemoveCacheTask(long song_id);
  void StartCacheTask(const DownloadTaskPtr& task,
                      const DownloadStreamPtr& stream,
                      uint32_t position);

  void OnDownloadBegin(long songId) override;
  void OnDownloading(long songId, uint32_t percent) override;
  void OnDownloadEnd(long songId, int endCode) override;
  bool IsDownloadContinue(long songId) override;

  ObserverList<CacheProgressObserver>& progress_observers() {
    return progress_observers_;
  }
  ObserverList<CacheCleanEventObserver>& clean_observers() {
    return clean_observers_;
  }
  size_t cached_count() const { return cached_.size(); }
  size_t stream_count() const { return streams_.size(); }

 private:
  DownloadTaskPtr CachingTask(long song_id);
  void StopFront();
  void NotifyCacheBegin(DownloadTaskPtr task);
  void NotifyCaching(DownloadTaskPtr task, int percent);
  void NotifyCacheEnd(DownloadTaskPtr task, DownloadResult result);
  void NotifyCacheCleanBegin(std::wstring folder);
  void NotifyCacheCleaning(std::wstring path);
  void NotifyCacheCleanEnd();

  std::shared_ptr<DAOCacheTask> table_;
  DownloadServices* manager_;
  std::deque<DownloadTaskPtr> caching_;
  std::deque<DownloadTaskPtr> cached_;
  std::deque<DownloadStreamPtr> streams_;
  ObserverList<CacheProgressObserver> progress_observers_;
  ObserverList<CacheCleanEventObserver> clean_observers_;
};

#endif  // CORE_DOWNLOAD_CACHE_HANDLER_H_
