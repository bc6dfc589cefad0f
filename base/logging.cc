#include "base/logging.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <wctype.h>

#include <mutex>

#include "base/base_variant.h"
#include "base/utf_string_conversions.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/modules.h"

BASE_VARIANT_BEGIN

namespace logging {

int g_min_log_level = 0;

namespace {

const char* const kSeverityNames[LOG_NUM_SEVERITIES] = {
    "INFO", "WARNING", "ERROR", "ERROR_REPORT", "FATAL"};

LogTime LocalLogTime() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return LogTime{now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

LogTimeSource g_time_source = &LocalLogTime;

// Process-wide file state. The first messages may come from several threads
// at once, so creating the path, the lock and the handle is serialised by
// |g_init_lock| (the named mutex itself is what orders writers across
// processes). A std::mutex rather than the base's Lock: it is constant-
// initialised and its destruction does nothing, so messages written during
// other files' static initialisation or after exit began still find it.
std::mutex g_init_lock;
std::wstring* g_log_file_path = nullptr;
HANDLE g_log_file = nullptr;
HANDLE g_log_lock = nullptr;

// The program's folder with "debug.log" appended; computed once.
const std::wstring& DefaultLogFilePath() {
  if (!g_log_file_path) {
    wchar_t module_name[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, module_name, MAX_PATH);
    std::wstring path(module_name, length);
    size_t last_separator = path.find_last_of(L"\\/");
    if (last_separator != std::wstring::npos)
      path.erase(last_separator + 1);
    path += L"debug.log";
    g_log_file_path = new std::wstring(path);
  }
  return *g_log_file_path;
}

HANDLE OpenForAppend(const wchar_t* path) {
  HANDLE file =
      CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE || file == nullptr)
    return nullptr;
  SetFilePointer(file, 0, nullptr, FILE_END);
  return file;
}

// Called with |g_init_lock| held.
void EnsureLogLock() {
  if (g_log_lock)
    return;
  // Every process writing the same file shares the lock: its name is the
  // file's path.
  std::wstring path = DefaultLogFilePath();
  for (wchar_t& c : path) {
    if (c == L'\\')
      c = L'/';
  }
  std::wstring name = L"Global\\" + path;
  g_log_lock = CreateMutexW(nullptr, FALSE, name.c_str());
}

// Called with the log lock (or without one when it could not be made).
bool EnsureLogFile() {
  std::lock_guard<std::mutex> guard(g_init_lock);
  if (g_log_file)
    return true;
  g_log_file = OpenForAppend(DefaultLogFilePath().c_str());
  if (!g_log_file)
    g_log_file = OpenForAppend(L"./debug.log");
  return g_log_file != nullptr;
}

void WriteToLogFile(const std::string& line) {
  HANDLE lock;
  {
    std::lock_guard<std::mutex> guard(g_init_lock);
    EnsureLogLock();
    lock = g_log_lock;
  }
  // Without a mutex the wait fails at once and the write goes ahead unlocked.
  DWORD wait = lock ? WaitForSingleObject(lock, INFINITE) : WAIT_FAILED;
  if (EnsureLogFile()) {
    SetFilePointer(g_log_file, 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(g_log_file, line.data(), static_cast<DWORD>(line.size()),
              &written, nullptr);
  }
  if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED)
    ReleaseMutex(lock);
}

const char* BaseName(const char* file) {
  const char* last = file;
  for (const char* p = file; *p; ++p) {
    if (*p == '\\' || *p == '/')
      last = p + 1;
  }
  return last;
}

}  // namespace

void SetLogFilePathForTesting(const std::wstring& path) {
  std::lock_guard<std::mutex> guard(g_init_lock);
  if (g_log_file)
    CloseHandle(g_log_file);
  g_log_file = nullptr;
  if (g_log_lock)
    CloseHandle(g_log_lock);
  g_log_lock = nullptr;
  delete g_log_file_path;
  g_log_file_path = path.empty() ? nullptr : new std::wstring(path);
}

void SetLogTimeSourceForTesting(LogTimeSource source) {
  g_time_source = source ? source : &LocalLogTime;
}

uint32 GetLastSystemErrorCode() {
  return GetLastError();
}

LogMessage::LogMessage(const char* file, int line, LogSeverity severity)
    : severity_(severity) {
  Init(file, line);
}

LogMessage::LogMessage(const char* file, int line, std::string* result)
    : severity_(LOG_FATAL) {
  Init(file, line);
  stream_ << "Check failed: " << *result;
  delete result;
}

void LogMessage::Init(const char* file, int line) {
  last_error_ = GetLastError();
  LogTime now = g_time_source();
  char time_text[32];
  snprintf(time_text, sizeof(time_text), "%02d%02d/%02d%02d%02d", now.month,
           now.day, now.hour, now.minute, now.second);
  stream_ << '[' << time_text << ':';
  if (severity_ >= 0 && severity_ < LOG_NUM_SEVERITIES)
    stream_ << kSeverityNames[severity_];
  else if (severity_ < 0)
    stream_ << "VERBOSE" << -severity_;
  else
    stream_ << "FATAL";
  stream_ << ':' << BaseName(file) << '(' << line << ")] ";
  message_start_ = static_cast<size_t>(stream_.tellp());
}

LogMessage::~LogMessage() {
  stream_ << '\n';
  std::string line = stream_.str();

  if (severity_ >= LOG_ERROR) {
    fprintf(stderr, "%s", line.c_str());
    fflush(stderr);
  }

  WriteToLogFile(line);

  if (severity_ >= LOG_FATAL) {
    // At once: no exit handlers, no destructors.
    _exit(1);
  }
  SetLastError(last_error_);
}

SystemErrorLogMessage::SystemErrorLogMessage(const char* file,
                                             int line,
                                             LogSeverity severity,
                                             uint32 error,
                                             const char* module)
    : error_(error), module_(module), log_message_(file, line, severity) {}

SystemErrorLogMessage::~SystemErrorLogMessage() {
  const int kErrorMessageBufferSize = 256;
  wchar_t msgbuf[kErrorMessageBufferSize];
  DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  HMODULE hmod = nullptr;
  if (module_) {
    hmod = GetModuleHandleW(UTF8ToWide(module_).c_str());
    if (hmod)
      flags |= FORMAT_MESSAGE_FROM_HMODULE;
  }
  DWORD len = FormatMessageW(flags, hmod, error_, 0, msgbuf,
                             kErrorMessageBufferSize, nullptr);
  if (len) {
    while (len > 0 && iswspace(msgbuf[len - 1]))
      msgbuf[--len] = 0;
    stream() << ": " << msgbuf;
  } else {
    stream() << ": Error " << GetLastError() << " while retrieving error "
             << error_;
  }
}

}  // namespace logging

std::ostream& operator<<(std::ostream& out, const wchar_t* wstr) {
  if (!wstr)
    return out;
  return out << WideToUTF8(wstr);
}

BASE_VARIANT_END
