/*
 * Carries one song from the network into a file (a download) or into the memory stream that
 * playback reads (online listening), and keeps its record in a table. Start() picks the path, and
 * both end in SendRequestLocked(), which gives each request a new transfer number. The HTTP
 * callback hands its events back with that number, and an event whose number is no longer current
 * is dropped. |transfer_lock_| guards the number, the open file and the stream pointer.
 * CompleteLocked() then finishes the song, reports a failure or asks again from the bytes already
 * held.
 */
#include "core/download/download_task.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "HttpClient/CURLWraper/http_data.h"
#include "common/code_page_util.h"
#include "common/log_output.h"
#include "common/path_util.h"
#include "core/download/download_observers.h"
#include "core/songcenter/song_item_center.h"
#include "core/songurl/song_url_center.h"
#include "network/http_response_base.h"
#include "network/network_client.h"
#include "network/song_download_request.h"
#include "platform/kernel.h"
#include "sql/statement.h"

namespace {

const wchar_t kTaskLogFile[] = L"core\\download\\DownloadTask";
// The library's codes the transfer tells apart.
const int kWriteError = 23;
const int kTimedOut = 28;
// Ended by us for an error status the library itself counted a success.
const int kHttpReturnedError = 22;
// A time-out with less than this many bytes a second since the request was
// sent gives up instead of asking again.
const uint32_t kSlowestBytesPerSecond = 1024;

// The order is a contract: ItemToValues() picks the names by row here, and RowToItem() reads the
// values by the same positions, so a column moved here must move in both.
const wchar_t* const kColumns[][2] = {
    {L"SongId", L"integer NOT NULL"},
    {L"Type", L"integer NOT NULL"},
    {L"FilePath", L"nvarchar(512) NOT NULL DEFAULT''"},
    {L"FileSize", L"integer NOT NULL DEFAULT 0"},
    {L"Size", L"integer NOT NULL DEFAULT 0"},
    {L"Quality", L"integer NOT NULL DEFAULT 0"},
    {L"AddTime", L"bigint NOT NULL DEFAULT 0"},
};

// The records, each at a place of its own in the log.
const qirvo::LogPosition kOnlinePlayWithoutUrl = {2, kTaskLogFile, 275};
const qirvo::LogPosition kOnlinePlayStarted = {0, kTaskLogFile, 284};
const qirvo::LogPosition kCacheFileDamaged = {2, kTaskLogFile, 301};
const qirvo::LogPosition kDownloadWithoutUrl = {2, kTaskLogFile, 341};
const qirvo::LogPosition kDownloadStarted = {0, kTaskLogFile, 364};
const qirvo::LogPosition kCacheNotWhole = {0, kTaskLogFile, 558};
const qirvo::LogPosition kDownloadNotWhole = {2, kTaskLogFile, 562};
const qirvo::LogPosition kTaskFailed = {0, kTaskLogFile, 585};
const qirvo::LogPosition kTimedOutGivenUp = {0, kTaskLogFile, 598};
const qirvo::LogPosition kTimedOutAskedAgain = {0, kTaskLogFile, 606};
const qirvo::LogPosition kCacheWhole = {0, kTaskLogFile, 630};

template <typename... Args>
void TaskLog(const qirvo::LogPosition& position,
             const wchar_t* format,
             Args... args) {
  qirvo::WriteLog(position, format, args...);
}

// 206 answers a request for a range; 200 brings the file from its first byte, which
// OnResponseStart() treats apart when a later start was asked for.
bool IsOkStatus(int status) {
  return status == 200 || status == 206;
}

}  // namespace

// ---------------------------------------------------------------------------
// Tables.

DAODownloadTask::DAODownloadTask(DownloadServices* manager)
    : manager_(manager) {}

DAODownloadTask::~DAODownloadTask() = default;

std::wstring DAODownloadTask::GetTableName() const {
  return L"DownloadTask";
}

std::wstring DAOCacheTask::GetTableName() const {
  return L"CacheTask";
}

bool DAODownloadTask::GetColumns(ColumnList* columns) {
  for (const auto& column : kColumns)
    columns->emplace_back(column[0], column[1]);
  return true;
}

