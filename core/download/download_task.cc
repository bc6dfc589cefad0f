#include "core/download/download_task.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "HttpClient/CURLWraper/http_data.h"
#include "common/code_page_util.h"
#include "common/log_output.h"
#include "common/path_util.h"
#include "core/download/download_manager.h"
#include "core/download/download_observers.h"
#include "core/songcenter/song_item_center.h"
#include "core/songurl/song_url_center.h"
#include "network/http_response_base.h"
#include "network/network_client.h"
#include "network/song_download_request.h"
#include "platform/kernel.h"
#include "sql/statement.h"

namespace {

const wchar_t kLogFile[] = L"core\\download\\DownloadTask";
// The library's codes the transfer tells apart.
const int kWriteError = 23;
const int kTimedOut = 28;
// Ended by us for an error status the library itself counted a success.
const int kHttpReturnedError = 22;
// A time-out with less than this many bytes a second since the request was
// sent gives up instead of asking again.
const uint32_t kSlowestBytesPerSecond = 1024;

const wchar_t* const kColumns[][2] = {
    {L"SongId", L"integer NOT NULL"},
    {L"Type", L"integer NOT NULL"},
    {L"FilePath", L"nvarchar(512) NOT NULL DEFAULT''"},
    {L"FileSize", L"integer NOT NULL DEFAULT 0"},
    {L"Size", L"integer NOT NULL DEFAULT 0"},
    {L"Quality", L"integer NOT NULL DEFAULT 0"},
    {L"AddTime", L"bigint NOT NULL DEFAULT 0"},
};

template <typename... Args>
void Log(int level, int line, const wchar_t* format, Args... args) {
  const qirvo::LogPosition position = {level, kLogFile, line};
  qirvo::WriteLog(position, format, args...);
}

bool IsOkStatus(int status) {
  return status == 200 || status == 206;
}

}  // namespace

// ---------------------------------------------------------------------------
// Tables.

DAODownloadTask::DAODownloadTask(DownloadManager* manager)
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
  if (statement->ColumnInt(0) < 1)
    return nullptr;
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

void DownloadCallback::OnResponseStart(
    std::shared_ptr<HttpResponseBase> response) {
  task_->OnResponseStart(response.get());
}

int DownloadCallback::OnData(const char* data,
                             int size,
                             std::shared_ptr<HttpResponseBase> response) {
  return task_->OnData(data, size, response.get());
}

void DownloadCallback::OnComplete(std::shared_ptr<HttpResponseBase> response) {
  task_->OnComplete(response.get());
}

// ---------------------------------------------------------------------------
// Task.

DownloadTask::DownloadTask(long song_id,
                           int32_t type,
                           DAODownloadTask* table_in,
                           DownloadManager* manager)
    : SongId(static_cast<int32_t>(song_id)),
      Type(type),
      SpeedInfo(std::make_shared<DownloadSpeedInfo>()),
      table(table_in),
      manager_(manager),
      callback_(std::make_shared<DownloadCallback>(this)) {}

DownloadTask::~DownloadTask() {
  CloseFile();
}

void DownloadTask::Reset(long song_id,
                         int32_t type,
                         DAODownloadTask* table_in) {
  CloseFile();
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
  Stream.reset();
  RequestId = 0;
}

void DownloadTask::SetStream(uint32_t start_offset, DownloadStreamPtr stream) {
  StartOffset = start_offset;
  Stream = std::move(stream);
}

bool DownloadTask::IsComplete() const {
  return FileSize != 0 && uint64_t{FileSize} == uint64_t{StartOffset} + Size;
}

uint32_t DownloadTask::Percent() const {
  if (FileSize == 0)
    return 0;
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
  if (State != kDownloadWaiting) {
    Finish();
    if (Observer)
      Observer->OnDownloadEnd(SongId, 0);
  }
  State = kDownloadPaused;
}

void DownloadTask::Finish() {
  if (RequestId != 0)
    NetworkClient::GetInstance()->SyncCancelRequest(RequestId);
  Save();
  CloseFile();
}

