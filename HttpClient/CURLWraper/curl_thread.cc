/*
 * Runs one worker's transfers in order. CreateTask prepares a pooled or new task, postTask enters
 * it in the queue and the id index and wakes the loop, and RunTasks drains the queue from the
 * front. The lock guards queue and index but is not held while a transfer runs, so cancelling and
 * counting need not wait for one. Stop raises the stopping flag, joins the thread and then drains
 * what is left on the calling thread.
 */
#include "HttpClient/CURLWraper/curl_thread.h"

#include <utility>

#include "HttpClient/CURLWraper/curl_task.h"
#include "HttpClient/CURLWraper/curl_task_pool.h"
#include "base/message_loop.h"
#include "base/task.h"
#include "base/tracked.h"
#include "base/utf_string_conversions.h"
#include "common/log_output.h"

namespace Qirvo_Net {

namespace {

const qirvo::LogPosition kStopRecordPosition = {0, L"CURLThread", 63};
const qirvo::LogPosition kWaitRecordPosition = {0, L"CURLThread", 35};
const qirvo::LogPosition kExitedRecordPosition = {0, L"CURLThread", 37};
const qirvo::LogPosition kNotRunningRecordPosition = {0, L"CURLThread", 41};

class RunTasksTask : public Task {
 public:
  explicit RunTasksTask(std::function<void()> run) : run_(std::move(run)) {}
  void Run() override { run_(); }

 private:
  std::function<void()> run_;
};

}  // namespace

CURLThread::CURLThread(const std::string& name)
    : SETranslatedThread(name.c_str()),
      name_(name),
      pool_(std::make_shared<CURLTaskPool>()) {
  StartWithOptions(base::Thread::Options());
}

CURLThread::~CURLThread() {
  std::wstring name = UTF8ToWide(name_);
  long id = static_cast<long>(thread_id());
  if (IsRunning()) {
    qirvo::WriteLog(kWaitRecordPosition, L"Wait for thread %s(%ld) exit...",
                    name.c_str(), id);
    Stop();
    qirvo::WriteLog(kExitedRecordPosition, L"Thread %s(%ld) exited!",
                    name.c_str(), id);
  } else {
    qirvo::WriteLog(kNotRunningRecordPosition, L"Thread %s(%ld) not running!",
                    name.c_str(), id);
  }
  base::AutoLock hold(lock_);
  queue_.clear();
  index_.clear();
}

std::shared_ptr<CURLTask> CURLThread::CreateTask(
    int64_t id,
    std::shared_ptr<HttpRequest> request) {
  std::shared_ptr<CURLTask> task = pool_->Take();
  if (!task)
    task = std::make_shared<CURLTask>(this);
  task->Reset(id, std::move(request));
  return task;
}

void CURLThread::postTask(std::shared_ptr<CURLTask> task) {
  {
    base::AutoLock hold(lock_);
    // The index holds a weak reference, the queue the owning one. Ids must be unique among
    // unfinished tasks, since a second one would replace the first's entry.
    index_[task->id()] = task;
    queue_.push_back(std::move(task));
  }
  // One run drains the whole queue, so a later one may find it empty and return at once.
  message_loop()->PostTask(FROM_HERE, new RunTasksTask([this] { RunTasks(); }));
}

bool CURLThread::CancelTask(int64_t id) {
  base::AutoLock hold(lock_);
  auto found = index_.find(id);
  if (found == index_.end())
    return false;
  std::shared_ptr<CURLTask> task = found->second.lock();
  if (!task)
    return false;
  task->Cancel();
  return true;
}

void CURLThread::Stop() {
  if (IsRunning()) {
    qirvo::WriteLog(kStopRecordPosition, L"Will exit thread %s(%d) ...",
                    UTF8ToWide(name_).c_str(), static_cast<int>(thread_id()));
  }
  // The flag must be up before the join: a transfer that receives nothing would otherwise keep the
  // thread, and this call, waiting.
  int32_t expected = 0;
  stopping_.compare_exchange_strong(expected, 1, std::memory_order_acq_rel);
  SETranslatedThread::Stop();
  // Tasks queued after the loop's last run still report their end.
  RunTasks();
}

size_t CURLThread::PendingCount() {
  base::AutoLock hold(lock_);
  return queue_.size();
}

bool CURLThread::IsRegistered(int64_t id) {
  base::AutoLock hold(lock_);
  auto found = index_.find(id);
  return found != index_.end() && !found->second.expired();
}

void CURLThread::RunTasks() {
  for (;;) {
    std::shared_ptr<CURLTask> task;
    {
      base::AutoLock hold(lock_);
      if (queue_.empty())
        return;
      // The task stays at the front while it runs, so it still counts as pending and CancelTask
      // can find it.
      task = queue_.front();
    }
    // A stopping worker still ends every queued task, without a transfer:
    // a requester may be waiting for that end.
    if (task->cancelled() || stopping())
      task->CompleteCancelled();
    else
      task->Perform();
    base::AutoLock hold(lock_);
    // The pool keeps the task alive, so its weak entry would not expire by itself; erasing it is
    // what makes CancelTask and IsRegistered refuse a finished id.
    index_.erase(task->id());
    queue_.pop_front();
    task->Release();
    pool_->Put(std::move(task));
  }
}

}  // namespace Qirvo_Net
