// The kept downloads: loaded from the table "DownloadTask", added, run at
// most a configured number at once (the next waiting one starts whenever
// one ends), paused, resumed and deleted; the windows hear of it through
// two observer lists. It is also the tasks' observer and their speed
// limiter.
//
// Threads: everything runs on "DownloadManager"; the tasks' reports hop
// there from the network workers, IsDownloadContinue waiting for its
// answer.

#ifndef CORE_DOWNLOAD_DOWNLOAD_HANDLER_H_
#define CORE_DOWNLOAD_DOWNLOAD_HANDLER_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <vector>

#include "base/observer_list.h"
#include "base/synchronization/lock.h"
#include "common/thread_in_self.h"
#include "core/download/download_observers.h"
#include "core/download/download_task.h"
#include "core/download/recv_speed_control.h"

class DownloadHandler : public DownloadTaskObserver,
                        public DownloadSpeedController,
                        public std::enable_shared_from_this<DownloadHandler> {
 public:
  // The running limits of the setting's indices.
  static int RunningLimitForIndex(int index);

  explicit DownloadHandler(DownloadServices* manager);
  ~DownloadHandler() override;

  void LoadData();
  void OnConfigChanged();
  void DownloadSong(long song_id);
  DownloadTaskPtr AddTask(long song_id);
  void Start(long song_id);
  void StartAll();
  void Stop(long song_id);
  void StopAll(const std::vector<DownloadTaskPtr>& tasks);
  void StopAllTasks();
  void StopList(const std::vector<long>& song_ids);
  void DeleteList(const std::vector<long>& song_ids, bool delete_files);
  bool Delete(long song_id, bool delete_file);
  DownloadTaskPtr RemoveTask(long song_id);
  DownloadTaskPtr FindTask(long song_id);
  void OnTimer();
  // Stops every task and waits for their ends; before the manager's
  // thread stops, not on it.
  void Shutdown();

  // A copy of the list for readers on other threads.
  std::vector<DownloadTaskPtr> Snapshot();

  void OnDownloadBegin(long songId) override;
  void OnDownloading(long songId, uint32_t percent) override;
  void OnDownloadEnd(long songId, int endCode) override;
  bool IsDownloadContinue(long songId) override;
  uint32_t SpeedControl(uint32_t bytes) override;

  void NotifyTaskLoaded();
  void NotifyTaskAdded(OperationStep step, long song_id);
  void NotifyTaskDeleted(OperationStep step, long song_id);
  void NotifyTaskStatusChanged(long song_id, DownloadStatus status);
  void NotifyDownloadBegin(DownloadTaskPtr task);
  void NotifyDownloading(DownloadTaskPtr task, int percent);
  void NotifyDownloadEnd(DownloadTaskPtr task, DownloadResult result);

  ObserverList<DownloadProgressObserver>& progress_observers() {
    return progress_observers_;
  }
  ObserverList<DownloadTaskChangedObserver>& task_observers() {
    return task_observers_;
  }
  RecvSpeedControl* limiter() { return limiter_.get(); }
  int running_count() const { return static_cast<int>(running_.size()); }
  int running_limit() const { return running_limit_; }

 private:
  void Wake(const DownloadTaskPtr& task);
  void TryStart(const DownloadTaskPtr& task);
  void FillSlots();
  int Pause(const DownloadTaskPtr& task);
  void PublishSnapshot();

  std::shared_ptr<DAODownloadTask> table_;
  DownloadServices* manager_;
  std::vector<DownloadTaskPtr> tasks_;
  std::map<long, DownloadTaskPtr> running_;
  ObserverList<DownloadProgressObserver> progress_observers_;
  int running_limit_ = 0;
  ObserverList<DownloadTaskChangedObserver> task_observers_;
  std::unique_ptr<RecvSpeedControl> limiter_;
  int stop_all_count_ = 0;
  std::unique_ptr<baseutils::WaitEvent> all_ended_;

  // The list as the windows' thread may read it.
  base::Lock snapshot_lock_;
  std::vector<DownloadTaskPtr> snapshot_;  // Guarded by |snapshot_lock_|.
};

#endif  // CORE_DOWNLOAD_DOWNLOAD_HANDLER_H_
