// The real-time signals the kernel area takes for itself (internal). One
// list, so that no two uses share a number.

#ifndef PLATFORM_KERNEL_THREAD_SIGNALS_H_
#define PLATFORM_KERNEL_THREAD_SIGNALS_H_

#include <signal.h>

namespace platform {
namespace kernel {

// Parks a thread for SuspendThread.
inline int SuspendSignal() {
  return SIGRTMIN + 4;
}

// Carries a cooperative pause (PlatformPauseThread).
inline int PauseSignal() {
  return SIGRTMIN + 5;
}

}  // namespace kernel
}  // namespace platform

#endif  // PLATFORM_KERNEL_THREAD_SIGNALS_H_
