// The program tests' harness forks its programs from a test process where
// other threads (a service stand-in's) allocate: between the fork and the
// program's start the child must allocate nothing, or it can wait for ever
// on an allocator lock such a thread held at the fork (a program test's
// program never started, and the test waited for its window in vain).

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "gtest/gtest.h"
#include "support/program_on_display.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QIRVO_TEST_MALLOC_HOOKS 1
#include <sanitizer/allocator_interface.h>
#endif
#endif

namespace {

using test_support::ProgramOnDisplay;

#if defined(QIRVO_TEST_MALLOC_HOOKS)
std::atomic<pid_t> g_watched_parent(0);

// A forked child of the watching process that allocates ends at once with a
// status of its own.
void EndAForkedChildThatAllocates(const volatile void*, size_t) {
  const pid_t parent = g_watched_parent.load();
  if (parent != 0 && getpid() != parent)
    _exit(99);
}

void IgnoreFree(const volatile void*) {}
#endif

TEST(ProgramOnDisplayTest, AStartedChildAllocatesNothingBeforeItsProgram) {
#if defined(QIRVO_TEST_MALLOC_HOOKS)
  ASSERT_NE(0, __sanitizer_install_malloc_and_free_hooks(
                   &EndAForkedChildThatAllocates, &IgnoreFree));
  // Every setting the child applies: environment set and unset, output
  // quiet, a file size limit.
  ProgramOnDisplay program;
  program.set_program("/bin/true");
  program.SetEnvironment("QIRVO_CONNECT_TO", std::string(1024, 'x'));
  program.SetEnvironment("HOME", std::string());
  program.set_quiet(true);
  program.set_file_size_limit(1 << 20);
  g_watched_parent = getpid();
  program.Start({});
  const int status = program.AwaitExit();
  g_watched_parent = 0;
  EXPECT_EQ(0, status) << "99: the child allocated before its program ran";
#else
  GTEST_SKIP() << "allocations are watched in sanitized builds only";
#endif
}

}  // namespace
