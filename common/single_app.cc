#include "common/single_app.h"

#include <wctype.h>

#include <string>

#include "base/logging.h"
#include "base/threading/platform_thread.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/process.h"

namespace {

// The source lines the kill records carry (fixed positions the log viewer
// shows, not lines of this file).
const int kCreateTimeoutRecordLine = 69;
const int kDestroyTimeoutRecordLine = 85;

bool Acquired(DWORD wait_result) {
  return wait_result == WAIT_OBJECT_0 || wait_result == WAIT_ABANDONED;
}

std::wstring Folded(const std::wstring& text) {
  std::wstring out(text);
  for (wchar_t& c : out)
    c = static_cast<wchar_t>(towlower(static_cast<wint_t>(c)));
  return out;
}

std::wstring BaseName(const std::wstring& path) {
  size_t slash = path.find_last_of(L"/\\");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool ImagePathOf(HANDLE process, std::wstring* path) {
  wchar_t buffer[4096];
  DWORD size = 4096;
  if (!QueryFullProcessImageNameW(process, 0, buffer, &size))
    return false;
  path->assign(buffer, size);
  return true;
}

}  // namespace

SingleApp::SingleApp(const wchar_t* main_form_mutex_name,
                     const wchar_t* instance_mutex_name,
                     const wchar_t* shutdown_mutex_name)
    : instance_mutex_(CreateMutexW(nullptr, FALSE, instance_mutex_name)),
      main_form_mutex_(CreateMutexW(nullptr, FALSE, main_form_mutex_name)),
      shutdown_mutex_(CreateMutexW(nullptr, FALSE, shutdown_mutex_name)),
      process_id_(GetCurrentProcessId()),
      main_form_wait_ms_(kMainFormWaitMs),
      shutdown_wait_ms_(kShutdownWaitMs) {
  wchar_t module[MAX_PATH * 4];
  DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH * 4);
  exe_name_ = BaseName(std::wstring(module, length));
  ImagePathOf(GetCurrentProcess(), &exe_path_);
}

SingleApp::~SingleApp() {
  ReleaseSecondMutex();
  ReleaseThirdMutex();
  ReleaseFirstMutex();
}

bool SingleApp::WaitForInstanceMutex() {
  while (true) {
    // A null handle fails the wait at once: every start is then a first one.
    if (WaitForSingleObject(instance_mutex_, kInstancePollMs) != WAIT_TIMEOUT)
      return true;

    const Probe main_form = ProbeMutex(main_form_mutex_);
    const Probe shutdown = ProbeMutex(shutdown_mutex_);
    // A holder that died since the wait above (a killed instance ending
    // late) left its mutexes abandoned, the instance mutex among them: that
    // is no healthy instance, so look again.
    if (main_form == Probe::kAbandoned || shutdown == Probe::kAbandoned)
      continue;

    if (main_form == Probe::kBusy) {
      DWORD result = WaitForSingleObject(main_form_mutex_, main_form_wait_ms_);
      if (result == WAIT_OBJECT_0) {
        ReleaseMutex(main_form_mutex_);
        return false;
      }
      LogKill(kCreateTimeoutRecordLine,
              "KillInstance! Access to create a semaphore timeout");
      KillOtherInstances(process_id_);
      if (Acquired(result))
        ReleaseMutex(main_form_mutex_);
      continue;
    }
    if (shutdown == Probe::kFree)
      return false;

    DWORD result = WaitForSingleObject(shutdown_mutex_, shutdown_wait_ms_);
    if (result != WAIT_OBJECT_0) {
      LogKill(kDestroyTimeoutRecordLine,
              "KillInstance! Access to destroy a semaphore timeout");
      KillOtherInstances(process_id_);
    }
    if (Acquired(result))
      ReleaseMutex(shutdown_mutex_);
  }
}

bool SingleApp::WaitForInstanceEnd(DWORD wait_ms) {
  return instance_mutex_ &&
         Acquired(WaitForSingleObject(instance_mutex_, wait_ms));
}

void SingleApp::KillOtherInstances(DWORD own_process_id) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE)
    return;
  const std::wstring own_name = Folded(exe_name_);
  // The guard's mutexes live in its session: a copy running in another
  // session (another desktop, or a test's private world) is not the
  // instance they name and is left alone.
  DWORD own_session = 0;
  const bool knows_session =
      ProcessIdToSessionId(GetCurrentProcessId(), &own_session) != FALSE;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == own_process_id ||
        Folded(entry.szExeFile) != own_name)
      continue;
    DWORD session = 0;
    if (knows_session &&
        (!ProcessIdToSessionId(entry.th32ProcessID, &session) ||
         session != own_session))
      continue;
    // Only processes of this user open; of those, only ones running this
    // very executable are ended (a same-named other program is left alone).
    HANDLE process =
        OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION,
                    FALSE, entry.th32ProcessID);
    if (!process)
      continue;
    std::wstring path;
    if (!exe_path_.empty() && ImagePathOf(process, &path) && path == exe_path_)
      TerminateProcess(process, kKilledExitCode);
    CloseHandle(process);
  }
  CloseHandle(snapshot);
}

void SingleApp::ReleaseSecondMutex() {
  ReleaseAndClose(&main_form_mutex_);
}

void SingleApp::ReleaseThirdMutex() {
  ReleaseAndClose(&shutdown_mutex_);
}

void SingleApp::ReleaseFirstMutex() {
  ReleaseAndClose(&instance_mutex_);
}

void SingleApp::SetWaitTimesForTesting(DWORD main_form_wait_ms,
                                       DWORD shutdown_wait_ms) {
  main_form_wait_ms_ = main_form_wait_ms;
  shutdown_wait_ms_ = shutdown_wait_ms;
}

// static
SingleApp::Probe SingleApp::ProbeMutex(HANDLE mutex) {
  DWORD result = WaitForSingleObject(mutex, kProbeMs);
  if (Acquired(result))
    ReleaseMutex(mutex);
  if (result == WAIT_TIMEOUT)
    return Probe::kBusy;
  return result == WAIT_ABANDONED ? Probe::kAbandoned : Probe::kFree;
}

// static
void SingleApp::ReleaseAndClose(HANDLE* mutex) {
  if (!*mutex)
    return;
  ReleaseMutex(*mutex);  // Fails harmlessly when not owned.
  CloseHandle(*mutex);
  *mutex = nullptr;
}

// static
void SingleApp::LogKill(int line, const char* text) {
  const char* name = base::PlatformThread::GetName();
  std::string prefix = name && *name
                           ? std::string(name)
                           : std::to_string(base::PlatformThread::CurrentId());
  logging::LogMessage("single_app.cpp", line, logging::LOG_ERROR).stream()
      << prefix << " " << text;
}
