/*
 * Gives the program one entry to downloads and to the online-listen cache. Most public calls are
 * passed to the manager's own thread, where one handler runs the kept downloads and the other the
 * cache. In return it serves both handlers with tasks from a pool, file names built from song
 * data, and ways to reach that thread. Requests that may start a transfer also start a one-second
 * timer that drives both handlers. Teardown follows a strict order: stop the work, wait for
 * transfer events, stop the thread, then drop the handlers.
 */
#include "core/download/download_manager.h"

#include <stdio.h>
#include <time.h>
#include <unistd.h>
#include <wchar.h>

#include <utility>

#include "base/time.h"
#include "base/tracked.h"
#include "core/Config/config_ex.h"
#include "core/database/database_manager.h"
#include "core/download/cache_handler.h"
#include "core/download/download_handler.h"
#include "core/songcenter/song_item_center.h"
#include "core/songurl/song_url_center.h"

namespace {

// The path builders call the settings source anew each time, so with this one a changed folder
// applies from the next path built.
DownloadManager::Settings ReadConfig() {
  DownloadManager::Settings settings;
  ConfigEx* config = ConfigEx::GetInstance();
  settings.download_folder = config->GetFolder(kConfigDownloadDirectory, false);
  settings.cache_folder = config->GetFolder(kConfigCacheDirectory, false);
  settings.max_downloading_index = config->GetInt(kConfigMaxDownloadingCount);
  settings.max_speed_index = config->GetInt(kConfigMaxDownloadSpeedIndex);
  settings.cache_limit = config->GetInt64(kConfigCacheLimitSizeInByte);
  return settings;
}

int64_t NowSeconds() {
  return static_cast<int64_t>(time(nullptr));
}

// The last creation time handed out; one value for the whole process.
int64_t g_last_add_time = 0;

// The fixed name buffer of 260 characters holds 259 and the terminator.
const size_t kMaxName = 259;

// A name of 300 characters keeps its first 259; shorter ones pass unchanged. Callers pass whole
// paths, so the folder counts towards the limit.
std::wstring Cut(std::wstring name) {
  if (name.size() > kMaxName)
    name.resize(kMaxName);
  return name;
}

}  // namespace

// ---------------------------------------------------------------------------
// Pool.

DownloadTaskPtr DownloadTaskPool::Take(long song_id,
                                       int32_t type,
                                       DAODownloadTask* table,
                                       DownloadServices* manager) {
  // Put appends with the current time, so the front has rested longest; if it is not ready, no
  // other is. With the clock in seconds, a task put back at 1000 can be taken from 1060 on.
  if (!tasks_.empty() && clock_() - tasks_.front().first >= 60) {
    DownloadTaskPtr task = tasks_.front().second;
    tasks_.pop_front();
    task->Reset(song_id, type, table);
    return task;
  }
  return std::make_shared<DownloadTask>(song_id, type, table, manager);
}

// Each task may be put back once per use: a second entry would hand the same object to two songs.
// The stream is detached first so that a resting task does not hold on to it.
void DownloadTaskPool::Put(const DownloadTaskPtr& task) {
  task->SetStream(0, nullptr);
  tasks_.emplace_back(clock_(), task);
}

// ---------------------------------------------------------------------------
// Manager.

DownloadManager::DownloadManager()
    : DownloadManager(DatabaseManager::GetInstance(),
                      SongItemCenter::GetInstance(),
                      SongUrlCenter::GetInstance(),
                      &ReadConfig) {}

DownloadManager::DownloadManager(DatabaseManager* database,
                                 SongItemCenter* songs,
                                 SongUrlCenter* urls,
                                 SettingsSource settings)
    : baseutils::ThreadInSelf("DownloadManager"),
      database_(database),
      songs_(songs),
      urls_(urls),
      settings_(std::move(settings)),
      pool_(std::make_shared<DownloadTaskPool>(&NowSeconds)),
      events_left_(&events_lock_) {
  // The handlers are made last because they call back into this object while being built: the
  // download handler asks for the database at once. They need shared ownership for the weak
  // references in their notifications.
  download_handler_ = std::make_shared<DownloadHandler>(this);
  cache_handler_ = std::make_shared<CacheHandler>(this);
}

