// How the download and cache manager talks to the rest of the program: a
// task reports to its owner (DownloadTaskObserver); the owners report to
// the windows and the play manager on the main loop (the other four); the
// windows walk the kept downloads with DownloadTaskIterator.

#ifndef CORE_DOWNLOAD_DOWNLOAD_OBSERVERS_H_
#define CORE_DOWNLOAD_DOWNLOAD_OBSERVERS_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "core/download/download_task.h"
#include "core/playlist/iterator.h"
#include "core/songcenter/song_observers.h"

// Called by the task on the thread where the event happens: the owner's
// for starts and stops, the network worker's for the transfer's events.
class DownloadTaskObserver {
 public:
  virtual ~DownloadTaskObserver() {}
  virtual void OnDownloadBegin(long songId) = 0;
  virtual void OnDownloading(long songId, uint32_t percent) = 0;
  // 0 completed or stopped, 1 no URL, else the HTTP library's code.
  virtual void OnDownloadEnd(long songId, int endCode) = 0;
  // Asked before every received block; false stops the transfer.
  virtual bool IsDownloadContinue(long songId) = 0;
};

class DownloadProgressObserver {
 public:
  virtual ~DownloadProgressObserver() {}
  virtual void DownloadBegin(DownloadTaskPtr task) = 0;
  virtual void DownloadProgress(DownloadTaskPtr task, int percent) = 0;
  virtual void DownloadEnd(DownloadTaskPtr task, DownloadResult result) = 0;
};

class DownloadTaskChangedObserver {
 public:
  virtual ~DownloadTaskChangedObserver() {}
  virtual void OnDownloadTaskLoaded() = 0;
  virtual void OnDownloadTaskAdded(OperationStep step, long songId) = 0;
  virtual void OnDownloadTaskDeleted(OperationStep step, long songId) = 0;
  virtual void OnDownloadTaskStatusChanged(long songId,
                                           DownloadStatus status) = 0;
};

class CacheProgressObserver {
 public:
  virtual ~CacheProgressObserver() {}
  virtual void OnCacheBegin(DownloadTaskPtr task) = 0;
  virtual void OnCaching(DownloadTaskPtr task, int percent) = 0;
  virtual void OnCacheEnd(DownloadTaskPtr task, DownloadResult result) = 0;
};

class CacheCleanEventObserver {
 public:
  virtual ~CacheCleanEventObserver() {}
  virtual void OnCacheCleanBegin(const std::wstring& folder) = 0;
  virtual void OnCacheCleaning(const std::wstring& path) = 0;
  virtual void OnCacheCleanEnd() = 0;
};

// Walks a snapshot of the kept downloads, taken when it is made, so the
// manager's thread may change the list meanwhile.
class DownloadTaskIterator : public Iterator<DownloadTask> {
 public:
  explicit DownloadTaskIterator(std::vector<DownloadTaskPtr> tasks)
      : tasks_(std::move(tasks)) {}
  void First() override { position_ = 0; }
  bool IsDone() override { return position_ >= tasks_.size(); }
  DownloadTaskPtr CurrentItem() override {
    return IsDone() ? nullptr : tasks_[position_];
  }
  void Next() override { ++position_; }

 private:
  std::vector<DownloadTaskPtr> tasks_;
  size_t position_ = 0;
};

#endif  // CORE_DOWNLOAD_DOWNLOAD_OBSERVERS_H_
