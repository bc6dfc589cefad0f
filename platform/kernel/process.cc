// Process snapshots, process handles and termination (see process.h).

#include "platform/process.h"

#include <dirent.h>
#include <errno.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/text.h"

namespace platform {
namespace kernel {
namespace {

// When set, TerminateProcess hands other processes to this function instead of sending SIGKILL. It
// is atomic because it may be replaced while another thread is terminating something.
std::atomic<PlatformTerminateProcessHandler> g_terminate_handler{nullptr};

struct ProcessInfo {
  DWORD pid = 0;
  DWORD parent_pid = 0;
  DWORD threads = 0;
  std::wstring exe_name;
};

// The list of processes as it stood when the snapshot was made, with one cursor. Processes that
// start or end later do not change it, and duplicated handles share the cursor, as they share the
// object.
class SnapshotObject : public Object {
 public:
  explicit SnapshotObject(std::vector<ProcessInfo> processes)
      : Object(ObjectType::kOtherKernel), processes_(std::move(processes)) {}

  // The entry at the cursor, which then moves on; false past the end.
  bool Take(bool from_start, ProcessInfo* out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (from_start)
      next_ = 0;
    if (next_ >= processes_.size())
      return false;
    *out = processes_[next_++];
    return true;
  }

 private:
  // Guards next_ alone; the list is const and needs no lock.
  std::mutex mutex_;
  const std::vector<ProcessInfo> processes_;
  size_t next_ = 0;
};

// A process opened by OpenProcess. It owns the pidfd, which is -1 when none could be had, and
// closes it when the last reference goes. While the pidfd is open it names this very process, even
// if the pid is later given to another.
class ProcessObject : public Object {
 public:
  ProcessObject(DWORD pid, int pidfd)
      : Object(ObjectType::kProcess), pid_(pid), pidfd_(pidfd) {}
  ~ProcessObject() override {
    if (pidfd_ >= 0)
      close(pidfd_);
  }
  DWORD pid() const { return pid_; }
  int pidfd() const { return pidfd_; }

