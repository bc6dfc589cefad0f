// The application's own log: a log statement formats one record (level,
// thread, source position, time, text) and hands it to the one installed
// output. With no output installed, or one that is not enabled, a statement
// costs one check and nothing is formatted.
//
//   static const qirvo::LogPosition kPos = {0, L"AppModule", 92};
//   qirvo::WriteLog(kPos, L"%s started", name.c_str());
//
// The record is a wire format (it is sent to another process as it is), so
// it is kept as its 4320 little-endian bytes:
//   0     level, int32
//   4     thread id, uint32
//   8     source file name, UTF-16LE, 100 units with the terminator
//   208   source line, int32
//   212   text, UTF-16LE, 2048 units with the terminator
//   4308  zero (alignment)
//   4312  time, int64 microseconds since 1601-01-01 UTC
// Longer names and texts are cut, never split inside a surrogate pair.

#ifndef COMMON_LOG_OUTPUT_H_
#define COMMON_LOG_OUTPUT_H_

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include <string>

namespace qirvo {

// Where a log statement stands. |file| is the part of the source path after
// its last backslash (a path written with '/' keeps its folders).
//
// The records the log viewer and the crash reports read name fixed
// positions: each statement's file name and line are part of what it
// writes, so they are named constants beside the statement (kAddedFiles =
// {3, L"PlaylistManager", 468}) and never follow this tree's own lines.
// Posted tasks are another matter: their tracked_objects::Location is the
// call site's own, taken by FROM_HERE.
struct LogPosition {
  int level;
  const wchar_t* file;
  int line;
};

class LogRecord {
 public:
  static constexpr size_t kSize = 4320;
  static constexpr size_t kFileNameOffset = 8;
  static constexpr size_t kFileNameUnits = 100;
  static constexpr size_t kLineOffset = 208;
  static constexpr size_t kTextOffset = 212;
  static constexpr size_t kTextUnits = 2048;
  static constexpr size_t kTimeOffset = 4312;

  // All bytes zero.
  LogRecord();

  void set_level(int32_t level);
  void set_thread_id(uint32_t thread_id);
  void set_file_name(const wchar_t* name);
  void set_line(int32_t line);
  void set_text(const std::wstring& text);
  void set_time(int64_t microseconds_since_1601);

  int32_t level() const;
  uint32_t thread_id() const;
  std::wstring file_name() const;
  int32_t line() const;
  std::wstring text() const;
  int64_t time() const;

  const uint8_t* bytes() const { return bytes_; }

 private:
  void PutUint32(size_t offset, uint32_t value);
  uint32_t GetUint32(size_t offset) const;
  void PutText(size_t offset, size_t units, const wchar_t* text, size_t length);
  std::wstring GetText(size_t offset, size_t units) const;

  uint8_t bytes_[kSize];
};

class LogOutput {
 public:
  virtual ~LogOutput();
  // Asked before each statement is formatted.
  virtual bool IsEnabled();
  virtual void Write(const LogRecord& record) = 0;
};

// The installed output (not owned); null removes it. Installed on the main
// thread before other threads log, and removed after they stopped.
void SetLogOutput(LogOutput* output);
LogOutput* GetLogOutput();
// Whether a statement now would reach an output.
bool IsLogEnabled();

// The log statement. Formats with the system's wide printf conventions (a
// "%s" takes a wide text).
void WriteLog(const LogPosition& position, const wchar_t* format, ...);
void WriteLogV(const LogPosition& position, const wchar_t* format, va_list ap);

}  // namespace qirvo

#endif  // COMMON_LOG_OUTPUT_H_