bool DownloadTask::CacheStart() {
  if (IsComplete() && FileExists(FilePath) && LoadCacheFile())
    return true;
  if (FilePath.empty()) {
    FilePath = manager_->GetCachePath(SongId);
    if (LoadCacheFile())
      return true;
  }
  FilePath.clear();
  FileSize = 0;
  Size = 0;
  Save();
  std::shared_ptr<SongUrlItem> item =
      manager_->song_url_center()->FindPlayOnlineUrl(SongId, true);
  if (!item) {
    Log(2, __LINE__,
        L"[DownloadTask]启动在线播放任务失败[%ld]！没有SongUrlItem内容",
        static_cast<long>(SongId));
    if (Observer)
      Observer->OnDownloadEnd(SongId, 1);
    return false;
  }
  Url = WideToAnsi(item->Url);
  Log(0, __LINE__, L"[DownloadTask]启动在线播放任务:%ld|%d|%s",
      static_cast<long>(SongId), item->Quality, Url.c_str());
  SendRequest();
  return true;
}

bool DownloadTask::LoadCacheFile() {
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
    Log(2, __LINE__, L"歌曲[%ld]缓存文件损坏[%ls:%u]",
        static_cast<long>(SongId), FilePath.c_str(), size);
    remove(path.c_str());
    return false;
  }
  if (Stream) {
    std::vector<char> bytes(size);
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
      return false;
    const size_t read = fread(bytes.data(), 1, size, file);
    fclose(file);
    if (read != size)
      return false;
    if (Stream->GetTotalSize() != size)
      Stream->SetTotalSize(size);
    Stream->Write(0, bytes.data(), size);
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
    Log(2, __LINE__,
        L"[DownloadTask]启动在下载任务失败[%ld]！没有SongUrlItem内容",
        static_cast<long>(SongId));
    if (Observer)
      Observer->OnDownloadEnd(SongId, 1);
    return false;
  }
  bool opened;
  if (item->Quality == Quality) {
    opened = OpenFile(false);
  } else {
    // The bytes on disk are of another quality.
    StartOffset = 0;
    Size = 0;
    FileSize = 0;
    Quality = item->Quality;
    Save();
    manager_->songs()->UpdateSongItemStringValue(SongId, kSongFieldFileFormat,
                                                 item->Format);
    opened = OpenFile(true);
  }
  if (!opened)
    return false;
  Url = WideToAnsi(item->Url);
  Log(0, __LINE__, L"[DownloadTask]启动下载任务:%ld|%d|%s",
      static_cast<long>(SongId), item->Quality, Url.c_str());
  SendRequest();
  return true;
}

bool DownloadTask::OpenFile(bool truncate) {
  base::AutoLock lock(file_lock_);
  if (file_)
    fclose(file_);
  file_ = fopen(WideToUtf8(FilePath).c_str(), truncate ? "wb" : "ab");
  if (!file_)
    return false;
  fseek(file_, 0, SEEK_END);
  // A resumed download continues after the bytes already on disk.
  Size = static_cast<uint32_t>(ftell(file_));
  return true;
}

void DownloadTask::CloseFile() {
  base::AutoLock lock(file_lock_);
  if (file_) {
    fflush(file_);
    fclose(file_);
    file_ = nullptr;
  }
}

void DownloadTask::SendRequest() {
  State = kDownloadConnecting;
  if (Stream)
    Stream->SetFetchFailed(false);
  received_since_send_ = 0;
  response_ok_ = false;
  write_failed_ = false;
  auto request = std::make_shared<SongDownloadRequest>(Url);
  request->tag = SongId;
  request->timeoutMs = manager_->settings().transfer_timeout_ms;
  std::shared_ptr<Qirvo_Net::HttpDownloadData> body =
      Qirvo_Net::CreateHttpDownloadData();
  body->SetRange(static_cast<int32_t>(StartOffset + Size), 0);
  request->body = body;
  RequestId = NetworkClient::GetInstance()->CommunicateHttpServer(
      request, std::make_shared<HttpResponseBase>(), callback_);
}

void DownloadTask::OnResponseStart(HttpResponseBase* response) {
  if (!IsOkStatus(response->httpStatus) || State != kDownloadConnecting)
    return;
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
      OpenFile(true);
  }
  if (FileSize == 0)
    FileSize = StartOffset + Size + length;
  manager_->songs()->UpdateSongItemIntegerValue(
      SongId, kSongFieldFileSize, static_cast<int>(FileSize.load()));
  Save();
  if (Stream && Stream->GetTotalSize() == 0)
    Stream->SetTotalSize(FileSize);
  if (Observer)
    Observer->OnDownloadBegin(SongId);
  *SpeedInfo = DownloadSpeedInfo{GetTickCount(), Size, 0};
}