 private:
  const DWORD pid_;
  const int pidfd_;
};

// Sets the error and yields FALSE in one expression; functions returning bool use it too, as FALSE
// converts to false.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

std::string ProcPath(DWORD pid, const char* leaf) {
  return "/proc/" + std::to_string(pid) + "/" + leaf;
}

bool ReadLink(const std::string& path, std::string* target) {
  // readlink adds no terminator and reports the length instead, so the target is assigned by
  // length. Anything beyond 4095 bytes would be cut.
  char buffer[4096];
  ssize_t length = readlink(path.c_str(), buffer, sizeof(buffer) - 1);
  if (length <= 0)
    return false;
  target->assign(buffer, static_cast<size_t>(length));
  return true;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Returns false if the process has ended since its pid was listed, so callers can simply leave it
// out.
bool ReadProcess(DWORD pid, ProcessInfo* info) {
  info->pid = pid;
  std::ifstream status(ProcPath(pid, "status"));
  if (!status)
    return false;
  std::string line;
  std::string short_name;
  while (std::getline(status, line)) {
    if (line.compare(0, 5, "Name:") == 0) {
      // The value follows the label after a tab: in "Name:\tbash" the search from index 5 stops at
      // 6 and gives "bash".
      size_t start = line.find_first_not_of(" \t", 5);
      short_name = start == std::string::npos ? "" : line.substr(start);
    } else if (line.compare(0, 5, "PPid:") == 0) {
      info->parent_pid =
          static_cast<DWORD>(strtoul(line.c_str() + 5, nullptr, 10));
    } else if (line.compare(0, 8, "Threads:") == 0) {
      info->threads =
          static_cast<DWORD>(strtoul(line.c_str() + 8, nullptr, 10));
    }
  }
  std::string exe;
  // The exe link gives the full file name, but it cannot be read for kernel threads or for many
  // processes of other users; the kernel's short name from the status file then stands in.
  std::string name =
      ReadLink(ProcPath(pid, "exe"), &exe) ? BaseName(exe) : short_name;
  info->exe_name = Utf8ToWide(name);
  return true;
}

// Whether |pid| is inside an exec that has not yet laid out its new
// program: the kernel lets a vfork parent (posix_spawn's) go on as the exec
// begins, and the environment reads empty or in part until the code's
// addresses, set last, are there.
bool ExecUnderWay(DWORD pid) {
  std::ifstream file(ProcPath(pid, "stat"));
  std::string stat((std::istreambuf_iterator<char>(file)),
                   std::istreambuf_iterator<char>());
  // The name in parentheses may itself contain spaces and parentheses, so fields can be counted
  // only from the last closing one.
  size_t close = stat.rfind(')');
  if (close == std::string::npos)
    return false;
  // After the name: the state (field 3), the flags (9), the code's start
  // (26).
  std::istringstream rest(stat.substr(close + 1));
  std::vector<std::string> fields;
  std::string field;
  // Field n of the file lands at index n - 3, since the state, field 3, comes first here: the
  // flags are at 6 and the code's start is at 23, which is why 24 fields are needed.
  while (fields.size() < 24 && rest >> field)
    fields.push_back(field);
  constexpr unsigned long kKernelThread = 0x00200000;
  // Zombies, dead processes and kernel threads have no program in memory, so their code start
  // could be zero for good; without this test they would be taken for an exec that never ends.
  if (fields.size() < 24 || fields[0] == "Z" || fields[0] == "X" ||
      (strtoul(fields[6].c_str(), nullptr, 10) & kKernelThread))
    return false;
  return fields[23] == "0";
}

// The process's environment block, waiting out an exec under way (it
// lasts as long as mapping a program does; there is nothing to wait on).
// The file is opened first: one the caller may not read fails at once.
bool ReadEnvironment(DWORD pid, std::string* block) {
  std::ifstream file(ProcPath(pid, "environ"), std::ios::binary);
  if (!file)
    return false;
  // The wait is bounded, so a process stuck in its exec delays the caller by about a second at
  // most; after that whatever the file holds is read.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (ExecUnderWay(pid) && std::chrono::steady_clock::now() < deadline)
    sched_yield();
  block->assign(std::istreambuf_iterator<char>(file),
                std::istreambuf_iterator<char>());
  return true;
}

// The named-object prefix another process started with: its
// PLATFORM_SHM_PREFIX, else its user's. Sets the error when unreadable.
bool SessionPrefixOf(DWORD pid, std::string* prefix) {
  struct stat info;
  // The owner of the directory in /proc tells whose process it is, and a failing stat means that
  // there is no such process.
  if (pid == 0 || stat(ProcPath(pid, "").c_str(), &info) != 0)
    return Fail(ERROR_INVALID_PARAMETER);
  // Refused before the environment is touched: only processes of the caller's effective user are
  // answered for.
  if (info.st_uid != geteuid())
    return Fail(ERROR_ACCESS_DENIED);
  std::string block;
  if (!ReadEnvironment(pid, &block))
    return Fail(ERROR_ACCESS_DENIED);
  std::istringstream variables(block);
  const std::string wanted = std::string(kShmPrefixVariable) + "=";
  std::string entry;
  std::string value;
  bool found = false;
  // Entries are separated by NUL characters, not line ends, hence the delimiter. The comparison
  // includes the equals sign, so a longer variable name that merely begins the same does not
  // match.
  while (std::getline(variables, entry, '\0')) {
    if (entry.compare(0, wanted.size(), wanted) == 0) {
      value = entry.substr(wanted.size());
      found = true;
    }
  }
  *prefix = ShmPrefixOf(found ? value.c_str() : nullptr, info.st_uid);
  return true;
}

void FillEntry(const ProcessInfo& info, LPPROCESSENTRY32W entry) {
  // The caller's dwSize must survive the memset, because Walk checks it again when the same entry
  // is passed to the next call.
  DWORD size = entry->dwSize;
  memset(entry, 0, sizeof(*entry));
  entry->dwSize = size;
  entry->th32ProcessID = info.pid;
  entry->th32ParentProcessID = info.parent_pid;
  entry->cntThreads = info.threads;
  entry->pcPriClassBase = 8;  // normal priority class
  // A longer name is cut to MAX_PATH - 1 characters to leave room for the terminator.
  size_t length = info.exe_name.size();
  if (length > MAX_PATH - 1)
    length = MAX_PATH - 1;
  wmemcpy(entry->szExeFile, info.exe_name.data(), length);
  entry->szExeFile[length] = 0;
}

// The common body of the first and next calls. The entry and the handle are checked before Take,
// so a call refused for either does not use up an entry.
BOOL Walk(HANDLE snapshot, LPPROCESSENTRY32W entry, bool from_start) {
  if (!entry || entry->dwSize < sizeof(PROCESSENTRY32W))
    return Fail(ERROR_BAD_LENGTH);
  std::shared_ptr<SnapshotObject> object =
      HandleTable::Get().LookupAs<SnapshotObject>(snapshot,
                                                  ObjectType::kOtherKernel);
  if (!object)
    return Fail(ERROR_INVALID_HANDLE);
  ProcessInfo info;
  if (!object->Take(from_start, &info))
    return Fail(ERROR_NO_MORE_FILES);
  FillEntry(info, entry);
  return TRUE;
}

bool IsCurrentProcessHandle(HANDLE handle) {
  return handle == GetCurrentProcess();
}

// Returns -1 when the call is not available at build time or fails at run time; KillProcess then
// goes by pid.
int OpenPidFd(DWORD pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
#else
  return -1;
#endif
}

// The pidfd is preferred because a pid may have been given to another process since the handle was
// opened. Plain kill is used only when there is no pidfd.
bool KillProcess(const ProcessObject& process) {
#ifdef SYS_pidfd_send_signal
  if (process.pidfd() >= 0)
    return syscall(SYS_pidfd_send_signal, process.pidfd(), SIGKILL, nullptr,
                   0) == 0;
#endif
  return kill(static_cast<pid_t>(process.pid()), SIGKILL) == 0;
}

}  // namespace
}  // namespace kernel
}  // namespace platform

using platform::HandleTable;
using platform::ObjectType;
using platform::kernel::ProcessObject;

extern "C" {

HANDLE WINAPI CreateToolhelp32Snapshot(DWORD dwFlags, DWORD th32ProcessID) {
  // Process listing is the one kind provided, so any other flag, even beside TH32CS_SNAPPROCESS,
  // is refused. Failures return INVALID_HANDLE_VALUE, not null.
  if ((dwFlags & TH32CS_SNAPPROCESS) == 0 ||
      (dwFlags & ~TH32CS_SNAPPROCESS) != 0) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return INVALID_HANDLE_VALUE;
  }
  DIR* proc = opendir("/proc");
  if (!proc) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  std::vector<platform::kernel::ProcessInfo> processes;
  while (struct dirent* entry = readdir(proc)) {
    char* end = nullptr;
    unsigned long pid = strtoul(entry->d_name, &end, 10);
    // Only entries that are wholly a nonzero number are processes: "1234" is kept, while "self"
    // yields no digits and is skipped.
    if (end == entry->d_name || *end != '\0' || pid == 0)
      continue;
    platform::kernel::ProcessInfo info;
    // A process may end between the listing and this read; it is then left out and the snapshot
    // goes on.
    if (platform::kernel::ReadProcess(static_cast<DWORD>(pid), &info))
      processes.push_back(info);
  }
  closedir(proc);
  HANDLE handle = HandleTable::Get().Insert(
      std::make_shared<platform::kernel::SnapshotObject>(std::move(processes)));
  if (!handle) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

BOOL WINAPI Process32FirstW(HANDLE hSnapshot, LPPROCESSENTRY32W lppe) {
  return platform::kernel::Walk(hSnapshot, lppe, true);
}

BOOL WINAPI Process32NextW(HANDLE hSnapshot, LPPROCESSENTRY32W lppe) {
  return platform::kernel::Walk(hSnapshot, lppe, false);
}

// Processes with the same named-object prefix get the same number, so the number tells whether two
// processes share their named objects. It is a hash, so different prefixes may in rare cases meet
// in one number.
BOOL WINAPI ProcessIdToSessionId(DWORD dwProcessId, DWORD* pSessionId) {
  if (!pSessionId)
    return platform::kernel::Fail(ERROR_INVALID_PARAMETER);
  std::string prefix;
  // This process reads its live environment, while another one is judged by the environment it
  // started with.
  if (dwProcessId == GetCurrentProcessId()) {
    prefix = platform::kernel::ShmPrefixOf(
        getenv(platform::kernel::kShmPrefixVariable), geteuid());
  } else if (!platform::kernel::SessionPrefixOf(dwProcessId, &prefix)) {
    return FALSE;
  }
  // The prefix names the session; its hash numbers it (never 0, the
  // number of no desktop).
  uint32_t hash = 2166136261u;
  // Each byte is mixed in by xor and then a multiplication that wraps at 32 bits. Going through
  // unsigned char keeps bytes above 127 from being sign-extended, so the number does not depend on
  // the platform's char.
  for (unsigned char c : prefix)
    hash = (hash ^ c) * 16777619u;
  *pSessionId = hash ? hash : 1;
  return TRUE;
}

HANDLE WINAPI OpenProcess(DWORD dwDesiredAccess,
                          BOOL bInheritHandle,
                          DWORD dwProcessId) {
  if (dwProcessId == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  struct stat info;
  if (stat(platform::kernel::ProcPath(dwProcessId, "").c_str(), &info) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Only processes of the caller's effective user can be opened. The requested access is not
  // consulted.
  if (info.st_uid != geteuid()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  int pidfd = platform::kernel::OpenPidFd(dwProcessId);
  // ESRCH means that the process ended after the stat above. Other failures, such as a kernel
  // without pidfds, still give a handle, which then works by pid alone.
  if (pidfd < 0 && errno == ESRCH) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HANDLE handle = HandleTable::Get().Insert(
      std::make_shared<ProcessObject>(dwProcessId, pidfd));
  if (!handle)
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return handle;
}

BOOL WINAPI TerminateProcess(HANDLE hProcess, UINT uExitCode) {
  // This branch does not return. Because _exit skips exit handlers and static destructors, the C
  // streams are flushed by hand first. A waiting parent sees only the low 8 bits of the code, so
  // 256 reads as 0.
  if (platform::kernel::IsCurrentProcessHandle(hProcess)) {
    fflush(nullptr);
    _exit(static_cast<int>(uExitCode));
  }
  std::shared_ptr<ProcessObject> process =
      HandleTable::Get().LookupAs<ProcessObject>(hProcess,
                                                 ObjectType::kProcess);
  if (!process)
    return platform::kernel::Fail(ERROR_INVALID_HANDLE);
  // Loaded once, so the function tested is the one called even if it is replaced meanwhile. Only a
  // handler receives uExitCode; a process killed by SIGKILL cannot report it.
  PlatformTerminateProcessHandler handler =
      platform::kernel::g_terminate_handler.load();
  if (handler)
    return handler(process->pid(), uExitCode)
               ? TRUE
               : platform::kernel::Fail(ERROR_ACCESS_DENIED);
  if (!platform::kernel::KillProcess(*process))
    return platform::kernel::Fail(ERROR_ACCESS_DENIED);
  return TRUE;
}

// On entry the size counts characters with the terminator, on success it is set to the length
// without it: "/bin/ls" needs a size of 8 and sets 7. When the buffer is too small, neither the
// buffer nor the size is changed.
BOOL WINAPI QueryFullProcessImageNameW(HANDLE hProcess,
                                       DWORD dwFlags,
                                       LPWSTR lpExeName,
                                       PDWORD lpdwSize) {
  if (!lpExeName || !lpdwSize || dwFlags != 0)
    return platform::kernel::Fail(ERROR_INVALID_PARAMETER);
  DWORD pid;
  if (platform::kernel::IsCurrentProcessHandle(hProcess)) {
    pid = GetCurrentProcessId();
  } else {
    std::shared_ptr<ProcessObject> process =
        HandleTable::Get().LookupAs<ProcessObject>(hProcess,
                                                   ObjectType::kProcess);
    if (!process)
      return platform::kernel::Fail(ERROR_INVALID_HANDLE);
    pid = process->pid();
  }
  std::string target;
  if (!platform::kernel::ReadLink(platform::kernel::ProcPath(pid, "exe"),
                                  &target))
    return platform::kernel::Fail(ERROR_ACCESS_DENIED);
  std::wstring path = platform::kernel::Utf8ToWide(target);
  if (path.size() + 1 > *lpdwSize)
    return platform::kernel::Fail(ERROR_INSUFFICIENT_BUFFER);
  wmemcpy(lpExeName, path.c_str(), path.size() + 1);
  *lpdwSize = static_cast<DWORD>(path.size());
  return TRUE;
}

// Passing null brings back the plain SIGKILL. A call already past its load still uses the previous
// handler, so that function must stay callable.
void PlatformSetTerminateProcessHandler(
    PlatformTerminateProcessHandler handler) {
  platform::kernel::g_terminate_handler.store(handler);
}

}  // extern "C"