void DAODownloadTask::GetKeyColumns(KeyColumnList* key_columns) {
  // SongId alone is the key, so neither type nor quality tells two rows of a table apart.
  key_columns->push_back(kColumns[0][0]);
}

DAOBase::ValueList DAODownloadTask::ItemToValues(const DownloadTask& item) {
  ValueList values;
  values.emplace_back(kColumns[0][0], item.SongId.load());
  values.emplace_back(kColumns[1][0], item.Type.load());
  values.emplace_back(kColumns[2][0], item.FilePath);
  values.emplace_back(kColumns[3][0], int64_t{item.FileSize.load()});
  values.emplace_back(kColumns[4][0], int64_t{item.Size.load()});
  values.emplace_back(kColumns[5][0], item.Quality.load());
  values.emplace_back(kColumns[6][0], item.AddTime);
  return values;
}

DAODownloadTask::ItemPtr DAODownloadTask::RowToItem(sql::Statement* statement) {
  // Song ids start at 1; a row with a smaller one yields no task.
  if (statement->ColumnInt(0) < 1)
    return nullptr;
  // The task gets this table as its own, so its later Save() calls go back to where the row came
  // from.
  auto task = std::make_shared<DownloadTask>(
      statement->ColumnInt(0), statement->ColumnInt(1), this, manager_);
  task->FilePath = statement->ColumnString16(2);
  task->FileSize = static_cast<uint32_t>(statement->ColumnInt64(3));
  task->Size = static_cast<uint32_t>(statement->ColumnInt64(4));
  task->Quality = statement->ColumnInt(5);
  task->AddTime = statement->ColumnInt64(6);
  return task;
}

// ---------------------------------------------------------------------------
// Callback.

namespace {

// Runs |event| on the task while it lives and |transfer| is its current
// transfer; |dropped| otherwise.
template <typename Result, typename Event>
Result Deliver(const std::weak_ptr<DownloadTask>& weak,
               Result dropped,
               Event event) {
  // The lock holds the task alive until the event returns. The callback keeps only a weak pointer
  // because the task owns the callback, and a strong one would close a cycle.
  std::shared_ptr<DownloadTask> task = weak.lock();
  return task ? event(task.get()) : dropped;
}

}  // namespace

void DownloadCallback::OnResponseStart(
    std::shared_ptr<HttpResponseBase> response) {
  // The 0 only gives Deliver() a result type to return; nobody reads it.
  Deliver(task_, 0, [&](DownloadTask* task) {
    task->OnResponseStart(transfer_, response.get());
    return 0;
  });
}

int DownloadCallback::OnData(const char* data,
                             int size,
                             std::shared_ptr<HttpResponseBase> response) {
  // For a task that is gone the answer is 0 bytes taken, the same one a live task gives to stop
  // its transfer.
  return Deliver(task_, 0, [&](DownloadTask* task) {
    return task->OnData(transfer_, data, size, response.get());
  });
}

void DownloadCallback::OnComplete(std::shared_ptr<HttpResponseBase> response) {
  Deliver(task_, 0, [&](DownloadTask* task) {
    task->OnComplete(transfer_, response.get());
    return 0;
  });
}

// ---------------------------------------------------------------------------
// Task.

DownloadTask::DownloadTask(long song_id,
                           int32_t type,
                           DAODownloadTask* table_in,
                           DownloadServices* manager)
    : SongId(static_cast<int32_t>(song_id)),
      Type(type),
      SpeedInfo(std::make_shared<DownloadSpeedInfo>()),
      table(table_in),
      manager_(manager) {}

// Closes the file but cancels no request; events that come later find the weak pointer expired.
DownloadTask::~DownloadTask() {
  base::AutoLock lock(transfer_lock_);
  CloseFileLocked();
}

