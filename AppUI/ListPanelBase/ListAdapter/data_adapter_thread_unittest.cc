/*
 * Runs a real worker thread against tasks that record whether they ran or were destroyed unrun,
 * and compares the record with the expected order. A task that blocks on a gate holds the worker
 * at a known point, so posts and cancels land before or after a batch is taken by design and not
 * by timing. A marker task posted last tells when the earlier ones are done. Each test declares
 * its journal before the worker, because tasks still pending when the worker is destroyed write to
 * it.
 */
#include "AppUI/ListPanelBase/ListAdapter/data_adapter_thread.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/synchronization/lock.h"
#include "base/synchronization/waitable_event.h"
#include "base/threading/platform_thread.h"
#include "gtest/gtest.h"
#include "support/poll.h"
#include "support/thread_wakeups.h"

namespace {

// What ran, on which thread, and what was dropped unrun.
class Journal {
 public:
  void Add(const std::string& line) {
    base::AutoLock hold(lock_);
    lines_.push_back(line);
  }
  std::vector<std::string> lines() {
    base::AutoLock hold(lock_);
    return lines_;
  }

 private:
  base::Lock lock_;
  std::vector<std::string> lines_;
};

class Probe : public Task {
 public:
  Probe(Journal* journal, std::string name, base::WaitableEvent* gate = nullptr)
      : journal_(journal), name_(std::move(name)), gate_(gate) {}
  // The worker destroys a task right after running it, so only one that was thrown away still has
  // the flag unset here.
  ~Probe() override {
    if (!ran_)
      journal_->Add("dropped " + name_);
  }
  void Run() override {
    ran_ = true;
    thread_ = base::PlatformThread::CurrentId();
    journal_->Add("ran " + name_);
    if (gate_) {
      entered.Signal();
      gate_->Wait();
    }
  }

  // An automatic-reset event: the one Wait of a gated test consumes the signal, and the next test
  // starts with it unsignalled.
  static base::WaitableEvent entered;
  // Static because the task object is gone by the time a test reads the id.
  static base::PlatformThreadId thread_;

 private:
  Journal* journal_;
  std::string name_;
  base::WaitableEvent* gate_;
  bool ran_ = false;
};

base::WaitableEvent Probe::entered(false, false);
base::PlatformThreadId Probe::thread_ = 0;

// Cancels on a thread of its own (a cancel blocks) and returns once the
// worker has seen the request.
class Canceller {
 public:
  explicit Canceller(DataAdapterThread* worker)
      : thread_([worker] { worker->Cancel(); }) {
    // The worker must be held inside a task while this loops. An idle worker could answer the
    // cancel and clear the flag between two looks, and the loop would never end.
    while (!worker->IsCancelled())
      std::this_thread::yield();
  }
  ~Canceller() { thread_.join(); }

