/*
 * Runs the list of kept song downloads with a bounded number active at once. A request finds or
 * creates a task, Wake marks it waiting, TryStart gives it a slot in running_, and OnDownloadEnd
 * frees that slot and lets FillSlots offer it to the next waiting task. tasks_ holds the order in
 * which waiting tasks are tried, while running_ holds the tasks that own a slot. The limit starts
 * at 0, so nothing can start until OnConfigChanged has run once. Observers are called on the main
 * loop, later than the change they are told of.
 */
#include "core/download/download_handler.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "base/tracked.h"
#include "common/log_output.h"
#include "common/path_util.h"
#include "core/database/database_manager.h"
#include "core/songcenter/song_item_center.h"
#include "platform/kernel.h"

namespace {

const wchar_t kHandlerLogFile[] = L"core\\download\\DownloadHandler";
// Index i allows i + 1 downloads, so the table and the clamp in RunningLimitForIndex must change
// together.
const int kRunningLimits[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
// The end code of a start whose file could not be opened.
const int kFileOpenFailed = 23;

// The records, each at a place of its own in the log.
const qirvo::LogPosition kHandlerTaskStarted = {0, kHandlerLogFile, 290};
const qirvo::LogPosition kHandlerTaskEnded = {0, kHandlerLogFile, 351};

template <typename... Args>
void HandlerLog(const qirvo::LogPosition& position,
                const wchar_t* format,
                Args... args) {
  qirvo::WriteLog(position, format, args...);
}

}  // namespace

// Leaves the calling method after posting the same call again; the second run passes the check and
// goes on to the body. The bare return limits it to void methods. Arguments are copied, but the
// handler is held by a plain pointer, so it must outlive the manager's queue.
#define RUN_ON_MANAGER_THREAD(call)                      \
  do {                                                   \
    if (!manager_->BelongsToManagerThread()) {           \
      manager_->PostToManager(FROM_HERE, [=] { call; }); \
      return;                                            \
    }                                                    \
  } while (0)

// Notifications run on the main loop; one still queued when the manager
// drops the handler at exit finds it gone and does nothing.
#define RUN_ON_MAIN_LOOP(call)                                       \
  do {                                                               \
    if (!baseutils::IsOnMainLoop()) {                                \
      std::weak_ptr<DownloadHandler> weak = weak_from_this();        \
      baseutils::PostToMainLoop(                                     \
          FROM_HERE, baseutils::NewFunctionTask([=] {                \
            if (std::shared_ptr<DownloadHandler> self = weak.lock()) \
              self->call;                                            \
          }));                                                       \
      return;                                                        \
    }                                                                \
  } while (0)

// static
int DownloadHandler::RunningLimitForIndex(int index) {
  // An index outside the table is pulled to its nearest end: -3 gives index 0 and a limit of 1, 12
  // gives index 8 and a limit of 9.
  if (index < 0)
    index = 0;
  if (index > 8)
    index = 8;
  return kRunningLimits[index];
}

// The handler must be owned by a shared_ptr: without one weak_from_this is empty, and each
// notification posted to the main loop would be dropped.
DownloadHandler::DownloadHandler(DownloadServices* manager)
    : table_(std::make_shared<DAODownloadTask>(manager)),
      manager_(manager),
      limiter_(std::make_unique<RecvSpeedControl>()) {
  if (manager_->database())
    manager_->database()->InitTable(table_);
}

DownloadHandler::~DownloadHandler() = default;

void DownloadHandler::LoadData() {
  std::vector<DownloadTaskPtr> rows;
  table_->LoadAllItems(
      [&](const DAODownloadTask::ItemList& items) { rows = items; });
  std::vector<DownloadTaskPtr> kept;
  for (const DownloadTaskPtr& task : rows) {
    SongItem song;
    // A row is of use only while its song is still known and its type is a download; other rows
    // are deleted from the table too, so they do not come back at the next load.
    if (!manager_->songs()->GetSongItemCopy(task->SongId, &song) ||
        task->Type != kDownloadTaskDownload) {
      table_->DeleteItem(task->SongId.load());
      continue;
    }
    task->Observer = this;
    task->SpeedController = this;
    kept.push_back(task);
  }
  // Creation time gives the list its order and so the order in which slots are filled; rows with
  // equal times keep the order the table returned.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const DownloadTaskPtr& a, const DownloadTaskPtr& b) {
                     return a->AddTime < b->AddTime;
                   });
  tasks_ = std::move(kept);
  PublishSnapshot();
  NotifyTaskLoaded();
}