// Readies the task for another song. |last_transfer_| is left to go on counting, so a late event
// of the old song cannot match a request sent after the reset. The request itself is not cancelled
// here, only its id forgotten, so Stop() or Finish() has to come first.
void DownloadTask::Reset(long song_id,
                         int32_t type,
                         DAODownloadTask* table_in) {
  {
    base::AutoLock lock(transfer_lock_);
    transfer_ = 0;
    callback_.reset();
    stream_.reset();
    CloseFileLocked();
  }
  SongId = static_cast<int32_t>(song_id);
  Type = type;
  table = table_in;
  FileSize = 0;
  Size = 0;
  Quality = 0;
  FilePath.clear();
  Url.clear();
  AddTime = 0;
  State = kDownloadPaused;
  StartOffset = 0;
  *SpeedInfo = DownloadSpeedInfo();
  SpeedController = nullptr;
  Observer = nullptr;
  RequestId = 0;
  PlayRequest = 0;
}

// Has to come before Start(), because the request's range is worked out from StartOffset when it
// is sent.
void DownloadTask::SetStream(uint32_t start_offset, DownloadStreamPtr stream) {
  base::AutoLock lock(transfer_lock_);
  StartOffset = start_offset;
  stream_ = std::move(stream);
}

DownloadStreamPtr DownloadTask::GetStream() {
  base::AutoLock lock(transfer_lock_);
  return stream_;
}

bool DownloadTask::IsComplete() const {
  // StartOffset counts as if held: a fetch begun at 600 of 1000 bytes is complete with a Size of
  // 400, although the first 600 were never fetched. A FileSize of 0 means not known yet.
  return FileSize != 0 && uint64_t{FileSize} == uint64_t{StartOffset} + Size;
}

uint32_t DownloadTask::Percent() const {
  if (FileSize == 0)
    return 0;
  // Multiplied in 64 bits, since 50,000,000 bytes times 100 no longer fits in 32. The division
  // rounds down, so 999 of 1000 bytes is 99 percent.
  return static_cast<uint32_t>((uint64_t{StartOffset} + Size) * 100 / FileSize);
}

void DownloadTask::Save() {
  if (table)
    table->UpdateItem(*this);
}

void DownloadTask::ReportProgress() {
  if (Observer)
    Observer->OnDownloading(SongId, Percent());
}

bool DownloadTask::Start() {
  // A task that is not waiting is left alone and still answers true, so true does not mean that a
  // request was sent.
  if (State != kDownloadWaiting)
    return true;
  if (Type == kDownloadTaskOnlineListen)
    return CacheStart();
  if (Type == kDownloadTaskDownload)
    return DownloadStart();
  return false;
}

void DownloadTask::Stop() {
  if (State >= 4)
    return;
  // A waiting task has nothing to cancel and is paused without a report. For the others the
  // transfer is ended first, so that no new event gets in once the owner hears of the end.
  if (State != kDownloadWaiting) {
    Finish();
    if (Observer)
      Observer->OnDownloadEnd(SongId, 0);
  }
  State = kDownloadPaused;
}

void DownloadTask::Finish() {
  base::AutoLock lock(transfer_lock_);
  FinishLocked();
}

void DownloadTask::FinishLocked() {
  // Zeroed before the cancel, so that EnterEvent() turns away events still on their way.
  transfer_ = 0;
  callback_.reset();
  if (RequestId != 0)
    NetworkClient::GetInstance()->SyncCancelRequest(RequestId);
  Save();
  CloseFileLocked();
}

bool DownloadTask::CacheStart() {
  DownloadStreamPtr stream = GetStream();
  // Tries the recorded file first and, if no path is recorded, the song's usual cache path. When
  // either loads, no request is sent.
  if (IsComplete() && FileExists(FilePath) && LoadCacheFile(stream))
    return true;
  if (FilePath.empty()) {
    FilePath = manager_->GetCachePath(SongId);
    if (LoadCacheFile(stream))
      return true;
  }
  // Starts the fetch afresh but keeps StartOffset, so the request begins where SetStream() put it.
  // The path stays empty until WriteCacheFile() sets it.
  FilePath.clear();
  FileSize = 0;
  Size = 0;
  Save();
  std::shared_ptr<SongUrlItem> item =
      manager_->song_url_center()->FindPlayOnlineUrl(SongId, true);
  if (!item) {
    TaskLog(kOnlinePlayWithoutUrl,
            L"[DownloadTask]启动在线播放任务失败[%ld]！没有SongUrlItem内容",
            static_cast<long>(SongId));
    if (Observer)
      Observer->OnDownloadEnd(SongId, 1);
    return false;
  }
  Url = WideToAnsi(item->Url);
  // The format's %s takes wide text: the address as the item holds it.
  TaskLog(kOnlinePlayStarted, L"[DownloadTask]启动在线播放任务:%ld|%d|%s",
          static_cast<long>(SongId), item->Quality, item->Url.c_str());
  SendRequest();
  return true;
}