 private:
  std::thread thread_;
};

// Waits until everything posted so far ran.
void Drain(DataAdapterThread* worker) {
  base::WaitableEvent done(true, false);
  class Signal : public Task {
   public:
    explicit Signal(base::WaitableEvent* done) : done_(done) {}
    void Run() override { done_->Signal(); }

   private:
    base::WaitableEvent* done_;
  };
  // Relies on first in, first out: the marker runs after everything posted before it. The worker
  // must be started and no cancel pending, since a dropped marker would leave the wait below
  // without an end.
  worker->PostTask(FROM_HERE, new Signal(&done));
  done.Wait();
}

TEST(DataAdapterThreadTest, RunsTasksInPostingOrderOnItsOwnThread) {
  Journal journal;
  DataAdapterThread worker;
  worker.Start();
  for (const char* name : {"a", "b", "c"})
    worker.PostTask(FROM_HERE, new Probe(&journal, name));
  Drain(&worker);
  EXPECT_EQ(std::vector<std::string>({"ran a", "ran b", "ran c"}),
            journal.lines());
  EXPECT_NE(base::PlatformThread::CurrentId(), Probe::thread_);
}

TEST(DataAdapterThreadTest, CancelDropsTheRestOfTheRunningBatchOnly) {
  Journal journal;
  base::WaitableEvent gate(true, false);
  DataAdapterThread worker;
  // Posted before the start, so the worker takes both in one batch.
  worker.PostTask(FROM_HERE, new Probe(&journal, "gate", &gate));
  worker.PostTask(FROM_HERE, new Probe(&journal, "same batch"));
  worker.Start();
  Probe::entered.Wait();
  // The worker already holds its batch of two, so this one lands in the pending queue.
  worker.PostTask(FROM_HERE, new Probe(&journal, "posted later"));
  {
    // The flag is set before the gate opens; the other way round the worker could reach the second
    // task first. Leaving the scope joins the canceller, so the cancel has been answered by then.
    Canceller cancel(&worker);
    gate.Signal();
  }
  Drain(&worker);
  EXPECT_EQ(std::vector<std::string>(
                {"ran gate", "dropped same batch", "ran posted later"}),
            journal.lines());
}

TEST(DataAdapterThreadTest, CancelDropsWhatIsQueuedAndTheWorkerGoesOn) {
  Journal journal;
  base::WaitableEvent gate(true, false);
  DataAdapterThread worker;
  worker.Start();
  worker.PostTask(FROM_HERE, new Probe(&journal, "gate", &gate));
  Probe::entered.Wait();
  worker.PostTask(FROM_HERE, new Probe(&journal, "queued 1"));
  worker.PostTask(FROM_HERE, new Probe(&journal, "queued 2"));
  {
    // The running batch holds the gate task alone, so no further task in it finds the flag. The
    // worker meets the cancel on its next wake and empties the pending queue, which holds both
    // queued tasks.
    Canceller cancel(&worker);
    gate.Signal();
  }
  worker.PostTask(FROM_HERE, new Probe(&journal, "after"));
  Drain(&worker);
  EXPECT_EQ(std::vector<std::string>({"ran gate", "dropped queued 1",
                                      "dropped queued 2", "ran after"}),
            journal.lines());
  EXPECT_FALSE(worker.IsCancelled());
}

TEST(DataAdapterThreadTest, StopAndCancelOfWorkersThatNeverRanATask) {
  Journal journal;
  {
    // Never started: nothing to cancel or join; a posted task dies unrun.
    DataAdapterThread worker;
    EXPECT_FALSE(worker.Cancel());
    worker.PostTask(FROM_HERE, new Probe(&journal, "never started"));
  }
  {
    // Stopped before it ran anything: the thread ends at its first check.
    DataAdapterThread worker;
    worker.Start();
    worker.Stop();
    worker.Stop();  // As every level of an adapter's destructor does.
    worker.PostTask(FROM_HERE, new Probe(&journal, "after stop"));
    EXPECT_TRUE(worker.IsCancelled());
  }
  // Both tasks were destroyed with their worker at the end of its scope.
  EXPECT_EQ(
      std::vector<std::string>({"dropped never started", "dropped after stop"}),
      journal.lines());
}

TEST(DataAdapterThreadTest, AnIdleWorkerSleepsUntilWorkComes) {
  DataAdapterThread worker;
  worker.Start();
  std::atomic<pid_t> tid{0};
  class Whoami : public Task {
   public:
    explicit Whoami(std::atomic<pid_t>* tid) : tid_(tid) {}
    void Run() override { *tid_ = test_support::KernelThreadId(); }

   private:
    std::atomic<pid_t>* tid_;
  };
  worker.PostTask(FROM_HERE, new Whoami(&tid));
  Drain(&worker);
  // Draining returns while the worker may still be on its way back to its wait, so the count is
  // taken only once the thread sleeps.
  ASSERT_TRUE(
      test_support::PollUntil([&] { return test_support::ThreadSleeps(tid); }));
  const long before = test_support::ThreadWakeups(tid);
  ASSERT_GE(before, 0);
  // A worker that looked at its flags on a timer woke a few times here.
  std::this_thread::sleep_for(std::chrono::milliseconds(450));
  EXPECT_EQ(before, test_support::ThreadWakeups(tid));
  // Still answers at once.
  Journal journal;
  worker.PostTask(FROM_HERE, new Probe(&journal, "late"));
  Drain(&worker);
  EXPECT_EQ(std::vector<std::string>({"ran late"}), journal.lines());
}

}  // namespace
