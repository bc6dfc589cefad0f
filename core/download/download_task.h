// One job of the download and cache manager: a song kept in the download
// folder, or the online-listen cache of a song played from the network.
// The task fetches its song with a byte range from where it stopped, writes
// the bytes to its file or into the in-memory stream, and reports begin,
// progress and end to its owner (DownloadTaskObserver).
//
// Threads: Start, Stop and Finish run on the owner's thread
// ("DownloadManager"); the transfer's events on the HTTP worker. Each
// request is a transfer of its own: its events reach the task only while it
// is the task's current transfer, and they do their work under the
// transfer lock, checking that first. Finish ends the current transfer
// under that lock, so once it returns no event of an earlier request
// writes a byte, moves a file or reports anything. The numbers both sides
// read are atomic.

#ifndef CORE_DOWNLOAD_DOWNLOAD_TASK_H_
#define CORE_DOWNLOAD_DOWNLOAD_TASK_H_

#include <stdint.h>
#include <stdio.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include "base/synchronization/lock.h"
#include "core/database/dao_base_template_item.h"
#include "core/download/download_services.h"
#include "core/download/download_stream.h"
#include "network/http_callback.h"

class DownloadTask;
class DownloadTaskObserver;

enum DownloadTaskType {
  kDownloadTaskDownload = 0,
  kDownloadTaskOnlineListen = 2,
};

enum DownloadStatus {
  kDownloadWaiting = 0,
  kDownloadConnecting = 1,
  kDownloadDownloading = 3,
  kDownloadPaused = 5,
};

enum DownloadResult {
  kDownloadSucceeded = 0,
  kDownloadFailed = 1,
};

typedef std::shared_ptr<DownloadTask> DownloadTaskPtr;

// The receive-rate limiter as a task sees it.
class DownloadSpeedController {
 public:
  virtual ~DownloadSpeedController() {}
  // How many of |bytes| may be taken now.
  virtual uint32_t SpeedControl(uint32_t bytes) = 0;
};

struct DownloadSpeedInfo {
  uint32_t tick = 0;
  uint32_t size = 0;
  uint32_t speed = 0;
};

// The tables "DownloadTask" and "CacheTask": one row per song.
class DAODownloadTask : public DaoBaseTemplateItem<DownloadTask> {
 public:
  explicit DAODownloadTask(DownloadServices* manager);
  ~DAODownloadTask() override;

  std::wstring GetTableName() const override;
  bool GetColumns(ColumnList* columns) override;
  void GetKeyColumns(KeyColumnList* key_columns) override;
  ValueList ItemToValues(const DownloadTask& item) override;
  ItemPtr RowToItem(sql::Statement* statement) override;

 private:
  DownloadServices* manager_;
};

class DAOCacheTask : public DAODownloadTask {
 public:
  explicit DAOCacheTask(DownloadServices* manager) : DAODownloadTask(manager) {}
  std::wstring GetTableName() const override;
};

// The HTTP callback of one transfer of a task: hands the events to the
// task while it lives, with the transfer they belong to.
class DownloadCallback : public HttpCallback {
 public:
  DownloadCallback(std::weak_ptr<DownloadTask> task, uint64_t transfer)
      : task_(std::move(task)), transfer_(transfer) {}
  void OnResponseStart(std::shared_ptr<HttpResponseBase> response) override;
  int OnData(const char* data,
             int size,
             std::shared_ptr<HttpResponseBase> response) override;
  void OnComplete(std::shared_ptr<HttpResponseBase> response) override;

 private:
  const std::weak_ptr<DownloadTask> task_;
  const uint64_t transfer_;
};

class DownloadTask : public std::enable_shared_from_this<DownloadTask> {
 public:
  DownloadTask(long song_id,
               int32_t type,
               DAODownloadTask* table,
               DownloadServices* manager);
  ~DownloadTask();
  DownloadTask(const DownloadTask&) = delete;
  DownloadTask& operator=(const DownloadTask&) = delete;