// Makes a file on disk stand in for a finished fetch: it fills |stream|, if there is one, sets
// both sizes and reports a begin and an end at once. On false the caller goes on to its next
// source.
bool DownloadTask::LoadCacheFile(const DownloadStreamPtr& stream) {
  struct stat info;
  const std::string path = WideToUtf8(FilePath);
  if (FilePath.empty() || stat(path.c_str(), &info) != 0 ||
      !S_ISREG(info.st_mode)) {
    return false;
  }
  const uint32_t size = static_cast<uint32_t>(info.st_size);
  // An empty file, or one that no longer has the length the finished fetch
  // wrote, is broken: fetch the song again instead of playing a part.
  if (size == 0 || (IsComplete() && size != FileSize)) {
    TaskLog(kCacheFileDamaged, L"歌曲[%ld]缓存文件损坏[%ls:%u]",
            static_cast<long>(SongId), FilePath.c_str(), size);
    remove(path.c_str());
    return false;
  }
  if (stream) {
    std::vector<char> bytes(size);
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
      return false;
    const size_t read = fread(bytes.data(), 1, size, file);
    fclose(file);
    if (read != size)
      return false;
    // The size goes first, because Write() refuses bytes beyond the stream's total.
    if (stream->GetTotalSize() != size)
      stream->SetTotalSize(size);
    stream->Write(0, bytes.data(), size);
  }
  FileSize = size;
  Size = size;
  Save();
  if (Observer) {
    Observer->OnDownloadBegin(SongId);
    Observer->OnDownloadEnd(SongId, 0);
  }
  return true;
}

bool DownloadTask::DownloadStart() {
  // A finished task is downloaded again from nothing, under the temporary name. An unfinished one
  // keeps its path, so its bytes can be continued.
  if (FilePath.empty() || IsComplete()) {
    FilePath = manager_->GetDownloadTempPath(SongId);
    FileSize = 0;
    Size = 0;
    Save();
  }
  SongUrlCenter* urls = manager_->song_url_center();
  std::shared_ptr<SongUrlItem> item =
      Quality == 0 ? urls->FindDownloadUrl(SongId)
                   : urls->FindCloserQuality(SongId, Quality, true);
  if (!item) {
    TaskLog(kDownloadWithoutUrl,
            L"[DownloadTask]启动在下载任务失败[%ld]！没有SongUrlItem内容",
            static_cast<long>(SongId));
    if (Observer)
      Observer->OnDownloadEnd(SongId, 1);
    return false;
  }
  // A first start has Quality 0, so an item of another quality counts as a change and the file is
  // opened empty.
  const bool same_quality = item->Quality == Quality;
  if (!same_quality) {
    // The bytes on disk are of another quality.
    StartOffset = 0;
    Size = 0;
    FileSize = 0;
    Quality = item->Quality;
    Save();
    manager_->songs()->UpdateSongItemStringValue(SongId, kSongFieldFileFormat,
                                                 item->Format);
  }
  // Held from opening the file to sending the request, hence SendRequestLocked(), which expects
  // the lock to be taken already.
  base::AutoLock lock(transfer_lock_);
  if (!OpenFileLocked(!same_quality))
    return false;
  Url = WideToAnsi(item->Url);
  // The format's %s takes wide text: the address as the item holds it.
  TaskLog(kDownloadStarted, L"[DownloadTask]启动下载任务:%ld|%d|%s",
          static_cast<long>(SongId), item->Quality, item->Url.c_str());
  SendRequestLocked();
  return true;
}

