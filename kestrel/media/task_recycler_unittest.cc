/*
 * Checks that task storage makes the round trip from the poster to the loop's thread and back.
 * Tasks count their runs and live instances through atomics that the test reads once the work is
 * over, and the set of addresses shows how much storage was really made. A second test takes the
 * path with no recycler.
 */
#include "kestrel/media/task_recycler.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <set>

#include "base/message_loop.h"
#include "base/synchronization/waitable_event.h"
#include "base/threading/thread.h"
#include "gtest/gtest.h"

namespace {

class CountingTask : public RecycledTask {
 public:
  CountingTask(std::atomic<int>* runs, std::atomic<int>* alive)
      : runs_(runs), alive_(alive) {
    ++*alive_;
  }
  ~CountingTask() override { --*alive_; }
  void Run() override {
    // Writes all of the task: storage handed out too small overflows under
    // the sanitizers.
    std::fill(std::begin(payload_), std::end(payload_), 'x');
    ++*runs_;
  }

 private:
  std::atomic<int>* runs_;
  std::atomic<int>* alive_;
  char payload_[40] = {};
};

class SignalTask : public RecycledTask {
 public:
  explicit SignalTask(base::WaitableEvent* event) : event_(event) {}
  void Run() override { event_->Signal(); }

 private:
  base::WaitableEvent* event_;
};

TEST(TaskRecyclerTest, StorageComesBackFromTheThreadThatRanTheTask) {
  std::atomic<int> runs{0};
  std::atomic<int> alive{0};
  TaskRecycler recycler;
  std::set<void*> storage;
  {
    base::Thread thread("recycled");
    ASSERT_TRUE(thread.Start());
    for (int i = 0; i < 200; ++i) {
      Task* task = new (&recycler) CountingTask(&runs, &alive);
      storage.insert(task);
      thread.message_loop()->PostTask(FROM_HERE, task);
      if (i % 10 == 9) {
        // Let the loop catch up, so storage has come back.
        base::WaitableEvent ran(false, false);
        // A null recycler keeps this task out of the pool: it neither takes a returned block nor
        // adds one.
        thread.message_loop()->PostTask(FROM_HERE,
                                        new (nullptr) SignalTask(&ran));
        ran.Wait();
      }
    }
    // Has to come before the recycler goes, since a running thread could still hand blocks back to
    // it.
    thread.Stop();
  }
  EXPECT_EQ(200, runs.load());
  EXPECT_EQ(0, alive.load());
  // At most ten were in flight at once.
  EXPECT_LE(storage.size(), 11u);
}

TEST(TaskRecyclerTest, TasksWithoutARecyclerAreOrdinaryAllocations) {
  std::atomic<int> runs{0};
  std::atomic<int> alive{0};
  Task* task = new (nullptr) CountingTask(&runs, &alive);
  task->Run();
  // Reaches Free through the virtual destructor; the block has no owner, so it goes back to the
  // heap.
  delete task;
  EXPECT_EQ(1, runs.load());
  EXPECT_EQ(0, alive.load());
}

}  // namespace