DownloadManager::~DownloadManager() {
  RunAndWait(FROM_HERE, [this] {
    // Stopped on the thread that starts it and before anything else, so no timer step runs into
    // handlers that are shutting down.
    timer_.Stop();
    cache_handler_->StopAll();
  });
  download_handler_->Shutdown();
  // Every transfer has ended now; an event still inside a task finishes
  // (its waits for this thread still answered) before the handlers go.
  {
    base::AutoLock hold(events_lock_);
    // A loop, since a wait can return without the count having reached zero; the lock is released
    // while waiting, so LeaveTransferEvent can get in.
    while (events_inside_ != 0)
      events_left_.Wait();
  }
  // Reports still queued find the handlers alive.
  StopThread();
  // With the thread stopped, none of its queued calls can still use the plain pointers to the
  // handlers. The pool goes after them because they return tasks to it.
  cache_handler_.reset();
  download_handler_.reset();
  pool_.reset();
}

template <typename F>
void DownloadManager::RunOnSelf(const tracked_objects::Location& from_here,
                                F body) {
  // On the manager's thread the body runs at once, inside the current call; from elsewhere it is
  // queued and the caller goes on. A body must therefore own its arguments and not refer to the
  // caller's locals.
  if (BelongsToSelfThread()) {
    body();
    return;
  }
  PostToSelf(from_here, baseutils::NewFunctionTask(std::move(body)));
}

// Must be paired with LeaveTransferEvent: the destructor waits until the count is back at zero,
// and a missing leave would keep it there.
void DownloadManager::EnterTransferEvent() {
  base::AutoLock hold(events_lock_);
  ++events_inside_;
}

void DownloadManager::LeaveTransferEvent() {
  base::AutoLock hold(events_lock_);
  if (--events_inside_ == 0)
    events_left_.Broadcast();
}

bool DownloadManager::BelongsToManagerThread() {
  return BelongsToSelfThread();
}

void DownloadManager::PostToManager(const tracked_objects::Location& from,
                                    std::function<void()> body) {
  // Queues the body even when called on the manager's thread, unlike RunOnSelf.
  PostToSelf(from, baseutils::NewFunctionTask(std::move(body)));
}

void DownloadManager::RunOnManagerAndWait(const tracked_objects::Location& from,
                                          const std::function<void()>& body) {
  RunAndWait(from, body);
}

void DownloadManager::LoadData() {
  RunOnSelf(FROM_HERE, [this] {
    download_handler_->LoadData();
    cache_handler_->LoadData();
  });
}

void DownloadManager::OnConfigChanged() {
  RunOnSelf(FROM_HERE, [this] { download_handler_->OnConfigChanged(); });
}

void DownloadManager::Start(long song_id) {
  RunOnSelf(FROM_HERE, [this, song_id] {
    // Started from inside the body, so the timer is only ever touched on the manager's thread.
    StartTimer();
    download_handler_->Start(song_id);
  });
}

void DownloadManager::Stop(long song_id) {
  RunOnSelf(FROM_HERE, [this, song_id] { download_handler_->Stop(song_id); });
}

void DownloadManager::StartAll() {
  RunOnSelf(FROM_HERE, [this] {
    StartTimer();
    download_handler_->StartAll();
  });
}

void DownloadManager::StopAll() {
  RunOnSelf(FROM_HERE, [this] { download_handler_->StopAllTasks(); });
}

void DownloadManager::DownloadSong(long song_id) {
  RunOnSelf(FROM_HERE, [this, song_id] {
    StartTimer();
    // The begin and end steps carry -1 in place of a song and let observers treat what lies
    // between as one change. For a song already listed there may be no item between them.
    download_handler_->NotifyTaskAdded(kOperationBegin, -1);
    download_handler_->DownloadSong(song_id);
    download_handler_->NotifyTaskAdded(kOperationEnd, -1);
  });
}

void DownloadManager::DownloadSongList(std::vector<long> song_ids) {
  RunOnSelf(FROM_HERE, [this, song_ids] {
    StartTimer();
    // An empty list sends no begin and end pair.
    if (song_ids.empty())
      return;
    download_handler_->NotifyTaskAdded(kOperationBegin, -1);
    for (long id : song_ids)
      download_handler_->DownloadSong(id);
    download_handler_->NotifyTaskAdded(kOperationEnd, -1);
  });
}

