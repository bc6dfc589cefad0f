#include "AppUI/ListPanelBase/ListAdapter/data_adapter_thread.h"

#include <utility>

#include "base/logging.h"

DataAdapterThread::DataAdapterThread()
    : new_task_(false, false), cancel_done_(false, false) {}

DataAdapterThread::~DataAdapterThread() {
  if (thread_ && !thread_->HasBeenJoined())
    Stop();
}

void DataAdapterThread::Start() {
  if (thread_)
    return;
  thread_ =
      std::make_unique<base::DelegateSimpleThread>(this, "listDataAdapter");
  thread_->Start();
}

void DataAdapterThread::PostTask(const tracked_objects::Location& from_here,
                                 Task* task) {
  bool first;
  {
    base::AutoLock hold(queue_lock_);
    first = pending_.empty();
    pending_.emplace_back(task);
  }
  // Only the post that finds the queue empty wakes the worker: the worker
  // takes the whole queue under the lock, so a later post joins a queue
  // whose wake is on its way. A list's load posts a task per song to each
  // adapter, and a wake per post cost the UI thread a system call each.
  if (first)
    new_task_.Signal();
}

bool DataAdapterThread::Cancel() {
  if (!thread_)
    return false;
  DCHECK(!thread_->HasBeenJoined()) << "a stopped worker never answers";
  cancel_.store(true, std::memory_order_release);
  new_task_.Signal();
  cancel_done_.Wait();
  return true;
}

void DataAdapterThread::Stop() {
  stop_.store(true, std::memory_order_release);
  // Joined already: the handle is closed, and its number may name another
  // object by now.
  if (!thread_ || thread_->HasBeenJoined())
    return;
  new_task_.Signal();
  thread_->Join();
}

void DataAdapterThread::AcknowledgeCancel() {
  cancel_.store(false, std::memory_order_release);
  cancel_done_.Signal();
}

void DataAdapterThread::Run() {
  while (!stop_.load(std::memory_order_acquire)) {
    // A post into an empty queue, a cancel and a stop signal: an idle
    // worker sleeps until one comes instead of waking to look at its flags.
    new_task_.Wait();
    if (stop_.load(std::memory_order_acquire))
      return;
    TaskList batch;
    if (cancel_.load(std::memory_order_acquire)) {
      {
        base::AutoLock hold(queue_lock_);
        batch.swap(pending_);
      }
      // The dropped tasks go before the canceller is released: nothing of
      // the old list outlives the cancel.
      batch.clear();
      AcknowledgeCancel();
      continue;
    }
    {
      base::AutoLock hold(queue_lock_);
      batch.swap(pending_);
    }
    RunBatch(&batch);
  }
}

void DataAdapterThread::RunBatch(TaskList* batch) {
  for (size_t i = 0; i < batch->size(); ++i) {
    if (stop_.load(std::memory_order_acquire) ||
        cancel_.load(std::memory_order_acquire)) {
      batch->clear();
      AcknowledgeCancel();
      return;
    }
    (*batch)[i]->Run();
    (*batch)[i].reset();
  }
}