void DownloadHandler::OnConfigChanged() {
  const DownloadSettings settings = manager_->settings();
  running_limit_ = RunningLimitForIndex(settings.max_downloading_index);
  // With 5 running and a new limit of 3 the excess is 2. The limit is already lowered here, so the
  // ends caused by the pauses below find no free slot and start nothing in exchange.
  int excess = running_count() - running_limit_;
  std::deque<DownloadTaskPtr> paused;
  // Walking from the back stops the tasks latest in the list and lets the earlier ones go on.
  // Pause changes running_ but not tasks_, so the iterators stay valid.
  for (auto it = tasks_.rbegin(); it != tasks_.rend() && excess >= 1; ++it) {
    if (running_.count((*it)->SongId) == 0)
      continue;
    DownloadTaskPtr task = *it;
    paused.push_front(task);
    Pause(task);
    --excess;
  }
  // The paused tasks go back to waiting, so they resume by themselves when slots free up;
  // push_front has restored their list order.
  for (const DownloadTaskPtr& task : paused)
    Wake(task);
  // Serves a raised limit: going from 3 to 5 starts up to two waiting tasks.
  FillSlots();
  limiter_->set_limit(
      RecvSpeedControl::LimitForIndex(settings.max_speed_index));
}

void DownloadHandler::DownloadSong(long song_id) {
  DownloadTaskPtr task = AddTask(song_id);
  if (!task)
    return;
  NotifyTaskStatusChanged(song_id,
                          static_cast<DownloadStatus>(task->State.load()));
  Wake(task);
}

DownloadTaskPtr DownloadHandler::AddTask(long song_id) {
  DownloadTaskPtr task = FindTask(song_id);
  if (task) {
    // An unfinished task, or a finished one whose file is still there, is reused, so a song has
    // one entry however often it is requested.
    if (!task->IsComplete() || FileExists(task->FilePath))
      return task;
    // The finished file is gone: download it again as a new entry.
    RemoveTask(song_id);
    // RemoveTask has taken the entry out of the list and the table but left the object to us. Size
    // and path are cleared so the new run does not inherit the finished one's, and the code below
    // lists and stores it again.
    task->FileSize = 0;
    task->Size = 0;
    task->FilePath.clear();
  } else {
    task = manager_->CreateTask(kDownloadTaskDownload, song_id, table_.get());
  }
  task->Observer = this;
  task->SpeedController = this;
  tasks_.push_back(task);
  PublishSnapshot();
  table_->InsertItem(*task);
  NotifyTaskAdded(kOperationItem, song_id);
  return task;
}

void DownloadHandler::Start(long song_id) {
  if (DownloadTaskPtr task = FindTask(song_id))
    Wake(task);
}

void DownloadHandler::StartAll() {
  std::vector<DownloadTaskPtr> tasks = tasks_;
  // Tasks are woken in list order: with a limit of 3 and five paused tasks, the first three start
  // and the other two stay waiting.
  for (const DownloadTaskPtr& task : tasks) {
    if (!task->IsComplete())
      Wake(task);
  }
}

void DownloadHandler::Stop(long song_id) {
  if (DownloadTaskPtr task = FindTask(song_id))
    Pause(task);
}