int DownloadTask::OnData(const char* data,
                         int size,
                         HttpResponseBase* response) {
  // An error page is no song data.
  if (!response_ok_)
    return 0;
  if (Observer && !Observer->IsDownloadContinue(SongId))
    return 0;
  const uint32_t n = static_cast<uint32_t>(size);
  if (SpeedController) {
    uint32_t remaining = n;
    uint32_t granted = SpeedController->SpeedControl(remaining);
    while (granted < remaining) {
      remaining -= granted;
      manager_->SleepForSpeedControl();
      granted = SpeedController->SpeedControl(remaining);
    }
  }
  const uint32_t written = Write(data, n);
  Size += written;
  received_since_send_ += written;
  return static_cast<int>(written);
}

uint32_t DownloadTask::Write(const char* data, uint32_t n) {
  {
    base::AutoLock lock(file_lock_);
    if (file_) {
      if (fwrite(data, 1, n, file_) != n || fflush(file_) != 0) {
        write_failed_ = true;
        return 0;
      }
      if (Type == kDownloadTaskDownload)
        Save();
    }
  }
  if (Stream) {
    const uint32_t position = StartOffset + Size;
    const uint32_t total = Stream->GetTotalSize();
    if (position > total)
      return 0;
    const uint32_t k = std::min(n, total - position);
    if (k == 0 || !Stream->Write(position, data, k))
      return 0;
    return k;
  }
  return n;
}

void DownloadTask::OnComplete(HttpResponseBase* response) {
  const int result = response->result;
  const int status = response->httpStatus;
  if ((result == 0 || result == kWriteError) && IsOkStatus(status) &&
      !write_failed_) {
    Finish();
    if (IsComplete()) {
      if (Type == kDownloadTaskDownload) {
        std::wstring used;
        if (MakeUniqueFileName(&used, manager_->GetDownloadFinalPath(SongId),
                               FilePath)) {
          FilePath = used;
          manager_->songs()->UpdateSongItemStringValue(
              SongId, kSongFieldFileName, FilePath);
        }
      } else if (StartOffset == 0) {
        WriteCacheFile();
      } else {
        Log(0, __LINE__, L"歌曲[%ld]未完整缓存", static_cast<long>(SongId));
      }
    }
    Save();
    ReportProgress();
    if (Observer)
      Observer->OnDownloadEnd(SongId, 0);
    return;
  }
  if (result != kTimedOut) {
    Log(0, __LINE__, L"下载任务出错：%d, %d", result, status);
    Finish();
    if (Stream)
      Stream->SetFetchFailed(true);
    // An error status the library counted a success is still a failure.
    if (Observer)
      Observer->OnDownloadEnd(SongId,
                              result != 0 ? result : kHttpReturnedError);
    return;
  }
  const uint64_t limit_ms = manager_->settings().transfer_timeout_ms;
  if (uint64_t{received_since_send_} * 1000 <
      kSlowestBytesPerSecond * limit_ms) {
    // A server that has stopped sending would be asked again for ever.
    Log(0, __LINE__, L"下载任务超时，重启？ %ls", L"否");
    Finish();
    if (Stream)
      Stream->SetFetchFailed(true);
    if (Observer)
      Observer->OnDownloadEnd(SongId, kTimedOut);
    return;
  }
  Log(0, __LINE__, L"下载任务超时，重启？ %ls", L"是");
  SendRequest();
}

void DownloadTask::WriteCacheFile() {
  FilePath = manager_->GetCachePath(SongId);
  if (!Stream)
    return;
  const uint32_t total = Stream->GetTotalSize();
  std::vector<char> bytes(total);
  if (Stream->Read(0, bytes.data(), total) != total)
    return;
  // Written beside and renamed, so a reader never meets half a file.
  const std::string path = WideToUtf8(FilePath);
  const std::string partial = path + ".part";
  FILE* file = fopen(partial.c_str(), "wb");
  if (!file)
    return;
  const bool written = fwrite(bytes.data(), 1, total, file) == total;
  const bool closed = fclose(file) == 0;
  if (!written || !closed || rename(partial.c_str(), path.c_str()) != 0) {
    remove(partial.c_str());
    return;
  }
  Log(0, __LINE__, L"歌曲[%ld]完整缓存[%ls:%u]", static_cast<long>(SongId),
      FilePath.c_str(), total);
}