bool DownloadTask::OpenFileLocked(bool truncate) {
  if (file_)
    fclose(file_);
  // "wb" empties the file and "ab" keeps its bytes. The length on disk then overrides the record:
  // if Size was 5000 but the file holds 4096 bytes, the request asks from 4096.
  file_ = fopen(WideToUtf8(FilePath).c_str(), truncate ? "wb" : "ab");
  if (!file_)
    return false;
  fseek(file_, 0, SEEK_END);
  // A resumed download continues after the bytes already on disk.
  Size = static_cast<uint32_t>(ftell(file_));
  return true;
}

void DownloadTask::CloseFileLocked() {
  if (file_) {
    fflush(file_);
    fclose(file_);
    // Cleared so that a second close, as from the destructor after Finish(), does nothing.
    file_ = nullptr;
  }
}

void DownloadTask::SendRequest() {
  base::AutoLock lock(transfer_lock_);
  SendRequestLocked();
}

void DownloadTask::SendRequestLocked() {
  // The new number makes late events of the previous request stale, which matters when a timed-out
  // transfer is asked again.
  transfer_ = ++last_transfer_;
  // weak_from_this() works only while a shared_ptr owns the task.
  callback_ = std::make_shared<DownloadCallback>(weak_from_this(), transfer_);
  State = kDownloadConnecting;
  if (stream_)
    stream_->SetFetchFailed(false);
  // Counted for each request, so that a retry is judged by its own bytes and not by those of
  // earlier ones.
  received_since_send_ = 0;
  response_ok_ = false;
  write_failed_ = false;
  auto request = std::make_shared<SongDownloadRequest>(Url);
  request->tag = SongId;
  request->timeoutMs = manager_->settings().transfer_timeout_ms;
  std::shared_ptr<Qirvo_Net::HttpDownloadData> body =
      Qirvo_Net::CreateHttpDownloadData();
  // Goes on after what is held: StartOffset 600 and Size 400 ask from byte 1000.
  body->SetRange(static_cast<int32_t>(StartOffset + Size), 0);
  request->body = body;
  // Stored with the lock still held, so an event arriving at once on another thread waits in
  // EnterEvent() until there is an id to cancel.
  RequestId = NetworkClient::GetInstance()->CommunicateHttpServer(
      request, std::make_shared<HttpResponseBase>(), callback_);
}

// Checks and counts under one lock, so an event is either refused or counted before a stop can end
// its transfer. Each true must be matched by one LeaveEvent(); after false there must be none.
bool DownloadTask::EnterEvent(uint64_t transfer) {
  base::AutoLock lock(transfer_lock_);
  if (transfer != transfer_)
    return false;
  manager_->EnterTransferEvent();
  return true;
}

void DownloadTask::LeaveEvent() {
  manager_->LeaveTransferEvent();
}

bool DownloadTask::IsCurrent(uint64_t transfer) {
  base::AutoLock lock(transfer_lock_);
  return transfer == transfer_;
}

void DownloadTask::OnResponseStart(uint64_t transfer,
                                   HttpResponseBase* response) {
  if (!EnterEvent(transfer))
    return;
  {
    base::AutoLock lock(transfer_lock_);
    // Checked again because the lock was free since EnterEvent(), and a stop may have come in
    // between.
    if (transfer == transfer_ && IsOkStatus(response->httpStatus) &&
        State == kDownloadConnecting) {
      response_ok_ = true;
      uint32_t length = 0;
      if (response->body && !response->body->unbounded)
        length = static_cast<uint32_t>(response->body->expectedLength);
      if (response->httpStatus == 200 && StartOffset + Size != 0) {
        // The server ignored the range and sends the file from its first
        // byte: start over rather than append it after what we hold.
        StartOffset = 0;
        Size = 0;
        FileSize = 0;
        if (Type == kDownloadTaskDownload)
          OpenFileLocked(true);
      }
      // Set only while unknown, since a continued response tells just the rest: 300 bytes held and
      // 700 to come make 1000.
      if (FileSize == 0)
        FileSize = StartOffset + Size + length;
      manager_->songs()->UpdateSongItemIntegerValue(
          SongId, kSongFieldFileSize, static_cast<int>(FileSize.load()));
      Save();
      // Sized before the first block arrives, as the stream stores nothing while its total is 0. A
      // later response leaves the size alone.
      if (stream_ && stream_->GetTotalSize() == 0)
        stream_->SetTotalSize(FileSize);
      if (Observer)
        Observer->OnDownloadBegin(SongId);
      *SpeedInfo = DownloadSpeedInfo{GetTickCount(), Size, 0};
    }
  }
  LeaveEvent();
}

