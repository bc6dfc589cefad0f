/*
 * Fetches songs for online playback and keeps the finished ones as a disk cache of limited size. A
 * play request or a far seek creates or reuses a task and starts it through StartCacheTask, which
 * leaves that task alone in caching_. The task's reports hop to the manager's thread, where a
 * complete task goes to the back of cached_ and the folder is trimmed. Observers are then told on
 * the main loop. Table rows follow the tasks, and LoadData rebuilds cached_ from them.
 */
#include "core/download/cache_handler.h"

#include <algorithm>
#include <map>
#include <utility>

#include "base/tracked.h"
#include "common/format_util.h"
#include "common/log_output.h"
#include "common/path_util.h"
#include "common/thread_in_self.h"
#include "core/database/database_manager.h"
#include "core/songcenter/song_item_center.h"
#include "platform/kernel.h"

namespace {

const wchar_t kCacheLogFile[] = L"core\\download\\CacheHandler";
// A seek this far beyond the fetch point waits for the fetch to get there.
const uint32_t kSeekSlack = 5120;
const wchar_t kCacheSuffix[] = L".qirvo";

// The records, each at a place of its own in the log.
const qirvo::LogPosition kCacheQueues = {0, kCacheLogFile, 140};
const qirvo::LogPosition kSeekAsked = {0, kCacheLogFile, 175};
const qirvo::LogPosition kSeekWithoutTask = {3, kCacheLogFile, 182};
const qirvo::LogPosition kCacheFromPosition = {0, kCacheLogFile, 201};
const qirvo::LogPosition kCacheFolderSize = {0, kCacheLogFile, 247};
const qirvo::LogPosition kCacheFileDeleted = {0, kCacheLogFile, 255};

template <typename... Args>
void CacheLog(const qirvo::LogPosition& position,
              const wchar_t* format,
              Args... args) {
  qirvo::WriteLog(position, format, args...);
}

bool IsCacheFile(const std::wstring& path) {
  // The count leaves out the terminating NUL, which gives 6 here. A path made of the suffix alone
  // is not a match.
  const size_t suffix = sizeof(kCacheSuffix) / sizeof(wchar_t) - 1;
  return path.size() > suffix &&
         path.compare(path.size() - suffix, suffix, kCacheSuffix) == 0;
}

}  // namespace

// Runs the calling report on the manager's thread: a transfer's report
// arrives on a network worker and hops there with its arguments.
#define RUN_ON_MANAGER_THREAD(call)                      \
  do {                                                   \
    if (!manager_->BelongsToManagerThread()) {           \
      manager_->PostToManager(FROM_HERE, [=] { call; }); \
      return;                                            \
    }                                                    \
  } while (0)

// table_ is built from the parameter, not from manager_, so the order of the members doesn't
// matter. Without a database the table is not initialized here.
CacheHandler::CacheHandler(DownloadServices* manager)
    : table_(std::make_shared<DAOCacheTask>(manager)), manager_(manager) {
  if (manager_->database())
    manager_->database()->InitTable(table_);
}

CacheHandler::~CacheHandler() = default;

// Rebuilds cached_ from the table. Rows are collected first and deleted only after LoadAllItems
// has returned, so the table isn't changed while it is being read. A row goes if its song is
// unknown or its fetch never completed.
void CacheHandler::LoadData() {
  std::vector<DownloadTaskPtr> kept;
  table_->LoadAllItems([&](const DAOCacheTask::ItemList& items) {
    for (const DownloadTaskPtr& task : items)
      kept.push_back(task);
  });
  std::vector<DownloadTaskPtr> tasks;
  for (const DownloadTaskPtr& task : kept) {
    SongItem song;
    if (!manager_->songs()->GetSongItemCopy(task->SongId, &song) ||
        !task->IsComplete()) {
      table_->DeleteItem(task->SongId.load());
      continue;
    }
    task->Observer = this;
    tasks.push_back(task);
  }
  // Oldest first, in line with OnDownloadEnd, which appends. Tasks with equal times keep the order
  // in which they were loaded.
  std::stable_sort(tasks.begin(), tasks.end(),
                   [](const DownloadTaskPtr& a, const DownloadTaskPtr& b) {
                     return a->AddTime < b->AddTime;
                   });
  cached_.assign(tasks.begin(), tasks.end());
}

DownloadStreamPtr CacheHandler::FindDownloadStream(long song_id) {
  for (const DownloadStreamPtr& stream : streams_) {
    if (stream->song_id() == song_id)
      return stream;
  }
  return nullptr;
}

