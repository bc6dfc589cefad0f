// The worker of one list data adapter: a plain thread without a message
// loop that runs posted tasks one at a time, first in, first out. Its owner
// drives two controls from other threads: Stop ends the thread, Cancel
// throws away the work still queued for a list the adapter left and waits
// until the worker has let go of it.
//
// The worker sleeps on its new-task event, which a post into an empty
// queue, a cancel and a stop signal, and on every wake it takes the whole
// pending queue under the lock at once: posting never waits for a running task.
// Before each task it looks at both flags; a cancel drops the rest of the batch
// and everything pending, then signals cancel-done.
//
//   DataAdapterThread worker;
//   worker.Start();
//   worker.PostTask(FROM_HERE, NewRunnableMethod(this, &Adapter::DoLoad));
//   worker.Cancel();  // Blocks until the worker let go of queued work.
//   worker.Stop();    // Blocks until the thread ended.

#ifndef APPUI_LISTPANELBASE_LISTADAPTER_DATA_ADAPTER_THREAD_H_
#define APPUI_LISTPANELBASE_LISTADAPTER_DATA_ADAPTER_THREAD_H_

#include <atomic>
#include <memory>
#include <vector>

#include "base/synchronization/lock.h"
#include "base/synchronization/waitable_event.h"
#include "base/task.h"
#include "base/threading/simple_thread.h"
#include "base/tracked.h"

class DataAdapterThread : public base::DelegateSimpleThread::Delegate {
 public:
  DataAdapterThread();
  DataAdapterThread(const DataAdapterThread&) = delete;
  DataAdapterThread& operator=(const DataAdapterThread&) = delete;
  // Stops the thread when it runs; tasks still pending are destroyed
  // without running.
  ~DataAdapterThread() override;

  // Starts the thread "listDataAdapter"; returns once it runs. Nothing
  // happens when it was started before.
  void Start();
  bool HasBeenStarted() const { return thread_ != nullptr; }

  // Any thread; takes |task|. Never blocks on a running task.
  void PostTask(const tracked_objects::Location& from_here, Task* task);

  // Blocks until the worker finished its current task (or that task saw
  // the flag) and dropped every task queued. Returns false at once when
  // the thread was never started: there is nothing to cancel then. Must not
  // be called on the worker, nor after Stop.
  bool Cancel();
  // Blocks until the thread ended. A thread never started has nothing to
  // join; a later stop (each level of an adapter's destruction stops its
  // worker) does nothing.
  void Stop();

  // For tasks that walk a whole list: true once a cancel or stop is asked
  // for, so they end early. They do not clear it.
  bool IsCancelled() const {
    return cancel_.load(std::memory_order_acquire) ||
           stop_.load(std::memory_order_acquire);
  }

  // base::DelegateSimpleThread::Delegate, on the worker:
  void Run() override;

 private:
  typedef std::vector<std::unique_ptr<Task>> TaskList;

  // Clears the cancel flag and answers the canceller.
  void AcknowledgeCancel();
  // Runs |batch| in order; stops at the first task that finds a flag set.
  void RunBatch(TaskList* batch);

  // Both written by the owner's threads and read by the worker: a plain
  // byte would be a data race.
  std::atomic<bool> stop_{false};
  std::atomic<bool> cancel_{false};
  base::WaitableEvent new_task_;
  base::WaitableEvent cancel_done_;

  base::Lock queue_lock_;
  TaskList pending_;  // Guarded by |queue_lock_|.

  // Made by Start, on the owner's thread.
  std::unique_ptr<base::DelegateSimpleThread> thread_;
};

#endif  // APPUI_LISTPANELBASE_LISTADAPTER_DATA_ADAPTER_THREAD_H_
