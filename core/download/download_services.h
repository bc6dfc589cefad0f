// What the download and cache handlers, the tasks and their tables ask of
// the manager that owns them: its settings and collaborators, task records,
// file names, the speed limiter's pause and hops onto its thread
// ("DownloadManager"). DownloadManager provides it; the parts it owns see
// only this, so none of them includes the manager that includes them.

#ifndef CORE_DOWNLOAD_DOWNLOAD_SERVICES_H_
#define CORE_DOWNLOAD_DOWNLOAD_SERVICES_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>

#include "base/tracked.h"

class DAODownloadTask;
class DatabaseManager;
class DownloadTask;
class SongItemCenter;
class SongUrlCenter;

struct DownloadSettings {
  // With their trailing separator.
  std::wstring download_folder;
  std::wstring cache_folder;
  int max_downloading_index = 4;
  int max_speed_index = 0;
  int64_t cache_limit = int64_t{512} * 1024 * 1024;
  // The whole request of one transfer.
  int32_t transfer_timeout_ms = 60000;
};

class DownloadServices {
 public:
  virtual DownloadSettings settings() = 0;
  virtual SongItemCenter* songs() = 0;
  virtual SongUrlCenter* song_url_center() = 0;
  virtual DatabaseManager* database() = 0;

  virtual std::shared_ptr<DownloadTask> CreateTask(int32_t type,
                                                   long song_id,
                                                   DAODownloadTask* table) = 0;
  virtual void ReleaseTask(const std::shared_ptr<DownloadTask>& task) = 0;

  // File names of a song's task.
  virtual std::wstring GetDownloadTempPath(long song_id) = 0;
  virtual std::wstring GetDownloadFinalPath(long song_id) = 0;
  virtual std::wstring GetCachePath(long song_id) = 0;

  // The pause between two asks of the speed limiter.
  virtual void SleepForSpeedControl() = 0;
  // A transfer event is inside one of the tasks; the tasks count their
  // events in and out, so that the manager's end waits for the last one
  // before the handlers (the events' observers and limiter) go.
  virtual void EnterTransferEvent() = 0;
  virtual void LeaveTransferEvent() = 0;

  // Hops onto the manager's thread.
  virtual bool BelongsToManagerThread() = 0;
  virtual void PostToManager(const tracked_objects::Location& from,
                             std::function<void()> body) = 0;
  virtual void RunOnManagerAndWait(const tracked_objects::Location& from,
                                   const std::function<void()>& body) = 0;

 protected:
  virtual ~DownloadServices() = default;
};

#endif  // CORE_DOWNLOAD_DOWNLOAD_SERVICES_H_