// Looks in cached_ before caching_, so a task that is in both lists is found as a cached one.
DownloadTaskPtr CacheHandler::FindCacheTask(long song_id) {
  for (const DownloadTaskPtr& task : cached_) {
    if (task->SongId == song_id)
      return task;
  }
  return CachingTask(song_id);
}

DownloadTaskPtr CacheHandler::CachingTask(long song_id) {
  for (const DownloadTaskPtr& task : caching_) {
    if (task->SongId == song_id)
      return task;
  }
  return nullptr;
}

// Takes the task out of one list and the table, then hands it to the manager. Callers that may
// hold the running fetch call StopFront first.
void CacheHandler::RemoveCacheTask(long song_id) {
  DownloadTaskPtr task = FindCacheTask(song_id);
  if (!task)
    return;
  auto in_cached = std::find(cached_.begin(), cached_.end(), task);
  if (in_cached != cached_.end()) {
    cached_.erase(in_cached);
  } else {
    // FindCacheTask found the task and it isn't in cached_, so it must be in caching_ and find
    // can't return end().
    caching_.erase(std::find(caching_.begin(), caching_.end(), task));
  }
  table_->DeleteItem(task->SongId.load());
  manager_->ReleaseTask(task);
}

void CacheHandler::DownloadForPlayOnline(long song_id, int32_t request) {
  DownloadStreamPtr stream = FindDownloadStream(song_id);
  if (!stream)
    stream = std::make_shared<DownloadStream>(song_id);
  // Keeps the two latest entries. Pushing a listed stream again renews it: with A and B held, a
  // request for A gives A, B, A, and dropping the front leaves B, A.
  streams_.push_back(stream);
  if (streams_.size() > 2)
    streams_.pop_front();
  DownloadTaskPtr task = FindCacheTask(song_id);
  if (task && !task->IsComplete()) {
    // A fetch gets a task of its own: the reports of the earlier one, still
    // on their way, name the earlier request.
    if (CachingTask(song_id) == task)
      StopFront();
    RemoveCacheTask(song_id);
    task = nullptr;
  }
  // A complete task is reused: it keeps its place in cached_ while StartCacheTask also puts it in
  // caching_.
  if (!task) {
    task =
        manager_->CreateTask(kDownloadTaskOnlineListen, song_id, table_.get());
    table_->InsertItem(*task);
  }
  // Set before the start, so the fetch runs under the new request from the beginning.
  task->PlayRequest = request;
  StartCacheTask(task, stream, 0);
  CacheLog(kCacheQueues,
           L"正在缓存队列任务数：%u，已完整缓存队列任务数：%u，下载流：%u",
           static_cast<unsigned>(caching_.size()),
           static_cast<unsigned>(cached_.size()),
           static_cast<unsigned>(streams_.size()));
}

// Ends the fetch at the front of caching_ but leaves the task in the list unless the end report
// moves it. A waiting task is only marked paused, without Finish or a report.
void CacheHandler::StopFront() {
  if (caching_.empty())
    return;
  // A copy, not a reference: OnDownloadEnd can take the task out of caching_ while it is still
  // used here.
  DownloadTaskPtr front = caching_.front();
  if (front->State >= 4)
    return;
  if (front->State != kDownloadWaiting) {
    front->Finish();
    if (front->Observer)
      front->Observer->OnDownloadEnd(front->SongId, 0);
  }
  front->State = kDownloadPaused;
}

void CacheHandler::StartCacheTask(const DownloadTaskPtr& task,
                                  const DownloadStreamPtr& stream,
                                  uint32_t position) {
  task->Observer = this;
  // The running fetch ends before the task takes its new stream and place.
  StopFront();
  task->SetStream(position, stream);
  // Drops the stopped task from the list but not its table row; LoadData deletes rows of
  // incomplete tasks.
  caching_.clear();
  caching_.push_front(task);
  // Must follow StopFront, which may just have paused this same task if it was at the front.
  task->State = kDownloadWaiting;
  task->Start();
}

