/*
 * Downloads a network stream into a chain of temporary files while a reader follows behind it. One
 * thread runs ConnectTask, which finds an address that starts, and then a chain of DownloadPass
 * tasks that append to the current file; Read and SetPosition run on the caller's side and poll
 * for progress. A new file's name passes from writer to reader through next_file_name_. file_lock_
 * covers the handles and that name, stream_lock_ the replacement of engine_. stop_ marks the end
 * of the download, whether by completion, failure or destruction, and lets waiting readers give
 * up.
 */
#include "kestrel/media/real_time_stream_cache.h"

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <new>

#include "base/time.h"
#include "base/utf_string_conversions.h"
#include "kestrel/foundation/exception_reporting.h"
#include "kestrel/foundation/function_task.h"
#include "kestrel/foundation/global_player_config.h"
#include "kestrel/media/net/net_log.h"
#include "kestrel/media/net/net_stream.h"
#include "kestrel/media/net/net_text.h"
#include "kestrel/media/net/net_url.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/temp_files.h"

namespace {

constexpr int kAttemptsPerAddress = 4;
constexpr int kMetafileReadLimit = 10240;
constexpr int64_t kPassDelayMs = 20;
constexpr int kReadWaitMs = 10;
constexpr DWORD kTempPathCapacity = 256;
constexpr int kProxyTypeSocks = 1;
constexpr int kProxyTypeHttp = 2;

// Called inside the try block of both tasks, so a probe that throws takes the same path as a
// failing download.
std::atomic<void (*)(const char*)> g_task_probe{nullptr};

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, strlen(prefix), prefix) == 0;
}

}  // namespace

RealTimeStreamCache::RealTimeStreamCache(const std::wstring& path,
                                         IUnknown* outer,
                                         HRESULT* result,
                                         int32_t segment_size)
    : velk::Unknown(outer),
      segment_size_(segment_size > 0 ? segment_size : kDefaultSegmentSize),
      flush_event_(true, false),
      transfer_buffer_(new char[kTransferSize]) {
  // The object stays without files or thread, which is why the destructor tests each of them.
  if (!result || FAILED(*result))
    return;
  // The order matters: OpenNextReadFile takes the name that CreateWriteFile leaves, so reader and
  // writer begin on the same file before the thread exists.
  if (FAILED(CreateWriteFile()) || FAILED(OpenNextReadFile())) {
    *result = E_FAIL;
    return;
  }
  thread_ = std::make_unique<SETranslatedThread>("RealTimeStreamCache");
  if (!thread_->Start()) {
    *result = E_FAIL;
    return;
  }
  // The path is captured by value because the task outlives this call. It is posted ahead of the
  // first pass, so on this one thread the connection is settled before DownloadPass looks at
  // engine_.
  thread_->message_loop()->PostTask(
      FROM_HERE, new FunctionTask([this, path]() { ConnectTask(path); }));
  PostPass(0);
}

RealTimeStreamCache::~RealTimeStreamCache() {
  // Set before the lock is taken: InstallEngineStream tests it under the same lock, so either the
  // abort below reaches the new stream or no new stream is made.
  stop_ = true;
  {
    base::AutoLock lock(stream_lock_);
    // Wakes a download thread waiting on the network.
    net_stream_abort(engine_);
  }
  // The thread uses the stream, the address and the options without a lock, so it must end before
  // they are released.
  if (thread_)
    thread_->Stop();
  thread_.reset();
  if (engine_)
    engine_->close(engine_);
  engine_ = nullptr;
  free_url(current_url_);
  free_stream_options(options_);
  base::AutoLock lock(file_lock_);
  if (write_handle_)
    CloseHandle(write_handle_);
  if (read_handle_)
    CloseHandle(read_handle_);
}

HRESULT RealTimeStreamCache::NonDelegatingQueryInterface(REFIID iid,
                                                         void** out) {
  if (out && IsEqualIID(iid, IID_ISourceStream))
    return GetInterface(static_cast<ISourceStream*>(this), out);
  if (out && IsEqualIID(iid, IID_ISourceStreamBuffering))
    return GetInterface(static_cast<ISourceStreamBuffering*>(this), out);
  return velk::Unknown::NonDelegatingQueryInterface(iid, out);
}