void DownloadManager::DeleteDownloadSong(long song_id, bool delete_file) {
  RunOnSelf(FROM_HERE, [this, song_id, delete_file] {
    download_handler_->NotifyTaskDeleted(kOperationBegin, -1);
    download_handler_->Delete(song_id, delete_file);
    download_handler_->NotifyTaskDeleted(kOperationEnd, -1);
  });
}

void DownloadManager::DeleteDownloadSongList(std::vector<long> song_ids,
                                             bool delete_files) {
  RunOnSelf(FROM_HERE, [this, song_ids, delete_files] {
    // DeleteList sends its own begin and end steps, so none are added here.
    download_handler_->DeleteList(song_ids, delete_files);
  });
}

void DownloadManager::DownloadForPlayOnline(long song_id) {
  DownloadForPlayOnline(song_id, 0);
}

void DownloadManager::DownloadForPlayOnline(long song_id, int32_t request) {
  RunOnSelf(FROM_HERE, [this, song_id, request] {
    StartTimer();
    cache_handler_->DownloadForPlayOnline(song_id, request);
  });
}

void DownloadManager::SetCachePosition(long song_id, uint32_t position) {
  RunOnSelf(FROM_HERE, [this, song_id, position] {
    cache_handler_->SetCachePosition(song_id, position);
  });
}

void DownloadManager::CleanCached() {
  RunOnSelf(FROM_HERE, [this] { cache_handler_->CleanCache(0); });
}

DownloadTaskPtr DownloadManager::FindDownloadTask(long song_id) {
  DownloadTaskPtr task;
  // The search runs on the manager's thread because the list is changed there. The returned
  // pointer keeps the task alive, but its state can change as soon as the wait is over.
  RunAndWait(FROM_HERE, [&] { task = download_handler_->FindTask(song_id); });
  return task;
}

std::shared_ptr<Iterator<DownloadTask>>
DownloadManager::GetDownloadTaskIterator() {
  // The iterator walks a copy of the list, so songs added or deleted later do not show in it, and
  // the caller need not wait for the manager's thread.
  return std::make_shared<DownloadTaskIterator>(download_handler_->Snapshot());
}

int DownloadManager::GetDownloadingCount() {
  int count = 0;
  std::shared_ptr<Iterator<DownloadTask>> it = GetDownloadTaskIterator();
  for (it->First(); !it->IsDone(); it->Next()) {
    DownloadTaskPtr task = it->CurrentItem();
    // Counts the unfinished tasks, waiting and paused ones included: of five tasks with two
    // complete the result is 3, however many hold a slot.
    if (task && !task->IsComplete())
      ++count;
  }
  return count;
}

// The observer methods change the handlers' lists directly on the calling thread. The download
// handler walks its lists on the main loop, so observers are best added and removed there.
void DownloadManager::AddDownloadProgressObserver(
    DownloadProgressObserver* observer) {
  download_handler_->progress_observers().AddObserver(observer);
}
void DownloadManager::RemoveDownloadProgressObserver(
    DownloadProgressObserver* observer) {
  download_handler_->progress_observers().RemoveObserver(observer);
}
void DownloadManager::AddDownloadTaskChangedObserver(
    DownloadTaskChangedObserver* observer) {
  download_handler_->task_observers().AddObserver(observer);
}
void DownloadManager::RemoveDownloadTaskChangedObserver(
    DownloadTaskChangedObserver* observer) {
  download_handler_->task_observers().RemoveObserver(observer);
}
void DownloadManager::AddCacheProgressObserver(
    CacheProgressObserver* observer) {
  cache_handler_->progress_observers().AddObserver(observer);
}
void DownloadManager::RemoveCacheProgressObserver(
    CacheProgressObserver* observer) {
  cache_handler_->progress_observers().RemoveObserver(observer);
}
void DownloadManager::AddCacheCleanEventObserver(
    CacheCleanEventObserver* observer) {
  cache_handler_->clean_observers().AddObserver(observer);
}
void DownloadManager::RemoveCacheCleanEventObserver(
    CacheCleanEventObserver* observer) {
  cache_handler_->clean_observers().RemoveObserver(observer);
}

