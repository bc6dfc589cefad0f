// Cooperative pauses: the paused thread sleeps in the pause signal's handler
// on a futex that PlatformEndThreadPauses wakes.

#include <errno.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "platform/kernel.h"
#include "platform/kernel/futex.h"
#include "platform/kernel/thread_signals.h"

namespace platform {
namespace kernel {
namespace {

// Bumped by PlatformEndThreadPauses: a pausing thread wakes, and a pause
// sent under an older value is dropped on arrival.
std::atomic<uint32_t> g_pause_generation{0};

// The signal's value holds the milliseconds in its low bits and the
// generation above them.
constexpr unsigned kPauseMsBits = 16;
constexpr uintptr_t kPauseMsMask = (uintptr_t{1} << kPauseMsBits) - 1;

void PauseHandler(int, siginfo_t* info, void*) {
  const int saved_errno = errno;
  const uintptr_t value = reinterpret_cast<uintptr_t>(info->si_value.sival_ptr);
  const int64_t milliseconds = static_cast<int64_t>(value & kPauseMsMask);
  const uint32_t generation = static_cast<uint32_t>(value >> kPauseMsBits);
  const int64_t deadline = MonotonicNowNs() + milliseconds * 1000000;
  while (g_pause_generation.load() == generation) {
    if (!FutexWait(&g_pause_generation, generation, false, deadline))
      break;
  }
  errno = saved_errno;
}

void InstallPauseHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action = {};
    action.sa_sigaction = &PauseHandler;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(PauseSignal(), &action, nullptr);
  });
}

}  // namespace
}  // namespace kernel
}  // namespace platform

extern "C" {

BOOL PlatformPauseThread(DWORD dwThreadId, DWORD dwMilliseconds) {
  using platform::kernel::kPauseMsBits;
  if (dwMilliseconds == 0 || dwMilliseconds > platform::kernel::kPauseMsMask ||
      dwThreadId == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  platform::kernel::InstallPauseHandler();
  siginfo_t info = {};
  info.si_signo = platform::kernel::PauseSignal();
  info.si_code = SI_QUEUE;
  info.si_pid = getpid();
  info.si_uid = getuid();
  const uintptr_t generation =
      platform::kernel::g_pause_generation.load() & 0xFFFFFFFFu;
  info.si_value.sival_ptr =
      reinterpret_cast<void*>((generation << kPauseMsBits) | dwMilliseconds);
  // Queued to the one thread (rt_tgsigqueueinfo), so a thread of another
  // process with the same id is never reached.
  if (syscall(SYS_rt_tgsigqueueinfo, getpid(), static_cast<pid_t>(dwThreadId),
              info.si_signo, &info) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

void PlatformEndThreadPauses(void) {
  platform::kernel::g_pause_generation.fetch_add(1);
  platform::kernel::FutexWake(&platform::kernel::g_pause_generation, false);
}

}  // extern "C"
