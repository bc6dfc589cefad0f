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

}  // namespace test_support

#endif  // TESTS_SUPPORT_THREAD_WAKEUPS_H_