// static
std::wstring DownloadManager::SanitizeFileName(const std::wstring& name) {
  std::wstring clean = name;
  for (wchar_t& c : clean) {
    // wcschr also matches the terminating zero of its set, hence the test for c. Each forbidden
    // character becomes one space, so the length stays the same: "a/b: c?" turns into "a b  c ".
    if (wcschr(L"/\\:?*\"<>|", c) && c != 0)
      c = L' ';
  }
  return clean;
}

std::wstring DownloadManager::GetDisplayName(long song_id,
                                             const std::wstring& extension) {
  SongItem song;
  if (!songs_->GetSongItemCopy(song_id, &song))
    song.SongId = static_cast<int32_t>(song_id);
  // A given extension wins over the song's own format. It comes without a dot, which is added
  // below.
  const std::wstring ext = extension.empty() ? song.FileFormat : extension;
  // Singer "S", title "T" and format "mp3" give "S - T.mp3". Cleaning the joined name also covers
  // separators inside the singer or title.
  return Cut(SanitizeFileName(song.Singer + L" - " + song.Title + L"." + ext));
}

std::wstring DownloadManager::GetBaseName(long song_id) {
  SongItem song;
  // A nonzero MusicId such as 4711 gives the name "4711", which does not depend on the title;
  // without one the display name has to serve.
  if (songs_->GetSongItemCopy(song_id, &song) && song.MusicId != 0)
    return std::to_wstring(song.MusicId);
  return GetDisplayName(song_id, std::wstring());
}

std::wstring DownloadManager::GetDownloadTempPath(long song_id) {
  // The name is appended directly, so the folder must end with its separator. The suffix keeps a
  // file in progress apart from the final path.
  return Cut(settings_().download_folder + GetBaseName(song_id) +
             L".qirvo.dl!");
}

std::wstring DownloadManager::GetDownloadFinalPath(long song_id) {
  return Cut(settings_().download_folder +
             GetDisplayName(song_id, std::wstring()));
}

std::wstring DownloadManager::GetCachePath(long song_id) {
  return Cut(settings_().cache_folder + GetBaseName(song_id) + L".qirvo");
}

DownloadTaskPtr DownloadManager::CreateTask(int32_t type,
                                            long song_id,
                                            DAODownloadTask* table) {
  DownloadTaskPtr task = pool_->Take(song_id, type, table, this);
  int64_t now = base::Time::Now().ToInternalValue();
  // Keeps creation times strictly rising, so sorting by them after a restart of the list gives the
  // order of creation. If the last time was 1000 and the clock shows 1000 or has been set back to
  // 990, the task gets 1001. The shared value has no lock, so tasks must be created on one thread.
  if (now <= g_last_add_time)
    now = g_last_add_time + 1;
  g_last_add_time = now;
  task->AddTime = now;
  return task;
}

void DownloadManager::ReleaseTask(const DownloadTaskPtr& task) {
  pool_->Put(task);
}

void DownloadManager::StartTimer() {
  // Each starting request comes through here; leaving a running timer alone keeps frequent
  // requests from putting off its next step.
  if (timer_.IsRunning())
    return;
  timer_.Start(FROM_HERE, base::TimeDelta::FromSeconds(1), this,
               &DownloadManager::OnTimer);
}

void DownloadManager::OnTimer() {
  download_handler_->OnTimer();
  cache_handler_->OnTimer();
}

void DownloadManager::SleepForSpeedControl() {
  // usleep counts in microseconds, so this holds the calling thread for 20 ms.
  usleep(20 * 1000);
}

void DownloadManager::WaitForIdle() {
  // The empty body only marks a point in the thread's work; anything posted after it may still be
  // pending when the wait ends.
  RunAndWait(FROM_HERE, [] {});
}

void DownloadManager::RunTimerStepForTesting() {
  // Runs on the manager's thread like a real timer step, since the handlers' lists belong to it,
  // and returns when the step is done.
  RunAndWait(FROM_HERE, [this] { OnTimer(); });
}