// Returns how many bytes were taken; fewer than |size| ends the transfer. The lock is not held
// while waiting for the limiter, so a stop can get in.
int DownloadTask::OnData(uint64_t transfer,
                         const char* data,
                         int size,
                         HttpResponseBase* response) {
  if (!EnterEvent(transfer))
    return 0;
  uint32_t written = 0;
  // An error page is no song data.
  if (response_ok_ && (!Observer || Observer->IsDownloadContinue(SongId))) {
    const uint32_t n = static_cast<uint32_t>(size);
    bool granted_all = true;
    if (SpeedController) {
      // Collects grants until the whole block is covered: for 1000 bytes, a grant of 400 leaves
      // 600 to ask for after the pause. Nothing is written before that.
      uint32_t remaining = n;
      uint32_t granted = SpeedController->SpeedControl(remaining);
      // A stop ends the wait: the owner may drop the limiter after it.
      while (granted < remaining && (granted_all = IsCurrent(transfer))) {
        remaining -= granted;
        manager_->SleepForSpeedControl();
        granted = SpeedController->SpeedControl(remaining);
      }
    }
    if (granted_all)
      written = Write(transfer, data, n);
  }
  LeaveEvent();
  return static_cast<int>(written);
}

uint32_t DownloadTask::Write(uint64_t transfer, const char* data, uint32_t n) {
  base::AutoLock lock(transfer_lock_);
  if (transfer != transfer_)
    return 0;
  if (Type == kDownloadTaskDownload) {
    // A download counts only what its file took.
    if (!file_)
      return 0;
    // Flushed for each block so that a full disk shows here. |write_failed_| lets CompleteLocked()
    // tell this from a wanted stop, as both come back as kWriteError.
    if (fwrite(data, 1, n, file_) != n || fflush(file_) != 0) {
      write_failed_ = true;
      return 0;
    }
    Save();
  }
  uint32_t taken = n;
  if (stream_) {
    const uint32_t position = StartOffset + Size;
    const uint32_t total = stream_->GetTotalSize();
    if (position > total)
      return 0;
    // Cuts what runs past the end: at position 900 of 1000, a block of 200 gives 100. The short
    // count then ends the transfer.
    taken = std::min(n, total - position);
    if (taken == 0 || !stream_->Write(position, data, taken))
      return 0;
  }
  // Raised only after the file and the stream have taken the bytes, as the next position and the
  // next range are computed from it.
  Size += taken;
  received_since_send_ += taken;
  return taken;
}

void DownloadTask::OnComplete(uint64_t transfer, HttpResponseBase* response) {
  if (!EnterEvent(transfer))
    return;
  // Read before the task decides, outside its lock.
  const uint64_t limit_ms = manager_->settings().transfer_timeout_ms;
  {
    base::AutoLock lock(transfer_lock_);
    // A stop that came first has ended this transfer already.
    if (transfer == transfer_)
      CompleteLocked(response, limit_ms);
  }
  LeaveEvent();
}

bool DownloadTask::FileIsWhole() {
  struct stat info;
  return stat(WideToUtf8(FilePath).c_str(), &info) == 0 &&
         uint64_t(info.st_size) == uint64_t{FileSize};
}

