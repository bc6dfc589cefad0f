// Where a hung process waits: the stacks of its threads, through gdb.

#ifndef TESTS_SUPPORT_THREAD_STACKS_H_
#define TESTS_SUPPORT_THREAD_STACKS_H_

#include <sys/types.h>

#include <string>

namespace test_support {

// The stacks of every thread of the running process |pid| (this process's
// own too), the main thread first, written to |path| on the way; a note
// when gdb is not installed or was stopped before it ended. Takes seconds,
// on a loaded machine minutes: for a failure's report only.
std::string ThreadStacks(pid_t pid, const std::string& path);
// Gives gdb |bound_ms| at most, for a report that must come before a
// time-out of its own.
std::string ThreadStacks(pid_t pid, const std::string& path, int bound_ms);

}  // namespace test_support

#endif  // TESTS_SUPPORT_THREAD_STACKS_H_