void DownloadHandler::StopAll(const std::vector<DownloadTaskPtr>& tasks) {
  std::vector<DownloadTaskPtr> running;
  for (const DownloadTaskPtr& task : tasks) {
    if (task->State >= 4)
      continue;
    // Waiting tasks are paused before any running one, so none of them can move into a slot freed
    // further down.
    if (task->State == kDownloadWaiting)
      Pause(task);
    else
      running.push_back(task);
  }
  // Each end counts this down instead of filling the slot. With three running tasks it goes 3, 2,
  // 1, 0, and even the last end starts nothing.
  stop_all_count_ = static_cast<int>(running.size());
  for (const DownloadTaskPtr& task : running)
    Pause(task);
  // An end that finds no slot returns before counting down, so a remainder is cleared here;
  // otherwise it would keep later ends from starting the next task.
  stop_all_count_ = 0;
}

void DownloadHandler::StopAllTasks() {
  StopAll(tasks_);
}

void DownloadHandler::StopList(const std::vector<long>& song_ids) {
  std::vector<DownloadTaskPtr> tasks;
  for (long id : song_ids) {
    if (DownloadTaskPtr task = FindTask(id))
      tasks.push_back(task);
  }
  StopAll(tasks);
}

void DownloadHandler::DeleteList(const std::vector<long>& song_ids,
                                 bool delete_files) {
  // Stopping the whole list first keeps one deletion from starting a download that the next
  // deletion would have to stop again.
  StopList(song_ids);
  NotifyTaskDeleted(kOperationBegin, -1);
  for (long id : song_ids)
    Delete(id, delete_files);
  NotifyTaskDeleted(kOperationEnd, -1);
}

bool DownloadHandler::Delete(long song_id, bool delete_file) {
  DownloadTaskPtr task = RemoveTask(song_id);
  if (!task)
    return false;
  // Both values are read before the release, since a task in the pool may be reset for another
  // song.
  const bool complete = task->IsComplete();
  const std::wstring path = task->FilePath;
  manager_->ReleaseTask(task);
  // A partial file goes in any case; a finished one goes only when the caller asks for it.
  if (!complete || delete_file)
    DeleteFileSilent(path);
  return true;
}

DownloadTaskPtr DownloadHandler::RemoveTask(long song_id) {
  DownloadTaskPtr task = FindTask(song_id);
  if (!task)
    return nullptr;
  // Pausing comes first so the slot is given up while the task is still listed. This may start the
  // next waiting task, but not this one, which is marked paused before the slots are filled.
  Pause(task);
  tasks_.erase(std::find(tasks_.begin(), tasks_.end(), task));
  PublishSnapshot();
  table_->DeleteItem(static_cast<int32_t>(song_id));
  NotifyTaskDeleted(kOperationItem, song_id);
  return task;
}

DownloadTaskPtr DownloadHandler::FindTask(long song_id) {
  for (const DownloadTaskPtr& task : tasks_) {
    if (task->SongId == song_id)
      return task;
  }
  return nullptr;
}

void DownloadHandler::OnTimer() {
  std::vector<DownloadTaskPtr> tasks = tasks_;
  for (const DownloadTaskPtr& task : tasks) {
    if (task->State != kDownloadDownloading)
      continue;
    DownloadSpeedInfo& info = *task->SpeedInfo;
    const uint32_t now = GetTickCount();
    // No time has passed since the last sample, and the division below would be by zero.
    if (now == info.tick)
      continue;
    // Bytes per second: 300000 new bytes in 1500 ms give 200000. The product is taken in 64 bits
    // because 5000000 bytes times 1000 no longer fits in 32.
    info.speed =
        static_cast<uint32_t>(static_cast<uint64_t>(task->Size - info.size) *
                              1000 / (now - info.tick));
    info.tick = GetTickCount();
    info.size = task->Size;
    // Sends the percentage on each timer step, even when the transfer itself has reported nothing
    // since the last one.
    OnDownloading(task->SongId, task->Percent());
  }
}

void DownloadHandler::Shutdown() {
  manager_->RunOnManagerAndWait(FROM_HERE, [this] { StopAllTasks(); });
}

std::vector<DownloadTaskPtr> DownloadHandler::Snapshot() {
  base::AutoLock lock(snapshot_lock_);
  // The list is copied but the tasks are shared, so a reader sees their fields change while it
  // works through its copy.
  return snapshot_;
}

