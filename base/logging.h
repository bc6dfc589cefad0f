// The runtime's own diagnostic log: every message becomes one line appended
// to "debug.log" in the program's folder; ERROR and above also go to the
// standard error stream. A line reads
//   [MMDD/HHMMSS:SEVERITY:file.cc(123)] text
// Fatal checks are always on and end the process with exit code 1 after
// logging "Check failed: ...". Debug checks and debug-only statements run in
// builds without NDEBUG (the tests' builds), where a failed debug check is
// fatal too; with NDEBUG they evaluate nothing.

#ifndef BASE_LOGGING_H_
#define BASE_LOGGING_H_

#include <ostream>
#include <sstream>
#include <string>

#include "base/base_variant.h"
#include "base/basictypes.h"

BASE_VARIANT_BEGIN

// Wide text streamed into a message is written as UTF-8.
std::ostream& operator<<(std::ostream& out, const wchar_t* wstr);
inline std::ostream& operator<<(std::ostream& out, const std::wstring& wstr) {
  return out << wstr.c_str();
}

namespace logging {

typedef int LogSeverity;
const LogSeverity LOG_VERBOSE = -1;
const LogSeverity LOG_INFO = 0;
const LogSeverity LOG_WARNING = 1;
const LogSeverity LOG_ERROR = 2;
const LogSeverity LOG_ERROR_REPORT = 3;
const LogSeverity LOG_FATAL = 4;
const LogSeverity LOG_NUM_SEVERITIES = 5;
// The platform's GDI header defines ERROR as 0, which turns LOG(ERROR) into
// LOG_0 where it is included.
const LogSeverity LOG_0 = LOG_ERROR;

// Fixed for the whole run: statements below the minimum level are skipped
// without evaluating their text; debug checks and debug-only statements are
// off with NDEBUG.
extern int g_min_log_level;
#if defined(NDEBUG)
const bool kDebugChecksEnabled = false;
#else
const bool kDebugChecksEnabled = true;
#endif

inline int GetMinLogLevel() {
  return g_min_log_level;
}

// Test hooks: where the log file is written (reopened at the next message;
// an empty path goes back to the program's folder) and where the prefix's
// local time comes from.
void SetLogFilePathForTesting(const std::wstring& path);
struct LogTime {
  int month, day, hour, minute, second;
};
typedef LogTime (*LogTimeSource)();
void SetLogTimeSourceForTesting(LogTimeSource source);

// One message being built on the stack of the statement that logs.
class LogMessage {
 public:
  LogMessage(const char* file, int line, LogSeverity severity);
  // A failed comparison check: FATAL, "Check failed: " and |result|, which
  // is freed.
  LogMessage(const char* file, int line, std::string* result);
  ~LogMessage();

  std::ostream& stream() { return stream_; }

 protected:
  LogSeverity severity() const { return severity_; }

 private:
  void Init(const char* file, int line);

  LogSeverity severity_;
  std::ostringstream stream_;
  uint32 last_error_;
  size_t message_start_;

  DISALLOW_COPY_AND_ASSIGN(LogMessage);
};

// A message that ends with the system's text for an error code (and, when a
// module is named and loaded, that module's message table).
class SystemErrorLogMessage {
 public:
  SystemErrorLogMessage(const char* file,
                        int line,
                        LogSeverity severity,
                        uint32 error,
                        const char* module);
  ~SystemErrorLogMessage();

  std::ostream& stream() { return log_message_.stream(); }

 private:
  uint32 error_;
  const char* module_;
  LogMessage log_message_;

  DISALLOW_COPY_AND_ASSIGN(SystemErrorLogMessage);
};

// Turns "stream << ..." into a void expression for the ?: of the macros.
class LogMessageVoidify {
 public:
  LogMessageVoidify() {}
  void operator&(std::ostream&) {}
};

// Builds "a == b (1 vs. 2)" for a failed comparison; null when it held.
template <typename T1, typename T2>
std::string* MakeCheckOpString(const T1& v1, const T2& v2, const char* names) {
  std::ostringstream ss;
  ss << names << " (" << v1 << " vs. " << v2 << ")";
  return new std::string(ss.str());
}

#define BASE_DEFINE_CHECK_OP_IMPL(name, op)                                  \
  template <typename T1, typename T2>                                        \
  inline std::string* Check##name##Impl(const T1& v1, const T2& v2,          \
                                        const char* names) {                 \
    if (v1 op v2)                                                            \
      return nullptr;                                                        \
    return MakeCheckOpString(v1, v2, names);                                 \
  }                                                                          \
  inline std::string* Check##name##Impl(int v1, int v2, const char* names) { \
    if (v1 op v2)                                                            \
      return nullptr;                                                        \
    return MakeCheckOpString(v1, v2, names);                                 \
  }
BASE_DEFINE_CHECK_OP_IMPL(EQ, ==)
BASE_DEFINE_CHECK_OP_IMPL(NE, !=)
BASE_DEFINE_CHECK_OP_IMPL(LE, <=)
BASE_DEFINE_CHECK_OP_IMPL(LT, <)
BASE_DEFINE_CHECK_OP_IMPL(GE, >=)
BASE_DEFINE_CHECK_OP_IMPL(GT, >)
#undef BASE_DEFINE_CHECK_OP_IMPL

// The system's last error code of the calling thread.
uint32 GetLastSystemErrorCode();

}  // namespace logging

#define BASE_LAZY_STREAM(stream, condition) \
  !(condition) ? (void)0 : ::logging::LogMessageVoidify() & (stream)

