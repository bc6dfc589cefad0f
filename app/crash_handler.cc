#include "app/crash_handler.h"

#define UNW_LOCAL_ONLY
#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <fcntl.h>
#include <libunwind.h>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>

#include <atomic>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "app/crash_report.h"
#include "app/minidump_writer.h"
#include "base/utf_string_conversions.h"
#include "common/path_util.h"
#include "common/sign_request_params.h"
#include "common/system_info.h"
#include "network/service_list.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/shell.h"
#include "platform/sysinfo.h"

namespace {

const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
const size_t kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
const size_t kAltStackSize = 256 * 1024;
const int kMaxFrames = 64;
const int kUploadServiceKind = 7;
const int kCrashExitCode = -1;
// A fault this close below the stack pointer is the stack's guard page.
const uint64_t kStackOverflowReach = 64 * 1024;

std::atomic<bool> g_installed{false};
std::atomic<bool> g_crashed{false};
struct sigaction g_previous[kSignalCount];
std::terminate_handler g_previous_terminate = nullptr;
std::new_handler g_previous_new = nullptr;
stack_t g_previous_alt_stack;
void* g_alt_stack = nullptr;

// Made at installation: nothing of this may be computed in a handler.
char g_prefix[128];
long g_utc_offset = 0;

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

std::string BaseName(const char* path) {
  if (!path)
    return std::string();
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

std::string ReadText(const std::string& path) {
  std::string text;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof(buffer))) > 0)
    text.append(buffer, static_cast<size_t>(n));
  close(fd);
  return text;
}

// Function, file and line of each frame, from the crashed process's debug
// information.
std::vector<CrashFrame> Symbolize(pid_t pid) {
  std::vector<CrashFrame> frames;
  char* debuginfo_path = nullptr;
  Dwfl_Callbacks callbacks = {};
  callbacks.find_elf = dwfl_linux_proc_find_elf;
  callbacks.find_debuginfo = dwfl_standard_find_debuginfo;
  callbacks.debuginfo_path = &debuginfo_path;
  Dwfl* dwfl = dwfl_begin(&callbacks);
  if (dwfl) {
    dwfl_report_begin(dwfl);
    dwfl_linux_proc_report(dwfl, pid);
    dwfl_report_end(dwfl, nullptr, nullptr);
  }
  for (int i = 0; i < g_frame_count; ++i) {
    CrashFrame frame;
    frame.address = g_frames[i];
    // Return addresses point after the call: look up the call itself.
    Dwarf_Addr lookup =
        i == 0 && g_first_frame_exact ? g_frames[i] : g_frames[i] - 1;
    Dwfl_Module* module = dwfl ? dwfl_addrmodule(dwfl, lookup) : nullptr;
    const char* name = module ? dwfl_module_addrname(module, lookup) : nullptr;
    if (name) {
      int status = 0;
      char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
      frame.function = status == 0 && demangled ? demangled : name;
      free(demangled);
    } else {
      frame.function = "Unknow Function(0)";
    }
    Dwfl_Line* line = module ? dwfl_module_getsrc(module, lookup) : nullptr;
    if (line) {
      int line_number = -1;
      const char* file =
          dwfl_lineinfo(line, nullptr, &line_number, nullptr, nullptr, nullptr);
      if (file) {
        frame.file = BaseName(file);
        frame.line = line_number;
      }
    }
    frames.push_back(frame);
  }
  if (dwfl)
    dwfl_end(dwfl);
  return frames;
}

// In the forked copy: the report and the uploader.
void ReportFromCopy(pid_t crashed,
                    const char* name,
                    uint32_t code,
                    uint64_t address) {
  CrashInfo info;
  info.user_id = 0;  // no user session is known to the crash handler
  info.client_version =
      static_cast<int16_t>(GetAppFileVersionInfo().dwFileVersionLS & 0xFFFF);
  info.exception_address = address;
  info.exception_code = code;
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  if (GetVersionExW(&version)) {
    info.os_major = version.dwMajorVersion;
    info.os_minor = version.dwMinorVersion;
    info.os_build = version.dwBuildNumber;
  }
  info.stack = Symbolize(crashed);
  char exe[4096];
  ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  exe[length > 0 ? length : 0] = 0;
  info.modules =
      ListProcessModules(ReadText("/proc/" + std::to_string(crashed) + "/maps"),
                         info.stack, BaseName(exe));

  const std::wstring folder = GetModuleDirectory();
  std::wstring report = folder + L"/" + UTF8ToWide(name) + L".txt";
  if (!FormatCrashReportText(info, report))
    report.clear();
  int64_t size = 0;
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!report.empty() &&
      GetFileAttributesExW(report.c_str(), GetFileExInfoStandard, &data))
    size = (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;

  HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, L"Qirvo_CrashEvent");
  bool restart = !event || WaitForSingleObject(event, 0) != WAIT_OBJECT_0;
  const std::wstring uploader = folder + L"/crashupload.exe";
  if (GetFileAttributesW(uploader.c_str()) == INVALID_FILE_ATTRIBUTES)
    return;
  std::wstring address_text = UTF8ToWide(
      ServiceList::GetInstance()->GetServiceUrl(kUploadServiceKind, 0));
  std::wstring parameters =
      MakeUploaderParameters(SignRequestParams(size), report, address_text,
                             restart, GetModuleFilePath());
  ShellExecuteW(nullptr, L"open", uploader.c_str(), parameters.c_str(), nullptr,
                SW_HIDE);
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
    ReportFromCopy(crashed, name, code, address);
    _exit(0);
  }
  if (copy > 0) {
    int status;
    while (waitpid(copy, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

// Only the first crash reports; any other crashing thread waits for the
// process to end.
void EnterCrashOnce() {
  if (g_crashed.exchange(true)) {
    for (;;)
      pause();
  }
}

uint32_t CodeOfSignal(int signal_number,
                      const siginfo_t* info,
                      const ucontext_t* context) {
  switch (signal_number) {
    case SIGSEGV: {
#if defined(__x86_64__)
      uint64_t sp = static_cast<uint64_t>(context->uc_mcontext.gregs[REG_RSP]);
      uint64_t fault = reinterpret_cast<uintptr_t>(info->si_addr);
      if (fault < sp + 4096 && fault + kStackOverflowReach > sp)
        return kCrashCodeStackOverflow;
#endif
      return kCrashCodeAccessViolation;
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