// Must follow each change of tasks_, or readers on other threads keep the previous list.
void DownloadHandler::PublishSnapshot() {
  base::AutoLock lock(snapshot_lock_);
  snapshot_ = tasks_;
}

void DownloadHandler::Wake(const DownloadTaskPtr& task) {
  // States 1 to 3 are the ones Pause has to finish, so a task in one of them is already active and
  // must not be queued again.
  if (task->State <= 3)
    return;
  task->State = kDownloadWaiting;
  NotifyTaskStatusChanged(task->SongId, kDownloadWaiting);
  TryStart(task);
}

void DownloadHandler::TryStart(const DownloadTaskPtr& task) {
  if (running_count() >= running_limit_ || task->IsComplete() ||
      task->State != kDownloadWaiting) {
    return;
  }
  const long song_id = task->SongId;
  // The slot is taken before the start because the task's reports are looked up in running_; a
  // report without a slot is ignored.
  running_[song_id] = task;
  // On failure the check below acts only if the task still holds its slot in the waiting state.
  // Ending it marks it paused and fills the slots again, so the next waiting task is tried from
  // within this call.
  if (task->Start()) {
    NotifyTaskStatusChanged(song_id,
                            static_cast<DownloadStatus>(task->State.load()));
  } else if (running_.count(song_id) && task->State == kDownloadWaiting) {
    // The file could not be opened: end it rather than let it hold its
    // slot for ever.
    OnDownloadEnd(song_id, kFileOpenFailed);
  }
  HandlerLog(kHandlerTaskStarted,
             L"启动歌曲[%ld]下载任务，当前正在下载任务数：%d", song_id,
             running_count());
}

void DownloadHandler::FillSlots() {
  std::vector<DownloadTaskPtr> tasks = tasks_;
  for (const DownloadTaskPtr& task : tasks) {
    if (running_count() >= running_limit_)
      break;
    // Tasks that are not waiting are turned away by TryStart, so the first waiting ones in the
    // list get the free slots.
    TryStart(task);
  }
}

// Returns 0 if there was nothing to pause, 1 if a waiting task was parked and 2 if an active one
// was stopped.
int DownloadHandler::Pause(const DownloadTaskPtr& task) {
  int result = 0;
  const int state = task->State;
  if (state == kDownloadWaiting) {
    task->State = kDownloadPaused;
    result = 1;
  } else if (state >= 1 && state <= 3) {
    task->Finish();
    // Frees the slot at once; a later report of the same end finds no slot and is ignored. Code 0
    // reaches the observers as kDownloadSucceeded, so that result alone does not mean the file is
    // complete.
    OnDownloadEnd(task->SongId, 0);
    // Set again here because OnDownloadEnd returns without touching the state when the task holds
    // no slot.
    task->State = kDownloadPaused;
    result = 2;
  } else {
    return 0;
  }
  NotifyTaskStatusChanged(task->SongId, kDownloadPaused);
  return result;
}

void DownloadHandler::OnDownloadBegin(long songId) {
  RUN_ON_MANAGER_THREAD(OnDownloadBegin(songId));
  auto found = running_.find(songId);
  if (found == running_.end())
    return;
  // Until this is set, IsDownloadContinue answers false for the song.
  found->second->State = kDownloadDownloading;
  NotifyDownloadBegin(found->second);
}

void DownloadHandler::OnDownloading(long songId, uint32_t percent) {
  RUN_ON_MANAGER_THREAD(OnDownloading(songId, percent));
  auto found = running_.find(songId);
  if (found != running_.end())
    NotifyDownloading(found->second, static_cast<int>(percent));
}

