/*
 * Runs real worker threads and checks what they did: posted tasks write into the test's locals,
 * and the test reads these only after an event or a join has put the two threads in order. Each
 * test makes its own AtExitManager first, so the pool it gets is new and goes, threads included,
 * when that manager leaves its scope. A local that a task points to has to outlive the task, so a
 * test either waits for its tasks or declares the local outside the manager's scope.
 */
#include "common/thread_pool.h"

#include <unistd.h>

#include <set>
#include <string>

#include "base/at_exit.h"
#include "base/message_loop.h"
#include "base/synchronization/waitable_event.h"
#include "base/threading/platform_thread.h"
#include "base/time.h"
#include "gtest/gtest.h"
#include "support/no_hang.h"
#include "support/thread_wakeups.h"

namespace {

struct WorkerInfo {
  std::string name;
  std::string loop_name;
  base::PlatformThreadId id = 0;
};

// Runs on the worker and takes its name both from the thread and from the loop, as either could be
// set without the other. The signal comes last: the test then reads |info| and soon lets it go out
// of scope.
void RecordWorker(WorkerInfo* info, base::WaitableEvent* done) {
  const char* name = base::PlatformThread::GetName();
  info->name = name ? name : "";
  info->loop_name = MessageLoop::current()->thread_name();
  info->id = base::PlatformThread::CurrentId();
  done->Signal();
}

// Keeps a worker busy until |wait| fires. |started| tells the test that the worker is occupied;
// the time limit turns a pool that runs its workers one after the other into a false |*signalled|
// instead of a hang.
void WaitFor(base::WaitableEvent* wait,
             base::WaitableEvent* started,
             bool* signalled) {
  started->Signal();
  *signalled = wait->TimedWait(
      base::TimeDelta::FromMilliseconds(test_support::kNoHangMs));
}

void Signal(base::WaitableEvent* event) {
  event->Signal();
}

// Needs no lock: each counter is given to tasks of one worker only, and is read after that worker
// was joined.
void Increment(int* count) {
  ++*count;
}

TEST(ThreadPoolTest, ThreeNamedWorkers) {
  base::AtExitManager exit_manager;
  ThreadPool* pool = ThreadPool::GetInstance();
  EXPECT_EQ(pool, ThreadPool::GetInstance());
  const char* kNames[] = {"Velk_CommomThread", "Velk_OperateSongThread",
                          "Velk_ScanFileThread"};
  std::set<base::PlatformThreadId> ids;
  for (int i = 0; i < ThreadPool::kWorkerCount; ++i) {
    SCOPED_TRACE(i);
    MessageLoop* loop = pool->GetMessageLoop(i);
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop, pool->GetMessageLoop(i));
    WorkerInfo info;
    base::WaitableEvent done(false, false);
    loop->PostTask(FROM_HERE, NewRunnableFunction(&RecordWorker, &info, &done));
    done.Wait();
    EXPECT_EQ(kNames[i], info.name);
    EXPECT_EQ(kNames[i], info.loop_name);
    ids.insert(info.id);
  }
  // Three different ids, none of them the test's own: no two indexes share a thread and no task
  // ran on the caller.
  EXPECT_EQ(3u, ids.size());
  EXPECT_EQ(0u, ids.count(base::PlatformThread::CurrentId()));
}

// A worker's thread exists only once its loop was asked for, and only that
// worker's.
TEST(ThreadPoolTest, WorkersStartWhenFirstAsked) {
  base::AtExitManager exit_manager;
  ThreadPool* pool = ThreadPool::GetInstance();
  // The kernel keeps 15 characters of a thread's name.
  const char* kShortNames[] = {"Velk_CommomThre", "Velk_OperateSon",
                               "Velk_ScanFileTh"};
  // This also fails if an earlier test in the same process left a worker running.
  for (const char* name : kShortNames)
    EXPECT_FALSE(test_support::HasThreadNamed(getpid(), name)) << name;
  ASSERT_TRUE(pool->GetMessageLoop(ThreadPool::kScanFileThread));
  EXPECT_TRUE(test_support::HasThreadNamed(getpid(), kShortNames[2]));
  EXPECT_FALSE(test_support::HasThreadNamed(getpid(), kShortNames[0]));
  EXPECT_FALSE(test_support::HasThreadNamed(getpid(), kShortNames[1]));
}

// A scan proceeds while a song operation is still running.
TEST(ThreadPoolTest, WorkersRunInParallel) {
  base::AtExitManager exit_manager;
  ThreadPool* pool = ThreadPool::GetInstance();
  base::WaitableEvent started(false, false);
  base::WaitableEvent scan_ran(true, false);
  bool song_operation_saw_scan = false;
  pool->GetMessageLoop(ThreadPool::kOperateSongThread)
      ->PostTask(FROM_HERE, NewRunnableFunction(&WaitFor, &scan_ran, &started,
                                                &song_operation_saw_scan));
  // From here on the song worker is known to sit in WaitFor, so the scan task below can run in
  // time only on another thread.
  started.Wait();
  pool->GetMessageLoop(ThreadPool::kScanFileThread)
      ->PostTask(FROM_HERE, NewRunnableFunction(&Signal, &scan_ran));
  // Queued behind WaitFor on the same worker, so its signal means that |song_operation_saw_scan|
  // has been written. Without it the test could read the flag too early.
  base::WaitableEvent drained(false, false);
  pool->GetMessageLoop(ThreadPool::kOperateSongThread)
      ->PostTask(FROM_HERE, NewRunnableFunction(&Signal, &drained));
  drained.Wait();
  EXPECT_TRUE(song_operation_saw_scan);
}

// The pool dies with the at-exit manager; work already queued still runs.
TEST(ThreadPoolTest, ShutdownRunsQueuedWork) {
  // Outside the inner scope, since tasks still count up while the manager destroys the pool.
  int counts[ThreadPool::kWorkerCount] = {};
  {
    base::AtExitManager exit_manager;
    ThreadPool* pool = ThreadPool::GetInstance();
    for (int i = 0; i < ThreadPool::kWorkerCount; ++i) {
      for (int n = 0; n < 100; ++n) {
        pool->GetMessageLoop(i)->PostTask(
            FROM_HERE, NewRunnableFunction(&Increment, &counts[i]));
      }
    }
  }
  for (int count : counts)
    EXPECT_EQ(100, count);
}

// The program stops the workers before the managers their work uses go:
// the queued work has run when the stop returns, and no worker comes back.
TEST(ThreadPoolTest, StoppedWorkersRunTheirQueueAndTakeNoMore) {
  base::AtExitManager exit_manager;
  ThreadPool* pool = ThreadPool::GetInstance();
  int counts[ThreadPool::kWorkerCount] = {};
  for (int i = 0; i < ThreadPool::kWorkerCount; ++i) {
    for (int n = 0; n < 100; ++n) {
      pool->GetMessageLoop(i)->PostTask(
          FROM_HERE, NewRunnableFunction(&Increment, &counts[i]));
    }
  }
  // Returns after the joins, so the counters below can be read without further waiting.
  pool->StopWorkers();
  for (int i = 0; i < ThreadPool::kWorkerCount; ++i) {
    EXPECT_EQ(100, counts[i]);
    EXPECT_EQ(nullptr, pool->GetMessageLoop(i));
  }
}

}  // namespace
