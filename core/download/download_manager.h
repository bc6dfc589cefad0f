// The process-wide front of kept downloads and of the online-listen cache.
// It owns the download handler, the cache handler, the pool of released
// tasks and a one-second timer, all on its thread "DownloadManager"; every
// command hops there. It also names the files the tasks write.
//
//   DownloadManager::GetInstance()->DownloadForPlayOnline(song_id);
//   DownloadManager::GetInstance()->SetCachePosition(song_id, position);

#ifndef CORE_DOWNLOAD_DOWNLOAD_MANAGER_H_
#define CORE_DOWNLOAD_DOWNLOAD_MANAGER_H_

#include <stdint.h>

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/synchronization/condition_variable.h"
#include "base/synchronization/lock.h"
#include "base/timer.h"
#include "common/singleton_adapter.h"
#include "common/thread_in_self.h"
#include "core/Config/config_changed_observer.h"
#include "core/download/download_observers.h"
#include "core/download/download_services.h"
#include "core/download/download_task.h"

class CacheHandler;
class DatabaseManager;
class DownloadHandler;
class SongItemCenter;
class SongUrlCenter;

// Released tasks wait here at least a minute before reuse: a transfer in
// flight or a posted notification may still hold a dropped task.
class DownloadTaskPool {
 public:
  // Seconds.
  typedef std::function<int64_t()> Clock;
  explicit DownloadTaskPool(Clock clock) : clock_(std::move(clock)) {}

  DownloadTaskPtr Take(long song_id,
                       int32_t type,
                       DAODownloadTask* table,
                       DownloadServices* manager);
  void Put(const DownloadTaskPtr& task);
  size_t size() const { return tasks_.size(); }

 private:
  Clock clock_;
  std::list<std::pair<int64_t, DownloadTaskPtr>> tasks_;
};

class DownloadManager : public SingletonAdapter<DownloadManager>,
                        public baseutils::ThreadInSelf,
                        public ConfigChangedObserver,
                        public DownloadServices {
 public:
  typedef DownloadSettings Settings;
  typedef std::function<Settings()> SettingsSource;

  // The program's manager: its database, song center, URL center and
  // settings.
  DownloadManager();
  DownloadManager(DatabaseManager* database,
                  SongItemCenter* songs,
                  SongUrlCenter* urls,
                  SettingsSource settings);
  ~DownloadManager() override;

  void LoadData();
  void OnConfigChanged() override;
  void Start(long song_id);
  void Stop(long song_id);
  void StartAll();
  void StopAll();
  void DownloadSong(long song_id);
  void DownloadSongList(std::vector<long> song_ids);
  void DeleteDownloadSong(long song_id, bool delete_file);
  void DeleteDownloadSongList(std::vector<long> song_ids, bool delete_files);
  void DownloadForPlayOnline(long song_id);
  // The same for the player's request |request|, which the cache's reports
  // of this fetch carry in their task's PlayRequest.
  void DownloadForPlayOnline(long song_id, int32_t request);
  void SetCachePosition(long song_id, uint32_t position);
  void CleanCached();

  // Not on the manager's thread.
  DownloadTaskPtr FindDownloadTask(long song_id);
  std::shared_ptr<Iterator<DownloadTask>> GetDownloadTaskIterator();
  int GetDownloadingCount();

  // Observer lists; on the main loop.
  void AddDownloadProgressObserver(DownloadProgressObserver* observer);
  void RemoveDownloadProgressObserver(DownloadProgressObserver* observer);
  void AddDownloadTaskChangedObserver(DownloadTaskChangedObserver* observer);
  void RemoveDownloadTaskChangedObserver(DownloadTaskChangedObserver* observer);
  void AddCacheProgressObserver(CacheProgressObserver* observer);
  void RemoveCacheProgressObserver(CacheProgressObserver* observer);
  void AddCacheCleanEventObserver(CacheCleanEventObserver* observer);
  void RemoveCacheCleanEventObserver(CacheCleanEventObserver* observer);

  // File names of a song's task.
  std::wstring GetBaseName(long song_id);
  std::wstring GetDisplayName(long song_id, const std::wstring& extension);
  std::wstring GetDownloadTempPath(long song_id) override;
  std::wstring GetDownloadFinalPath(long song_id) override;
  std::wstring GetCachePath(long song_id) override;

  // DownloadServices, for the handlers and tasks:
  DownloadTaskPtr CreateTask(int32_t type,
                             long song_id,
                             DAODownloadTask* table) override;
  void ReleaseTask(const DownloadTaskPtr& task) override;
  Settings settings() override { return settings_(); }
  SongItemCenter* songs() override { return songs_; }
  SongUrlCenter* song_url_center() override { return urls_; }
  DatabaseManager* database() override { return database_; }
  void SleepForSpeedControl() override;
  bool BelongsToManagerThread() override;
  void PostToManager(const tracked_objects::Location& from,
                     std::function<void()> body) override;
  void RunOnManagerAndWait(const tracked_objects::Location& from,
                           const std::function<void()>& body) override;

  void StartTimer();
  CacheHandler* cache_handler() { return cache_handler_.get(); }
  DownloadHandler* download_handler() { return download_handler_.get(); }
  void EnterTransferEvent() override;
  void LeaveTransferEvent() override;

  // Runs everything posted to the manager's thread so far; for tests.
  void WaitForIdle();
  // Runs one timer step at once; for tests.
  void RunTimerStepForTesting();

  // Replaces reserved characters of a file name with spaces.
  static std::wstring SanitizeFileName(const std::wstring& name);

 private:
  friend struct DefaultSingletonTraits<DownloadManager>;

  void OnTimer();
  template <typename F>
  void RunOnSelf(const tracked_objects::Location& from_here, F body);

  DatabaseManager* database_;
  SongItemCenter* songs_;
  SongUrlCenter* urls_;
  SettingsSource settings_;
  std::shared_ptr<DownloadTaskPool> pool_;
  std::shared_ptr<DownloadHandler> download_handler_;
  std::shared_ptr<CacheHandler> cache_handler_;
  base::RepeatingTimer<DownloadManager> timer_;

  base::Lock events_lock_;
  base::ConditionVariable events_left_;
  int events_inside_ = 0;  // Guarded by |events_lock_|.

  DISALLOW_COPY_AND_ASSIGN(DownloadManager);
};

#endif  // CORE_DOWNLOAD_DOWNLOAD_MANAGER_H_