void DownloadHandler::OnDownloadEnd(long songId, int endCode) {
  RUN_ON_MANAGER_THREAD(OnDownloadEnd(songId, endCode));
  auto found = running_.find(songId);
  if (found == running_.end())
    return;
  // This copy keeps the task usable after its entry in running_ is erased.
  DownloadTaskPtr task = found->second;
  // Must come before FillSlots, which would otherwise be free to start the same task again.
  task->State = kDownloadPaused;
  task->Save();
  NotifyDownloadEnd(task, endCode != 0 ? kDownloadFailed : kDownloadSucceeded);
  // running_count() is the size of this map, so the slot counts as free only after the erase.
  running_.erase(found);
  if (stop_all_count_ == 0)
    FillSlots();
  else
    --stop_all_count_;
  HandlerLog(kHandlerTaskEnded, L"歌曲[%ld]下载结束[状态:%d]，当前任务数：%d",
             songId, endCode, running_count());
}

bool DownloadHandler::IsDownloadContinue(long songId) {
  // A song that holds no running slot was stopped or ended: its bytes are
  // no longer wanted (nor when the manager's thread is gone).
  bool answer = false;
  // The worker blocks until the body has run, which is why the locals can be captured by
  // reference.
  manager_->RunOnManagerAndWait(FROM_HERE, [&] {
    auto found = running_.find(songId);
    answer =
        found != running_.end() && found->second->State == kDownloadDownloading;
  });
  return answer;
}

uint32_t DownloadHandler::SpeedControl(uint32_t bytes) {
  // There is no hop here: the limiter works on the thread of whoever asks.
  return limiter_->SpeedControl(bytes);
}

// Called off the main loop, each Notify method only posts itself and returns; observers run in the
// second pass, so callers cannot count on them having finished.
void DownloadHandler::NotifyTaskLoaded() {
  RUN_ON_MAIN_LOOP(NotifyTaskLoaded());
  FOR_EACH_OBSERVER(DownloadTaskChangedObserver, task_observers_,
                    OnDownloadTaskLoaded());
}

void DownloadHandler::NotifyTaskAdded(OperationStep step, long song_id) {
  RUN_ON_MAIN_LOOP(NotifyTaskAdded(step, song_id));
  FOR_EACH_OBSERVER(DownloadTaskChangedObserver, task_observers_,
                    OnDownloadTaskAdded(step, song_id));
}

void DownloadHandler::NotifyTaskDeleted(OperationStep step, long song_id) {
  RUN_ON_MAIN_LOOP(NotifyTaskDeleted(step, song_id));
  FOR_EACH_OBSERVER(DownloadTaskChangedObserver, task_observers_,
                    OnDownloadTaskDeleted(step, song_id));
}

// The status travels by value, so observers get the one that was set at the time, even if the task
// has moved on since.
void DownloadHandler::NotifyTaskStatusChanged(long song_id,
                                              DownloadStatus status) {
  RUN_ON_MAIN_LOOP(NotifyTaskStatusChanged(song_id, status));
  FOR_EACH_OBSERVER(DownloadTaskChangedObserver, task_observers_,
                    OnDownloadTaskStatusChanged(song_id, status));
}

// The posted call holds its own reference, so the task stays alive until the observers have run,
// even if it is deleted meanwhile.
void DownloadHandler::NotifyDownloadBegin(DownloadTaskPtr task) {
  RUN_ON_MAIN_LOOP(NotifyDownloadBegin(task));
  FOR_EACH_OBSERVER(DownloadProgressObserver, progress_observers_,
                    DownloadBegin(task));
}

void DownloadHandler::NotifyDownloading(DownloadTaskPtr task, int percent) {
  RUN_ON_MAIN_LOOP(NotifyDownloading(task, percent));
  FOR_EACH_OBSERVER(DownloadProgressObserver, progress_observers_,
                    DownloadProgress(task, percent));
}

void DownloadHandler::NotifyDownloadEnd(DownloadTaskPtr task,
                                        DownloadResult result) {
  RUN_ON_MAIN_LOOP(NotifyDownloadEnd(task, result));
  FOR_EACH_OBSERVER(DownloadProgressObserver, progress_observers_,
                    DownloadEnd(task, result));
}

// Defined for this file alone: the build may compile it with others.
#undef RUN_ON_MAIN_LOOP
#undef RUN_ON_MANAGER_THREAD