  // Fit for reuse by another song: every field as made, the speed record
  // object kept.
  void Reset(long song_id, int32_t type, DAODownloadTask* table);
  // On the owner's thread, while no transfer runs.
  void SetStream(uint32_t start_offset, DownloadStreamPtr stream);
  // The in-memory copy the task fills; any thread.
  DownloadStreamPtr GetStream();

  // False when the start failed (no URL: the end was reported; a file
  // that can't be opened: nothing reported).
  bool Start();
  void Stop();
  // Ends the current transfer (no event of it changes the task any more),
  // cancels its request, saves the row, closes the file.
  void Finish();
  void ReportProgress();
  bool IsComplete() const;
  uint32_t Percent() const;
  void Save();

  // Record fields.
  std::atomic<int32_t> SongId;
  std::atomic<int32_t> Type;
  std::atomic<uint32_t> FileSize{0};
  std::atomic<uint32_t> Size{0};
  std::atomic<int32_t> Quality{0};
  std::wstring FilePath;
  std::string Url;
  int64_t AddTime = 0;
  std::atomic<int32_t> State{kDownloadPaused};
  std::atomic<uint32_t> StartOffset{0};
  std::shared_ptr<DownloadSpeedInfo> SpeedInfo;
  DownloadSpeedController* SpeedController = nullptr;
  DownloadTaskObserver* Observer = nullptr;
  DAODownloadTask* table = nullptr;
  std::atomic<int64_t> RequestId{0};
  // The play request an online-listen fetch serves (the player's number,
  // 0 for none). Each play of a song that is fetched gets a task of its
  // own, so a report that arrives late still names the request it was of.
  std::atomic<int32_t> PlayRequest{0};

 private:
  friend class DownloadCallback;

  bool CacheStart();
  bool DownloadStart();
  bool LoadCacheFile(const DownloadStreamPtr& stream);
  // Starts a new transfer from the current position.
  void SendRequest();
  void SendRequestLocked();
  void FinishLocked();
  // Whether |transfer| is the current one; counts the event in with the
  // manager when it is.
  bool EnterEvent(uint64_t transfer);
  void LeaveEvent();
  bool IsCurrent(uint64_t transfer);
  void OnResponseStart(uint64_t transfer, HttpResponseBase* response);
  int OnData(uint64_t transfer,
             const char* data,
             int size,
             HttpResponseBase* response);
  void OnComplete(uint64_t transfer, HttpResponseBase* response);
  void CompleteLocked(HttpResponseBase* response, uint64_t limit_ms);
  // Whether the download file holds every byte of the song.
  bool FileIsWhole();
  uint32_t Write(uint64_t transfer, const char* data, uint32_t size);
  void WriteCacheFile(const DownloadStreamPtr& stream);
  bool OpenFileLocked(bool truncate);
  void CloseFileLocked();

  DownloadServices* manager_;

  // Guards the transfer's state below: the events of a transfer and the
  // owner's start and finish take turns on it.
  // Lock order: this lock before the manager's event count.
  base::Lock transfer_lock_;
  // The current transfer, 0 while none runs; numbers are never reused.
  uint64_t transfer_ = 0;
  uint64_t last_transfer_ = 0;
  std::shared_ptr<DownloadCallback> callback_;
  DownloadStreamPtr stream_;
  FILE* file_ = nullptr;
  // Bytes taken since the request was sent, to tell a stalled server from
  // a slow one when the request's time limit passes.
  std::atomic<uint32_t> received_since_send_{0};
  std::atomic<bool> response_ok_{false};
  // The file refused bytes (a full disk): the transfer's end is a failure,
  // not the stop that a short write otherwise means to the library.
  std::atomic<bool> write_failed_{false};
};

#endif  // CORE_DOWNLOAD_DOWNLOAD_TASK_H_