// Decides whether the current fetch will serve the seek or a new one must start. A new fetch
// begins after the bytes the stream already holds from that position, so they aren't fetched
// twice.
void CacheHandler::SetCachePosition(long song_id, uint32_t position) {
  CacheLog(kSeekAsked, L"SongId[%ld] will seek position: %u", song_id,
           position);
  DownloadStreamPtr stream = FindDownloadStream(song_id);
  if (!stream)
    return;
  DownloadTaskPtr task = FindCacheTask(song_id);
  if (!task) {
    CacheLog(kSeekWithoutTask, L"--- Not Found SongId[%lld]old task",
             static_cast<long long>(song_id));
    return;
  }
  // The fetch has covered StartOffset up to this point. With an end of 10000, a seek to 4000 with
  // 6000 bytes available needs nothing new; with only 1000 available, a fetch starts at 5000.
  const uint32_t end = task->StartOffset + task->Size;
  uint32_t available = 0;
  if (position < end) {
    available = stream->GetAvailableFrom(position);
    // Widened to 64 bits so that the sum can't wrap.
    if (available != 0 && uint64_t{position} + available >= end)
      return;
  } else {
    // The distance is rounded down to whole 1024-byte blocks before the comparison. A seek 6143
    // bytes ahead counts as 5120 and waits; one 6144 bytes ahead starts a new fetch.
    if (((position - end) / 1024) * 1024 <= kSeekSlack)
      return;
    available = stream->GetAvailableFrom(position);
  }
  const uint32_t new_position = position + available;
  if (CachingTask(song_id) == task)
    StopFront();
  RemoveCacheTask(song_id);
  CacheLog(kCacheFromPosition, L"歌曲[%ld]从新位置[%u]开始缓存下载..", song_id,
           new_position);
  DownloadTaskPtr fresh =
      manager_->CreateTask(kDownloadTaskOnlineListen, song_id, table_.get());
  // The seek belongs to the same playback, so the request carries over. The local pointer keeps
  // the old task readable after its removal.
  fresh->PlayRequest = task->PlayRequest.load();
  table_->InsertItem(*fresh);
  StartCacheTask(fresh, stream, new_position);
}

void CacheHandler::OnTimer() {
  for (const DownloadTaskPtr& task : caching_) {
    DownloadSpeedInfo& info = *task->SpeedInfo;
    const uint32_t now = GetTickCount();
    // No time has passed since the last sample, and the division below would be by zero.
    if (now == info.tick)
      continue;
    // Bytes per second from a span in milliseconds: 51200 bytes in 500 ms give 102400. The product
    // is 64-bit, since 32 bits would overflow above about 4.29 million bytes.
    info.speed =
        static_cast<uint32_t>(static_cast<uint64_t>(task->Size - info.size) *
                              1000 / (now - info.tick));
    info.tick = GetTickCount();
    info.size = task->Size;
    OnDownloading(task->SongId, task->Percent());
  }
}

void CacheHandler::StopAll() {
  // Stopping the front is enough, because StartCacheTask leaves a single task in caching_.
  StopFront();
}

// Deletes the oldest cache files until the total is within the limit. With files of 300, 200 and
// 100 bytes, oldest first, and a limit of 350, only the first goes. A limit of 0 empties the cache
// and is the one case in which the clean observers are told.
void CacheHandler::CleanCache(int64_t limit) {
  const std::wstring folder = manager_->settings().cache_folder;
  if (limit == 0)
    NotifyCacheCleanBegin(folder);
  // Only the cache's own files count and go: the folder is the user's
  // choice and may hold other files.
  std::multimap<std::pair<int64_t, std::wstring>, int64_t> files;
  int64_t folder_size = 0;
  if (!folder.empty()) {
    ComputeDirectorySize(folder, [&](const std::wstring& path,
                                     const file_util::FileInfo& info) {
      if (!IsCacheFile(path))
        return;
      folder_size += info.size;
      // Keyed by creation time and then path, so begin() is the oldest file and ties have a fixed
      // order.
      files.emplace(std::make_pair(info.creation_time.ToInternalValue(), path),
                    info.size);
    });
  }
  CacheLog(kCacheFolderSize,
           L"缓存目录大小要求最大为 %ls，当前缓存目录大小为 %ls",
           FormatFileSize(limit).c_str(), FormatFileSize(folder_size).c_str());
  while (folder_size > limit && !files.empty()) {
    auto first = files.begin();
    const std::wstring path = first->first.second;
    const int64_t size = first->second;
    // A file that can't be deleted still counts towards the size, so the loop goes on to the next
    // one. Each round erases one entry, which guarantees an end.
    if (DeleteFileSilent(path)) {
      folder_size -= size;
      CacheLog(kCacheFileDeleted, L"删除缓存文件 %ls(%ls), 当前大小 %ls",
               path.c_str(), FormatFileSize(size).c_str(),
               FormatFileSize(folder_size).c_str());
      if (limit == 0)
        NotifyCacheCleaning(path);
      for (auto it = cached_.begin(); it != cached_.end(); ++it) {
        if ((*it)->FilePath == path) {
          // The copy keeps the task alive past the erase, which invalidates the iterator; hence
          // also the break.
          DownloadTaskPtr task = *it;
          cached_.erase(it);
          table_->DeleteItem(task->SongId.load());
          manager_->ReleaseTask(task);
          break;
        }
      }
    }
    files.erase(first);
  }
  if (limit == 0)
    NotifyCacheCleanEnd();
}

