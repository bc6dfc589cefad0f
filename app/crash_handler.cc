#include "app/crash_handler.h"

#define UNW_LOCAL_ONLY
#include <errno.h>
#include <fcntl.h>
#include <libunwind.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <exception>
#include <new>
#include <string>

#include "app/crash_report.h"
#include "app/crash_reporter.h"
#include "app/minidump_writer.h"
#include "base/utf_string_conversions.h"
#include "common/path_util.h"
#include "common/system_info.h"

extern char** environ;

namespace {

const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
const size_t kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
const size_t kAltStackSize = 256 * 1024;
const int kMaxFrames = 64;
const int kCrashExitCode = -1;
// How long the crashed process waits for its report before it ends anyway.
const long kReportWaitMs = 60000;
const long kReportPollNs = 10 * 1000 * 1000;

std::atomic<bool> g_installed{false};
// The thread writing the report; 0 before the first crash.
std::atomic<pid_t> g_crash_thread{0};
struct sigaction g_previous[kSignalCount];
std::terminate_handler g_previous_terminate = nullptr;
std::new_handler g_previous_new = nullptr;
stack_t g_previous_alt_stack;
void* g_alt_stack = nullptr;

// Made at installation: nothing of this may be computed in a handler.
char g_prefix[128];
long g_utc_offset = 0;
char g_reporter_path[4096];
int16_t g_client_version = 0;

uint64_t g_frames[kMaxFrames];
int g_frame_count = 0;
// The first frame of a fault is the faulting instruction itself; every
// other frame is a return address, just after its call.
bool g_first_frame_exact = false;

// The civil date of days since 1970-01-01.
void CivilFromDays(long days, int* year, int* month, int* day) {
  days += 719468;
  long era = (days >= 0 ? days : days - 146096) / 146097;
  long doe = days - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153;
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(yoe + era * 400 + (*month <= 2));
}

// The local time from the offset taken at installation (localtime_r may
// take a lock).
tm CrashTime() {
  long now = static_cast<long>(time(nullptr)) + g_utc_offset;
  long days = now / 86400;
  long seconds = now % 86400;
  if (seconds < 0) {
    seconds += 86400;
    --days;
  }
  tm local = {};
  int year, month, day;
  CivilFromDays(days, &year, &month, &day);
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = static_cast<int>(seconds / 3600);
  local.tm_min = static_cast<int>(seconds / 60 % 60);
  local.tm_sec = static_cast<int>(seconds % 60);
  return local;
}

// "<prefix>-yymmddhhmmss" without allocating.
void CrashName(char* out, size_t size) {
  tm t = CrashTime();
  int fields[6] = {t.tm_year % 100, t.tm_mon + 1, t.tm_mday,
                   t.tm_hour,       t.tm_min,     t.tm_sec};
  size_t n = strlen(g_prefix);
  if (n + 14 > size)
    n = size - 14;
  memcpy(out, g_prefix, n);
  out[n++] = '-';
  for (int value : fields) {
    out[n++] = static_cast<char>('0' + value / 10 % 10);
    out[n++] = static_cast<char>('0' + value % 10);
  }
  out[n] = 0;
}

void CaptureFrames(unw_cursor_t* cursor) {
  g_frame_count = 0;
  do {
    unw_word_t ip = 0;
    if (unw_get_reg(cursor, UNW_REG_IP, &ip) < 0 || ip == 0)
      break;
    g_frames[g_frame_count++] = ip;
  } while (g_frame_count < kMaxFrames && unw_step(cursor) > 0);
}

// Hex digits of |value| at |cursor|, then a terminating zero; answers the
// start and moves |cursor| past the zero.
char* AppendHex(char** cursor, uint64_t value) {
  char digits[16];
  int count = 0;
  do {
    digits[count++] = "0123456789abcdef"[value & 0xF];
    value >>= 4;
  } while (value);
  char* start = *cursor;
  while (count)
    *(*cursor)++ = digits[--count];
  *(*cursor)++ = 0;
  return start;
}

// The reporter's arguments (crash_reporter.h), in fixed buffers.
char g_arg_text[(kMaxFrames + 8) * 17 + 200];
char* g_argv[kMaxFrames + 8];

void BuildReporterArgs(pid_t crashed,
                       const char* name,
                       uint32_t code,
                       uint64_t address) {
  char* cursor = g_arg_text;
  int n = 0;
  g_argv[n++] = g_reporter_path;
  g_argv[n++] = AppendHex(&cursor, static_cast<uint64_t>(crashed));
  g_argv[n++] = AppendHex(&cursor, code);
  g_argv[n++] = AppendHex(&cursor, address);
  g_argv[n++] = cursor;
  size_t length = strlen(name);
  memcpy(cursor, name, length + 1);
  cursor += length + 1;
  g_argv[n++] = AppendHex(&cursor, static_cast<uint16_t>(g_client_version));
  g_argv[n++] = AppendHex(&cursor, g_first_frame_exact ? 1 : 0);
  for (int i = 0; i < g_frame_count; ++i)
    g_argv[n++] = AppendHex(&cursor, g_frames[i]);
  g_argv[n] = nullptr;
}

// In the forked copy when the reporter program is missing: the report from
// here. It may block on a lock another thread held; the crashed process
// gives up waiting for it.
void ReportFromCopy(pid_t crashed,
                    const char* name,
                    uint32_t code,
                    uint64_t address) {
  CrashReportRequest request;
  request.crashed_pid = crashed;
  request.code = code;
  request.address = address;
  request.name = name;
  request.client_version = g_client_version;
  request.first_frame_exact = g_first_frame_exact;
  request.frames.assign(g_frames, g_frames + g_frame_count);
  WriteCrashReport(request);
}

void WriteDump(const char* name,
               const ucontext_t* context,
               uint32_t code,
               uint64_t address) {
  char path[180];
  size_t n = strlen(name);
  memcpy(path, name, n);
  memcpy(path + n, ".dmp", 5);
  // A bare name: the dump lands in the current folder.
  int fd = open(path, O_CREAT | O_TRUNC | O_RDWR | O_CLOEXEC, 0644);
  if (fd < 0)
    return;
  WriteMinidumpToFd(fd, context, code, address,
                    static_cast<pid_t>(syscall(SYS_gettid)));
  struct stat st;
  bool empty = fstat(fd, &st) == 0 && st.st_size == 0;
  close(fd);
  if (empty)
    unlink(path);
}

// Everything a crash does, with the crashing thread's registers and its
// frames already walked; returns when the report is written.
void HandleCrash(const ucontext_t* context, uint32_t code, uint64_t address) {
  char name[160];
  CrashName(name, sizeof(name));
  WriteDump(name, context, code, address);
  pid_t crashed = getpid();
  pid_t copy = _Fork();
  if (copy == 0) {
    // A fresh program holds none of the locks this process's other threads
    // may hold.
    BuildReporterArgs(crashed, name, code, address);
    // A crash of the copy ends it rather than waiting as a second crash of
    // this process would; the handler's blocked signal is let through.
    for (int fatal : kSignals)
      signal(fatal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(g_reporter_path, g_argv, environ);
    // No reporter beside the program: report from this copy.
    ReportFromCopy(crashed, name, code, address);
    _exit(0);
  }
  if (copy < 0)
    return;
  const timespec step = {0, kReportPollNs};
  for (long waited = 0;; waited += kReportPollNs / 1000000) {
    int status;
    pid_t result = waitpid(copy, &status, WNOHANG);
    if (result == copy || (result < 0 && errno != EINTR))
      return;
    if (waited >= kReportWaitMs) {
      kill(copy, SIGKILL);
      while (waitpid(copy, &status, 0) < 0 && errno == EINTR) {
      }
      return;
    }
    nanosleep(&step, nullptr);
  }
}

// Only the first crash reports; any other crashing thread waits for the
// process to end. A crash of the reporting thread itself (in the handler)
// ends the process at once.
void EnterCrashOnce() {
  pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
  pid_t none = 0;
  if (g_crash_thread.compare_exchange_strong(none, self))
    return;
  if (none == self)
    _exit(kCrashExitCode);
  for (;;)
    pause();
}

uint32_t CodeOfSignal(int signal_number,
                      const siginfo_t* info,
                      const ucontext_t* context) {
  switch (signal_number) {
    case SIGSEGV: {
#if defined(__x86_64__)
      return CodeOfSegmentationFault(
          reinterpret_cast<uintptr_t>(info->si_addr),
          static_cast<uint64_t>(context->uc_mcontext.gregs[REG_RSP]));
#else
      return kCrashCodeAccessViolation;
#endif
    }
    case SIGBUS:
      return kCrashCodeInPageError;
    case SIGILL:
      return kCrashCodeIllegalInstruction;
    case SIGFPE:
      switch (info->si_code) {
        case FPE_INTDIV:
          return kCrashCodeIntDivideByZero;
        case FPE_INTOVF:
          return kCrashCodeIntOverflow;
        case FPE_FLTDIV:
          return kCrashCodeFltDivideByZero;
        default:
          return kCrashCodeFltInvalidOperation;
      }
    default:
      return kCrashCodeAbort;
  }
}

void OnSignal(int signal_number, siginfo_t* info, void* raw_context) {
  EnterCrashOnce();
  auto* context = static_cast<ucontext_t*>(raw_context);
  unw_cursor_t cursor;
  if (unw_init_local2(&cursor, reinterpret_cast<unw_context_t*>(context),
                      UNW_INIT_SIGNAL_FRAME) == 0) {
    g_first_frame_exact = true;
    CaptureFrames(&cursor);
  }
  uint64_t address = 0;
#if defined(__x86_64__)
  address = static_cast<uint64_t>(context->uc_mcontext.gregs[REG_RIP]);
#endif
  HandleCrash(context, CodeOfSignal(signal_number, info, context), address);
  if (signal_number == SIGABRT)
    _exit(kCrashExitCode);
  // The fault ends the process by its signal once the handler returns.
  signal(signal_number, SIG_DFL);
}

// The runtime's hooks: report from where they were called.
[[noreturn]] void ReportHere(uint32_t code) {
  EnterCrashOnce();
  ucontext_t context;
  getcontext(&context);
  unw_context_t unwind_context;
  unw_getcontext(&unwind_context);
  unw_cursor_t cursor;
  if (unw_init_local(&cursor, &unwind_context) == 0) {
    unw_step(&cursor);  // past ReportHere itself
    CaptureFrames(&cursor);
  }
  HandleCrash(&context, code, g_frame_count > 0 ? g_frames[0] : 0);
  _exit(kCrashExitCode);
}

void OnTerminate() {
  ReportHere(kCrashCodeAbort);
}

void OnOutOfMemory() {
  ReportHere(kCrashCodeOutOfMemory);
}

}  // namespace

extern "C" void __cxa_pure_virtual() {
  if (g_installed.load())
    ReportHere(kCrashCodePureCall);
  abort();
}

void InstallCrashHandlers(const std::wstring& device_guid) {
  if (g_installed.exchange(true))
    return;
  std::string prefix = CrashFilePrefix(device_guid);
  snprintf(g_prefix, sizeof(g_prefix), "%s", prefix.c_str());
  snprintf(g_reporter_path, sizeof(g_reporter_path), "%s/%s",
           WideToUTF8(GetModuleDirectory()).c_str(), kCrashReporterName);
  g_client_version =
      static_cast<int16_t>(GetAppFileVersionInfo().dwFileVersionLS & 0xFFFF);
  time_t now = time(nullptr);
  tm local = {};
  localtime_r(&now, &local);
  g_utc_offset = local.tm_gmtoff;

  g_alt_stack = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (g_alt_stack != MAP_FAILED) {
    stack_t alt = {};
    alt.ss_sp = g_alt_stack;
    alt.ss_size = kAltStackSize;
    sigaltstack(&alt, &g_previous_alt_stack);
  }
  struct sigaction action = {};
  action.sa_sigaction = &OnSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < kSignalCount; ++i)
    sigaction(kSignals[i], &action, &g_previous[i]);
  g_previous_terminate = std::set_terminate(&OnTerminate);
  g_previous_new = std::set_new_handler(&OnOutOfMemory);
}

void RestoreExceptionFilter() {
  if (!g_installed.exchange(false))
    return;
  for (size_t i = 0; i < kSignalCount; ++i)
    sigaction(kSignals[i], &g_previous[i], nullptr);
  std::set_terminate(g_previous_terminate);
  std::set_new_handler(g_previous_new);
  if (g_alt_stack != MAP_FAILED && g_alt_stack) {
    sigaltstack(&g_previous_alt_stack, nullptr);
    munmap(g_alt_stack, kAltStackSize);
    g_alt_stack = nullptr;
  }
}
