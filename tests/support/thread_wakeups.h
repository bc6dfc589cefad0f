// How often a thread of this process went to sleep and was woken: the
// voluntary context switches the kernel counts for it. A thread that should
// sleep until there is work keeps the count still while it has none.

#ifndef TESTS_SUPPORT_THREAD_WAKEUPS_H_
#define TESTS_SUPPORT_THREAD_WAKEUPS_H_

#include <sys/types.h>

#include <string>

namespace test_support {

// The calling thread's id as the kernel numbers it (what ThreadWakeups
// takes).
pid_t KernelThreadId();
// Voluntary context switches of thread |tid| of this process so far; -1
// when it is gone.
long ThreadWakeups(pid_t tid);
// Whether thread |tid| of this process is asleep (state S): read the
// wake-ups only then, or the count still moves as it goes to sleep.
bool ThreadSleeps(pid_t tid);
// Whether a thread of process |pid| is named |name| now.
bool HasThreadNamed(pid_t pid, const std::string& name);
// The id of a thread of process |pid| named |name|; 0 when there is none.
pid_t ThreadNamed(pid_t pid, const std::string& name);
// The system call thread |tid| of this process is in (SYS_poll, SYS_futex);
// -1 while it runs outside one or is gone.
long ThreadSystemCall(pid_t tid);

}  // namespace test_support

#endif  // TESTS_SUPPORT_THREAD_WAKEUPS_H_
