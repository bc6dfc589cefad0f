/*
 * Tests that a checker accepts its own thread, refuses another, passes to the first asker after a
 * detach, and, in builds without NDEBUG, ends the process through the macro.
 */
#include "base/threading/thread_checker.h"

#include <thread>

#include "gtest/gtest.h"

namespace {

// The join ends the thread before |valid| is read, so no lock is needed; as it starts true, a
// false can only come from the check.
bool CheckOnAnotherThread(const base::ThreadChecker& checker) {
  bool valid = true;
  std::thread([&] { valid = checker.CalledOnValidThread(); }).join();
  return valid;
}

TEST(ThreadCheckerTest, BindsToItsThreadOrTheFirstAfterADetach) {
  base::ThreadChecker checker;
  EXPECT_TRUE(checker.CalledOnValidThread());
  EXPECT_FALSE(CheckOnAnotherThread(checker));

  // Detached, the next caller's thread owns it.
  checker.DetachFromThread();
  base::ThreadChecker* shared = &checker;
  bool first = false;
  bool second = false;
  std::thread([&] {
    first = shared->CalledOnValidThread();
    second = shared->CalledOnValidThread();
  }).join();
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  EXPECT_FALSE(checker.CalledOnValidThread());
}

#if !defined(NDEBUG)
TEST(ThreadCheckerDeathTest, TheCheckEndsTheProcessOnTheWrongThread) {
  base::ThreadChecker checker;
  DCHECK_CALLED_ON_VALID_THREAD(checker);  // the right thread: nothing
  EXPECT_DEATH(
      std::thread([&] { DCHECK_CALLED_ON_VALID_THREAD(checker); }).join(),
      "wrong thread");
}
#endif

}  // namespace