// static
std::string RealTimeStreamCache::EncodeAddress(const std::wstring& path) {
  // Address characters stay as they are, so escapes already in the address,
  // user information and query separators keep their meaning.
  const std::string utf8 = WideToUTF8(path);
  std::string encoded;
  char escape[4];
  for (unsigned char c : utf8) {
    if (is_url_char(c)) {
      encoded.push_back(static_cast<char>(c));
    } else {
      // The byte 0xC3 becomes %C3; with the terminator that fills the four characters of the
      // buffer.
      snprintf(escape, sizeof(escape), "%%%.2hhX", c);
      encoded += escape;
    }
  }
  return encoded;
}

// Files -----------------------------------------------------------------------

HRESULT RealTimeStreamCache::CreateWriteFile() {
  base::AutoLock lock(file_lock_);
  wchar_t folder[kTempPathCapacity + 1] = {};
  const DWORD length = GetTempPathW(kTempPathCapacity, folder);
  if (length == 0 || length > kTempPathCapacity)
    return E_FAIL;
  wchar_t name[MAX_PATH] = {};
  // The 0 makes Windows pick a unique name and create the file, so the open below finds it there.
  // If that open fails, no handle exists to delete the file on closing, and it is deleted by name.
  if (GetTempFileNameW(folder, L"", 0, name) == 0)
    return E_FAIL;
  HANDLE handle =
      CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                  nullptr, OPEN_ALWAYS,
                  FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_DELETE_ON_CLOSE |
                      FILE_ATTRIBUTE_NORMAL,
                  nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DeleteFileW(name);
    return E_FAIL;
  }
  // The finished file's data lasts until the reader closes its own handle on it too.
  if (write_handle_)
    CloseHandle(write_handle_);
  write_handle_ = handle;
  next_file_name_ = name;
  written_in_segment_ = 0;
  return S_OK;
}