#define LOG_IS_ON(severity) \
  ((::logging::LOG_##severity) >= ::logging::GetMinLogLevel())
#define VLOG_IS_ON(verboselevel) \
  ((-(verboselevel)) >= ::logging::GetMinLogLevel())

#define LOG_STREAM(severity) \
  ::logging::LogMessage(__FILE__, __LINE__, ::logging::LOG_##severity).stream()

#define LOG(severity) \
  BASE_LAZY_STREAM(LOG_STREAM(severity), LOG_IS_ON(severity))
#define LOG_IF(severity, condition) \
  BASE_LAZY_STREAM(LOG_STREAM(severity), LOG_IS_ON(severity) && (condition))
#define VLOG(verboselevel)                                                 \
  BASE_LAZY_STREAM(                                                        \
      ::logging::LogMessage(__FILE__, __LINE__, -(verboselevel)).stream(), \
      VLOG_IS_ON(verboselevel))

// Appends the system's text for |error|.
#define LOG_SYSTEM_ERROR(severity, error)                                  \
  BASE_LAZY_STREAM(                                                        \
      ::logging::SystemErrorLogMessage(                                    \
          __FILE__, __LINE__, ::logging::LOG_##severity, (error), nullptr) \
          .stream(),                                                       \
      LOG_IS_ON(severity))
#define LOG_GETLASTERROR(severity) \
  LOG_SYSTEM_ERROR(severity, ::logging::GetLastSystemErrorCode())
#define LOG_GETLASTERROR_MODULE(severity, module)                     \
  BASE_LAZY_STREAM(::logging::SystemErrorLogMessage(                  \
                       __FILE__, __LINE__, ::logging::LOG_##severity, \
                       ::logging::GetLastSystemErrorCode(), (module)) \
                       .stream(),                                     \
                   LOG_IS_ON(severity))
#define PLOG(severity) LOG_GETLASTERROR(severity)

#define CHECK(condition)                            \
  BASE_LAZY_STREAM(LOG_STREAM(FATAL), !(condition)) \
      << "Check failed: " #condition ". "

#define BASE_CHECK_OP(name, op, val1, val2)                 \
  for (std::string* _result = ::logging::Check##name##Impl( \
           (val1), (val2), #val1 " " #op " " #val2);        \
       _result; _result = nullptr)                          \
  ::logging::LogMessage(__FILE__, __LINE__, _result).stream()

#define CHECK_EQ(val1, val2) BASE_CHECK_OP(EQ, ==, val1, val2)
#define CHECK_NE(val1, val2) BASE_CHECK_OP(NE, !=, val1, val2)
#define CHECK_LE(val1, val2) BASE_CHECK_OP(LE, <=, val1, val2)
#define CHECK_LT(val1, val2) BASE_CHECK_OP(LT, <, val1, val2)
#define CHECK_GE(val1, val2) BASE_CHECK_OP(GE, >=, val1, val2)
#define CHECK_GT(val1, val2) BASE_CHECK_OP(GT, >, val1, val2)

// Debug forms: always compiled (so their text stays valid code), run only
// where kDebugChecksEnabled.
#define DLOG_IS_ON(severity) \
  (::logging::kDebugChecksEnabled && LOG_IS_ON(severity))
#define DLOG(severity) \
  BASE_LAZY_STREAM(LOG_STREAM(severity), DLOG_IS_ON(severity))
#define DLOG_IF(severity, condition) \
  BASE_LAZY_STREAM(LOG_STREAM(severity), DLOG_IS_ON(severity) && (condition))
#define DVLOG(verboselevel)                                                \
  BASE_LAZY_STREAM(                                                        \
      ::logging::LogMessage(__FILE__, __LINE__, -(verboselevel)).stream(), \
      ::logging::kDebugChecksEnabled&& VLOG_IS_ON(verboselevel))
#define DLOG_GETLASTERROR(severity)                                   \
  BASE_LAZY_STREAM(::logging::SystemErrorLogMessage(                  \
                       __FILE__, __LINE__, ::logging::LOG_##severity, \
                       ::logging::GetLastSystemErrorCode(), nullptr)  \
                       .stream(),                                     \
                   DLOG_IS_ON(severity))
#define DPLOG(severity) DLOG_GETLASTERROR(severity)

#define DCHECK(condition)                                          \
  BASE_LAZY_STREAM(LOG_STREAM(FATAL),                              \
                   ::logging::kDebugChecksEnabled && !(condition)) \
      << "Check failed: " #condition ". "

#define BASE_DCHECK_OP(name, op, val1, val2)                           \
  for (std::string* _result =                                          \
           ::logging::kDebugChecksEnabled                              \
               ? ::logging::Check##name##Impl((val1), (val2),          \
                                              #val1 " " #op " " #val2) \
               : nullptr;                                              \
       _result; _result = nullptr)                                     \
  ::logging::LogMessage(__FILE__, __LINE__, _result).stream()

#define DCHECK_EQ(val1, val2) BASE_DCHECK_OP(EQ, ==, val1, val2)
#define DCHECK_NE(val1, val2) BASE_DCHECK_OP(NE, !=, val1, val2)
#define DCHECK_LE(val1, val2) BASE_DCHECK_OP(LE, <=, val1, val2)
#define DCHECK_LT(val1, val2) BASE_DCHECK_OP(LT, <, val1, val2)
#define DCHECK_GE(val1, val2) BASE_DCHECK_OP(GE, >=, val1, val2)
#define DCHECK_GT(val1, val2) BASE_DCHECK_OP(GT, >, val1, val2)

#define NOTREACHED() DCHECK(false)
#define NOTIMPLEMENTED() \
  DLOG(ERROR) << "Not implemented reached in " << __func__

BASE_VARIANT_END

#endif  // BASE_LOGGING_H_