// Called with the lock held. Each outcome but a retry runs FinishLocked() first, which closes the
// file, and then reports one OnDownloadEnd().
void DownloadTask::CompleteLocked(HttpResponseBase* response,
                                  uint64_t limit_ms) {
  const int result = response->result;
  const int status = response->httpStatus;
  // kWriteError with a good status and no failed write means OnData() took less than it was
  // offered, because the owner said no or the stream was full. That is an orderly end, and
  // IsComplete() decides whether the song is finished.
  if ((result == 0 || result == kWriteError) && IsOkStatus(status) &&
      !write_failed_) {
    FinishLocked();
    int end_code = 0;
    if (IsComplete()) {
      if (Type != kDownloadTaskDownload) {
        // A fetch begun later in the song lacks its first bytes, so it cannot become a cache file.
        if (StartOffset == 0)
          WriteCacheFile(stream_);
        else
          TaskLog(kCacheNotWhole, L"歌曲[%ld]未完整缓存",
                  static_cast<long>(SongId));
      } else if (!FileIsWhole()) {
        // Counted bytes the file does not hold: never finish a part.
        TaskLog(kDownloadNotWhole, L"下载文件不完整[%ld]",
                static_cast<long>(SongId));
        struct stat info;
        // Falls back to what the disk really holds, so that the record no longer counts as
        // complete and the next start can continue from there.
        Size = stat(WideToUtf8(FilePath).c_str(), &info) == 0
                   ? static_cast<uint32_t>(info.st_size)
                   : 0;
        end_code = kWriteError;
      } else {
        std::wstring used;
        // FilePath changes only on success; otherwise the task keeps the temporary name.
        if (MakeUniqueFileName(&used, manager_->GetDownloadFinalPath(SongId),
                               FilePath)) {
          FilePath = used;
          manager_->songs()->UpdateSongItemStringValue(
              SongId, kSongFieldFileName, FilePath);
        }
      }
    }
    // Saved again, because FinishLocked() saved before the path and Size could change.
    Save();
    ReportProgress();
    if (Observer)
      Observer->OnDownloadEnd(SongId, end_code);
    return;
  }
  // Covers error statuses and failed writes too, not just the library's own errors.
  if (result != kTimedOut) {
    TaskLog(kTaskFailed, L"下载任务出错：%d, %d", result, status);
    FinishLocked();
    if (stream_)
      stream_->SetFetchFailed(true);
    // An error status the library counted a success is still a failure.
    if (Observer)
      Observer->OnDownloadEnd(SongId,
                              result != 0 ? result : kHttpReturnedError);
    return;
  }
  // With the default limit of 60000 ms the right side is 61,440,000, so fewer than 61,440 bytes
  // since the request was sent means giving up. Computed in 64 bits, as the products can pass 32.
  if (uint64_t{received_since_send_} * 1000 <
      kSlowestBytesPerSecond * limit_ms) {
    // A server that has stopped sending would be asked again for ever.
    TaskLog(kTimedOutGivenUp, L"下载任务超时，重启？ %ls", L"否");
    FinishLocked();
    if (stream_)
      stream_->SetFetchFailed(true);
    if (Observer)
      Observer->OnDownloadEnd(SongId, kTimedOut);
    return;
  }
  TaskLog(kTimedOutAskedAgain, L"下载任务超时，重启？ %ls", L"是");
  // The file stays open and Size is kept, so the new request goes on after the last byte taken.
  SendRequestLocked();
}

void DownloadTask::WriteCacheFile(const DownloadStreamPtr& stream) {
  FilePath = manager_->GetCachePath(SongId);
  if (!stream)
    return;
  const uint32_t total = stream->GetTotalSize();
  std::vector<char> bytes(total);
  // Read() stops at the first gap: with 0-400 and 600-1000 held it returns 400 of 1000, and no
  // cache file is written.
  if (stream->Read(0, bytes.data(), total) != total)
    return;
  // Written beside and renamed, so a reader never meets half a file.
  const std::string path = WideToUtf8(FilePath);
  const std::string partial = path + ".part";
  FILE* file = fopen(partial.c_str(), "wb");
  if (!file)
    return;
  const bool written = fwrite(bytes.data(), 1, total, file) == total;
  // The close is checked too, since buffered bytes may reach the disk only then and fail there.
  const bool closed = fclose(file) == 0;
  if (!written || !closed || rename(partial.c_str(), path.c_str()) != 0) {
    remove(partial.c_str());
    return;
  }
  TaskLog(kCacheWhole, L"歌曲[%ld]完整缓存[%ls:%u]", static_cast<long>(SongId),
          FilePath.c_str(), total);
}
