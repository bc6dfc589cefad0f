/*
 * Checks that the lock counts its owner's entries and keeps two threads from updating shared data
 * at once.
 */
#include "base/synchronization/lock.h"

#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace base {
namespace {

TEST(LockTest, ReentrantAndBalanced) {
  Lock lock;
  lock.Acquire();
  lock.Acquire();  // The owner may enter again.
  bool other_got_it = true;
  // Asked from a new thread, because Try on the owning thread would succeed.
  std::thread([&] { other_got_it = lock.Try(); }).join();
  EXPECT_FALSE(other_got_it);
  lock.Release();
  std::thread([&] { other_got_it = lock.Try(); }).join();
  EXPECT_FALSE(other_got_it);  // Still held once.
  lock.Release();
  std::thread([&] {
    other_got_it = lock.Try();
    // A successful Try owns the lock, so the thread gives it back before ending.
    if (other_got_it)
      lock.Release();
  }).join();
  EXPECT_TRUE(other_got_it);
}

TEST(LockTest, MutualExclusion) {
  Lock lock;
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        AutoLock hold(lock);
        ++counter;
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  // 4 threads times 20000 increments; a lost update would leave less.
  EXPECT_EQ(80000, counter);
}

}  // namespace
}  // namespace base