void CacheHandler::OnDownloadBegin(long songId) {
  // On another thread the macro posts the call and returns, so the lines below run only on the
  // manager's thread. They use the task lists without a lock and depend on this.
  RUN_ON_MANAGER_THREAD(OnDownloadBegin(songId));
  if (DownloadTaskPtr task = CachingTask(songId))
    NotifyCacheBegin(task);
}

void CacheHandler::OnDownloading(long songId, uint32_t percent) {
  RUN_ON_MANAGER_THREAD(OnDownloading(songId, percent));
  if (DownloadTaskPtr task = CachingTask(songId))
    NotifyCaching(task, static_cast<int>(percent));
}

void CacheHandler::OnDownloadEnd(long songId, int endCode) {
  RUN_ON_MANAGER_THREAD(OnDownloadEnd(songId, endCode));
  DownloadTaskPtr task = CachingTask(songId);
  if (!task)
    return;
  // Code 0 alone doesn't mean a whole file, since StopFront also reports 0 for a fetch it cuts
  // short.
  if (endCode == 0 && task->IsComplete()) {
    auto in_cached = std::find(cached_.begin(), cached_.end(), task);
    // A cached song that was played again is already here; erasing and appending it moves it to
    // the back.
    if (in_cached != cached_.end()) {
      cached_.erase(in_cached);
    } else {
      caching_.erase(std::find(caching_.begin(), caching_.end(), task));
    }
    cached_.push_back(task);
    CleanCache(manager_->settings().cache_limit);
  }
  NotifyCacheEnd(task, endCode != 0 ? kDownloadFailed : kDownloadSucceeded);
}

// A fetch is never ended through this answer; StopFront does that.
bool CacheHandler::IsDownloadContinue(long songId) {
  return true;
}

// Notifications run on the main loop; one still queued when the manager
// drops the handler at exit finds it gone and does nothing.
#define RUN_ON_MAIN_LOOP(call)                                    \
  do {                                                            \
    if (!baseutils::IsOnMainLoop()) {                             \
      std::weak_ptr<CacheHandler> weak = weak_from_this();        \
      baseutils::PostToMainLoop(                                  \
          FROM_HERE, baseutils::NewFunctionTask([=] {             \
            if (std::shared_ptr<CacheHandler> self = weak.lock()) \
              self->call;                                         \
          }));                                                    \
      return;                                                     \
    }                                                             \
  } while (0)

// The arguments are taken by value because the queued closure copies them, which keeps the task
// alive until the main loop runs it. The handler must be owned by a shared_ptr, or the weak
// pointer is empty and a queued notification is lost.
void CacheHandler::NotifyCacheBegin(DownloadTaskPtr task) {
  RUN_ON_MAIN_LOOP(NotifyCacheBegin(task));
  FOR_EACH_OBSERVER(CacheProgressObserver, progress_observers_,
                    OnCacheBegin(task));
}

void CacheHandler::NotifyCaching(DownloadTaskPtr task, int percent) {
  RUN_ON_MAIN_LOOP(NotifyCaching(task, percent));
  FOR_EACH_OBSERVER(CacheProgressObserver, progress_observers_,
                    OnCaching(task, percent));
}

void CacheHandler::NotifyCacheEnd(DownloadTaskPtr task, DownloadResult result) {
  // On the main loop the posted call enters this method again, passes the check and reaches the
  // observers.
  RUN_ON_MAIN_LOOP(NotifyCacheEnd(task, result));
  FOR_EACH_OBSERVER(CacheProgressObserver, progress_observers_,
                    OnCacheEnd(task, result));
}

void CacheHandler::NotifyCacheCleanBegin(std::wstring folder) {
  RUN_ON_MAIN_LOOP(NotifyCacheCleanBegin(folder));
  FOR_EACH_OBSERVER(CacheCleanEventObserver, clean_observers_,
                    OnCacheCleanBegin(folder));
}

void CacheHandler::NotifyCacheCleaning(std::wstring path) {
  RUN_ON_MAIN_LOOP(NotifyCacheCleaning(path));
  FOR_EACH_OBSERVER(CacheCleanEventObserver, clean_observers_,
                    OnCacheCleaning(path));
}

// Sent even if some files couldn't be deleted, so each begin notice is paired with an end.
void CacheHandler::NotifyCacheCleanEnd() {
  RUN_ON_MAIN_LOOP(NotifyCacheCleanEnd());
  FOR_EACH_OBSERVER(CacheCleanEventObserver, clean_observers_,
                    OnCacheCleanEnd());
}

// Defined for this file alone: the build may compile it with others.
#undef RUN_ON_MAIN_LOOP
#undef RUN_ON_MANAGER_THREAD
