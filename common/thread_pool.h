// Three shared worker threads, each with its own message loop, picked by
// index: work that must stay off the UI thread and off the managers' own
// threads is posted to one of them. Work posted to one worker runs in
// posting order; the workers run in parallel with each other.
//
//   MessageLoop* loop = ThreadPool::GetInstance()->GetMessageLoop(
//       ThreadPool::kScanFileThread);
//   if (loop)
//     loop->PostTask(FROM_HERE, task);

#ifndef COMMON_THREAD_POOL_H_
#define COMMON_THREAD_POOL_H_

#include <memory>

#include "base/basictypes.h"
#include "base/synchronization/lock.h"
#include "common/singleton_adapter.h"

class MessageLoop;

namespace base {
class Thread;
}  // namespace base

// Made on the first GetInstance, each worker started when its loop is first
// asked for; destroyed by the at-exit manager.
class ThreadPool : public SingletonAdapter<ThreadPool> {
 public:
  enum WorkerIndex {
    kCommonThread = 0,
    kOperateSongThread = 1,
    kScanFileThread = 2,
    kWorkerCount = 3
  };

  // The workers' names by index.
  static const char* const kWorkerNames[kWorkerCount];

  // The loop of worker |index| (0 to 2), or null when that worker did not
  // start or the workers were stopped: then nothing may be posted.
  MessageLoop* GetMessageLoop(int index);

  // Stops the workers in index order, each running the work already queued,
  // and joins them; blocks until the last queued task ended. The work uses
  // the managers, which the at-exit manager destroys before the pool: the
  // program stops the workers while they all still exist. Nothing runs on
  // the pool afterwards. Call from the thread that made the pool.
  void StopWorkers();

 protected:
  // Stops the workers that still run, as StopWorkers does.
  ~ThreadPool() override;

 private:
  friend struct DefaultSingletonTraits<ThreadPool>;

  ThreadPool();

  // Makes and starts worker |index|; one that fails to start is kept.
  std::shared_ptr<base::Thread> StartWorker(int index);

  // Guards the making of a missing worker; existing ones are read without
  // it, through atomic loads of their slots.
  base::Lock lock_;
  std::shared_ptr<base::Thread> workers_[kWorkerCount];
  // Set by StopWorkers, under |lock_|: a missing worker is then not made
  // again.
  bool stopped_ = false;

  DISALLOW_COPY_AND_ASSIGN(ThreadPool);
};

#endif  // COMMON_THREAD_POOL_H_