HRESULT RealTimeStreamCache::OpenNextReadFile() {
  base::AutoLock lock(file_lock_);
  if (next_file_name_.empty())
    return E_FAIL;
  const std::wstring name = next_file_name_;
  // A name is used once: until the writer makes another file, further calls fail and the reader
  // keeps the handle it has.
  next_file_name_.clear();
  // Writing and deletion must both be shared, since the writer still has this file open for
  // writing and with delete on close.
  HANDLE handle =
      CreateFileW(name.c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING,
                  FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return E_FAIL;
  if (read_handle_)
    CloseHandle(read_handle_);
  read_handle_ = handle;
  read_in_segment_ = 0;
  return S_OK;
}

// Download thread
// ---------------------------------------------------------------

bool RealTimeStreamCache::InstallEngineStream(parsed_url* url) {
  // Closing the old stream and making the next happen under one lock, so GetSize never finds a
  // stream that is being closed.
  base::AutoLock lock(stream_lock_);
  net_stream* replaced = engine_;
  engine_ = nullptr;
  if (replaced)
    replaced->close(replaced);
  if (stop_)
    return false;
  engine_ = new_net_stream(url, options_);
  return engine_ != nullptr;
}

// static
void RealTimeStreamCache::SetTaskProbeForTesting(void (*probe)(const char*)) {
  g_task_probe = probe;
}

void RealTimeStreamCache::ConnectTask(const std::wstring& path) {
  try {
    if (auto* probe = g_task_probe.load())
      probe("connect");
    const std::string address = EncodeAddress(path);
    // Without a scheme there is nothing to connect to; stop_ makes the reader's calls fail instead
    // of waiting for data.
    if (address.find("://") == std::string::npos) {
      stop_ = true;
      return;
    }
    options_ = new_stream_options();
    if (!options_) {
      stop_ = true;
      return;
    }
    GlobalPlayerConfig* config = GlobalPlayerConfig::GetInstance();
    if (config->proxy_enabled()) {
      const std::string proxy =
          "proxy://" + WideToUTF8(config->GetProxyAddress());
      if (config->proxy_type() == kProxyTypeHttp)
        options_->http_proxy = net_strdup(proxy.c_str());
      else if (config->proxy_type() == kProxyTypeSocks)
        options_->socks_proxy = net_strdup(proxy.c_str());
    }
    std::vector<std::string> candidates;
    if (is_metafile(address.c_str())) {
      if (!ResolveMetafile(address, &candidates)) {
        stop_ = true;
        return;
      }
    } else {
      candidates.push_back(address);
    }
    while (!candidates.empty() && !stop_) {
      // Streaming protocols first; otherwise the last address named.
      size_t pick = candidates.size() - 1;
      for (size_t i = 0; i < candidates.size(); ++i) {
        // For an http, an rtsp and another http address, in that order, the second is tried first,
        // then the third, then the first.
        if (StartsWith(candidates[i], "mms") ||
            StartsWith(candidates[i], "rtsp")) {
          pick = i;
          break;
        }
      }
      const std::string candidate = candidates[pick];
      candidates.erase(candidates.begin() + static_cast<ptrdiff_t>(pick));
      parsed_url* url = parse_url(candidate.c_str());
      // A candidate that is itself a metafile is passed over, so lists are followed one level
      // deep.
      if (!url || is_metafile(url->url) || url->protocol == 0) {
        free_url(url);
        continue;
      }
      // The old stream points at the old address: it goes first.
      InstallEngineStream(nullptr);
      free_url(current_url_);
      current_url_ = url;
      options_->protocol = url->protocol;
      // Kept from the address, because options_->protocol changes between attempts.
      const bool scheme_mms = url->protocol == PROTOCOL_MMS;
      for (int attempt = 1; attempt <= kAttemptsPerAddress && !stop_;
           ++attempt) {
        if (!InstallEngineStream(current_url_))
          break;
        // Runs without stream_lock_: it can block on the network, and the destructor needs the
        // lock to abort it.
        const int32_t started = engine_->start(engine_);
        base::AutoLock lock(stream_lock_);
        if (started > 0) {
          connected_protocol_ = options_->protocol;
          return;
        }
        stream_ctrl* control = engine_->control;
        // A redirect uses up an attempt but leaves the protocol alone, so a circle of redirects
        // still ends after kAttemptsPerAddress.
        if (control->status == STREAM_STATUS_REDIRECT &&
            control->redirect_location) {
          parsed_url* target = parse_url(control->redirect_location);
          if (!target)
            break;
          copy_url(target, current_url_);
          // A redirect may name another port; the protocol stays.
          current_url_->port = target->port;
          free_url(target);
          continue;
        }
        // Without redirects, an mms address is tried as MMS, then MMSH, then MMST twice. A plain
        // HTTP one is tried once as HTTP and then as MMSH; other protocols are repeated unchanged.
        if (scheme_mms)
          options_->protocol = attempt == 1 ? PROTOCOL_MMSH : PROTOCOL_MMST;
        else if (options_->protocol == PROTOCOL_HTTP)
          options_->protocol = PROTOCOL_MMSH;
      }
    }
    // Reached when no candidate started; a successful start returns above and leaves stop_ alone,
    // so the passes can run.
    stop_ = true;
  } catch (const std::exception& e) {
    print_message(MSGL_ERROR, "RealTimeStreamCache: %s\n", e.what());
    CreateExceptionRecord(e);
    stop_ = true;
  }
}

bool RealTimeStreamCache::ResolveMetafile(
    const std::string& address,
    std::vector<std::string>* candidates) {
  std::string fetch = address;
  // Each redirect costs one attempt, so at most four addresses are fetched.
  for (int attempt = 1; attempt <= kAttemptsPerAddress && !stop_; ++attempt) {
    parsed_url* url = parse_url(fetch.c_str());
    if (!url)
      return false;
    InstallEngineStream(nullptr);
    free_url(current_url_);
    current_url_ = url;
    options_->protocol = url->protocol;
    if (!InstallEngineStream(current_url_))
      return false;
    if (engine_->start(engine_) > 0) {
      const int64_t size = engine_->control->file_size;
      // An announced size of 50000 is cut to 10240; a size of 0 reads nothing and the method
      // fails.
      const int limit = size < kMetafileReadLimit ? static_cast<int>(size)
                                                  : kMetafileReadLimit;
      // The extra byte holds the terminator even when the limit is reached.
      std::vector<char> text(static_cast<size_t>(limit) + 1, '\0');
      int got = 0;
      // A metafile arrives in pieces; gather it up to the limit.
      while (got < limit) {
        const int n = engine_->read(engine_, text.data() + got, limit - got);
        if (n <= 0)
          break;
        got += n;
      }
      if (got < 1)
        return false;
      text[static_cast<size_t>(got)] = '\0';
      // Success means that the text added at least one address.
      const size_t before = candidates->size();
      extract_urls(candidates, text.data());
      return candidates->size() > before;
    }
    stream_ctrl* control = engine_->control;
    if (control->status != STREAM_STATUS_REDIRECT ||
        !control->redirect_location) {
      return false;
    }
    fetch = control->redirect_location;
  }
  return false;
}

void RealTimeStreamCache::PostPass(int64_t delay_ms) {
  // The task keeps a bare this, which holds because the destructor stops the thread before it
  // releases anything.
  Task* task = new FunctionTask([this]() { DownloadPass(); });
  if (delay_ms > 0)
    thread_->message_loop()->PostDelayedTask(FROM_HERE, task, delay_ms);
  else
    thread_->message_loop()->PostTask(FROM_HERE, task);
}

int RealTimeStreamCache::TransferOnce() {
  // A block never crosses the end of a file: with 100 bytes of room, at most 100 are asked for. So
  // written_in_segment_ lands exactly on segment_size_, which the equality tests in DownloadPass
  // depend on.
  const int32_t room = segment_size_ - written_in_segment_;
  const int32_t length = room < kTransferSize ? room : kTransferSize;
  const int n = engine_->read(engine_, transfer_buffer_.get(), length);
  if (n <= 0)
    return n;
  DWORD written = 0;
  {
    // Taken for the write alone, so a slow network read does not hold up InnerRead.
    base::AutoLock lock(file_lock_);
    if (!WriteFile(write_handle_, transfer_buffer_.get(), static_cast<DWORD>(n),
                   &written, nullptr) ||
        written != static_cast<DWORD>(n)) {
      return -1;
    }
  }
  written_in_segment_ += n;
  // Counted after the write, because InnerRead decides from this total how many bytes the file
  // must already hold.
  total_downloaded_ += n;
  return n;
}

void RealTimeStreamCache::DownloadPass() {
  if (stop_)
    return;
  if (!engine_) {
    stop_ = true;
    return;
  }
  try {
    if (auto* probe = g_task_probe.load())
      probe("download");
    // A full file skips the transfer; the pass then just checks whether the reader has come far
    // enough for a new one.
    if (written_in_segment_ < segment_size_) {
      const int n = TransferOnce();
      if (n < 0) {
        stop_ = true;
        return;
      }
      stream_ctrl* control = engine_->control;
      if (n == 0 && control->status == STREAM_STATUS_FINISHED) {
        // The server closed after everything without announcing a size.
        stop_ = true;
        return;
      }
      int64_t file_size = control->file_size;
      // A size smaller than the block just received cannot be right: 1000 bytes against an
      // announced 0 makes it unknown.
      if (file_size < n)
        file_size = kUnknownSize;
      // The announced end is tested with one more transfer. At 1000 of 1000 bytes, a result of 0
      // ends the download, while 200 more bytes show that the size was wrong and make it unknown.
      if (total_downloaded_ == file_size) {
        // A file filled exactly at the announced end has no room for that extra transfer, so a new
        // one is started if the reader permits.
        if (written_in_segment_ == segment_size_ &&
            total_downloaded_ - read_position_ < segment_size_) {
          CreateWriteFile();
        }
        // No room left while the reader lags: the announced end was reached.
        const int more =
            written_in_segment_ < segment_size_ ? TransferOnce() : 0;
        if (more <= 0) {
          stop_ = true;
          return;
        }
        file_size = kUnknownSize;
      }
      if (file_size != control->file_size) {
        // GetSize reads the size under this lock.
        base::AutoLock lock(stream_lock_);
        control->file_size = file_size;
      }
    }
    // The new file replaces the name and closes the old writer, so the reader must already have
    // the full file open. With 100 byte segments and 200 bytes downloaded, a reader at 100 may not
    // have opened the second file, but one at 101 has. If creation fails, the counter stays full
    // and the next pass tries again.
    if (written_in_segment_ == segment_size_ &&
        total_downloaded_ - read_position_ < segment_size_) {
      CreateWriteFile();
    }
  } catch (const std::exception& e) {
    print_message(MSGL_ERROR, "RealTimeStreamCache: %s\n", e.what());
    CreateExceptionRecord(e);
    stop_ = true;
    return;
  }
  // The early returns above skip this, which ends the chain of passes.
  PostPass(kPassDelayMs);
}

// ISourceStream
// -----------------------------------------------------------------

HRESULT RealTimeStreamCache::BeginFlush() {
  // The event stays signalled until EndFlush, so until then Read and SetPosition fail as soon as
  // they would have to wait.
  flush_event_.Signal();
  return S_OK;
}

HRESULT RealTimeStreamCache::EndFlush() {
  flush_event_.Reset();
  return S_OK;
}

HRESULT RealTimeStreamCache::GetSize(int64_t* size) {
  if (!size)
    return E_POINTER;
  base::AutoLock lock(stream_lock_);
  // Before the first bytes are stored, the stream may still be a metafile's or a failed attempt's,
  // so its size is not reported.
  if (!engine_ || total_downloaded_ == 0)
    *size = kUnknownSize;
  else
    *size = engine_->control->file_size;
  return S_OK;
}

HRESULT RealTimeStreamCache::GetPosition(int64_t* position) {
  if (!position)
    return E_POINTER;
  *position = read_position_;
  return S_OK;
}

// Catching up with the download is not enough: until stop_ is set, more data may come.
HRESULT RealTimeStreamCache::IsEndOfStream(bool* at_end) {
  if (!at_end)
    return E_POINTER;
  *at_end = read_position_ >= total_downloaded_ && stop_;
  return S_OK;
}

HRESULT RealTimeStreamCache::InnerRead(uint8_t* buffer,
                                       int32_t length,
                                       int32_t* count) {
  *count = 0;
  // One round works from a single copy of each counter, as the download thread moves the total
  // meanwhile. Success with a count of 0 means nothing has arrived yet.
  const int64_t position = read_position_;
  const int64_t total = total_downloaded_;
  if (position >= total && stop_)
    return E_FAIL;
  if (read_in_segment_ == segment_size_) {
    // The writer has not made the next file yet: wait for it.
    if (FAILED(OpenNextReadFile()))
      return stop_ ? E_FAIL : S_OK;
  }
  int64_t n = 0;
  // With 100 byte segments and the reader at 150, a total of 180 gives 30 bytes, while a total of
  // 230 gives the 50 left in this file.
  if (position / segment_size_ >= total / segment_size_)
    n = total - position;
  else
    n = segment_size_ - read_in_segment_;
  if (n > length)
    n = length;
  if (n > 0) {
    base::AutoLock lock(file_lock_);
    if (!read_handle_)
      return E_FAIL;
    DWORD got = 0;
    // The total counts bytes already written, so a short read here is a failure and not a reason
    // to wait.
    if (!ReadFile(read_handle_, buffer, static_cast<DWORD>(n), &got, nullptr) ||
        got != static_cast<DWORD>(n)) {
      return E_FAIL;
    }
  }
  read_position_ += n;
  read_in_segment_ += n;
  *count = static_cast<int32_t>(n);
  // At the end of a file the next one may not exist yet; the next round
  // tries again.
  if (read_in_segment_ == segment_size_)
    OpenNextReadFile();
  return S_OK;
}

HRESULT RealTimeStreamCache::Read(void* buffer,
                                  int32_t length,
                                  int32_t* bytes_read) {
  if (!buffer && length > 0)
    return E_POINTER;
  uint8_t* bytes = static_cast<uint8_t*>(buffer);
  int32_t delivered = 0;
  HRESULT hr = S_OK;
  // Blocks until the whole request is met. If 60 of 100 bytes remain after the download has
  // stopped, the first round delivers 60 and the next fails, so the caller gets E_FAIL with a
  // count of 60.
  while (length > 0) {
    int32_t n = 0;
    hr = InnerRead(bytes + delivered, length, &n);
    if (FAILED(hr))
      break;
    delivered += n;
    if (n == length)
      break;
    length -= n;
    if (flush_event_.TimedWait(base::TimeDelta::FromMilliseconds(kReadWaitMs)))
      return E_FAIL;
  }
  if (bytes_read)
    *bytes_read = delivered;
  return hr;
}

HRESULT RealTimeStreamCache::SetPosition(int64_t position) {
  const int64_t current = read_position_;
  if (position < 0)
    return E_FAIL;
  // Splitters position ahead of what has arrived while they scan a file's
  // start; while the download goes on and can reach the position without
  // the reader moving, wait for it as a read would.
  while (position > total_downloaded_) {
    // The writer starts a file only when less than a segment is unread. With 100 byte segments and
    // the reader at 0 it halts at 100, so a wait for 101 would not end.
    if (stop_ || position > current + segment_size_)
      return E_FAIL;
    if (flush_event_.TimedWait(base::TimeDelta::FromMilliseconds(kReadWaitMs)))
      return E_FAIL;
  }
  // Earlier files are already closed: from 250 with 100 byte segments, 200 can be reached but 199
  // cannot.
  if (position < current - current % segment_size_)
    return E_FAIL;
  if (position == current)
    return S_OK;
  // After a file's end the read handle may still be on that file.
  const int64_t handle_segment = read_in_segment_ == segment_size_
                                     ? current / segment_size_ - 1
                                     : current / segment_size_;
  if (position / segment_size_ > handle_segment && FAILED(OpenNextReadFile()))
    return E_FAIL;
  {
    base::AutoLock lock(file_lock_);
    if (!read_handle_ ||
        SetFilePointer(read_handle_,
                       static_cast<LONG>(position % segment_size_), nullptr,
                       FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
      return E_FAIL;
    }
  }
  read_position_ = position;
  // The remainder is below segment_size_, so the next InnerRead does not take this file for
  // finished.
  read_in_segment_ = position % segment_size_;
  return S_OK;
}

// ISourceStreamBuffering
// ----------------------------------------------------------

HRESULT RealTimeStreamCache::GetAvailableFrom(int64_t position,
                                              int64_t* bytes) {
  // The result is negative for a position beyond the download: 100 bytes stored and a position of
  // 150 give -50.
  if (!bytes)
    return E_POINTER;
  *bytes = total_downloaded_ - position;
  return S_OK;
}

HRESULT RealTimeStreamCache::SetBufferingListener(IUnknown*) {
  return E_NOTIMPL;
}

HRESULT RealTimeStreamCache::GetBufferedAhead(int64_t* bytes) {
  // Stays below two segments, since a new file is started only when less than one segment is
  // unread.
  if (!bytes)
    return E_POINTER;
  *bytes = total_downloaded_ - read_position_;
  return S_OK;
}

HRESULT RealTimeStreamCache::Reserved1(void*) {
  return E_NOTIMPL;
}

HRESULT RealTimeStreamCache::Reserved2(void*) {
  return E_NOTIMPL;
}

// The download only runs forward; a seek outside the files at hand fails in SetPosition.
HRESULT RealTimeStreamCache::SetRestartDownloadOnSeek(bool) {
  return E_NOTIMPL;
}
