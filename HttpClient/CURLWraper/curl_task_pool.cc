/*
 * Keeps a worker's finished tasks in a locked queue for reuse: Put appends at the back and Take
 * removes from the front, so the longest idle task goes out first.
 */
#include "HttpClient/CURLWraper/curl_task_pool.h"

#include <utility>

#include "HttpClient/CURLWraper/curl_task.h"

namespace Qirvo_Net {

std::shared_ptr<CURLTask> CURLTaskPool::Take() {
  base::AutoLock hold(lock_);
  if (tasks_.empty())
    return nullptr;
  std::shared_ptr<CURLTask> task = std::move(tasks_.front());
  tasks_.pop_front();
  return task;
}

void CURLTaskPool::Put(std::shared_ptr<CURLTask> task) {
  base::AutoLock hold(lock_);
  tasks_.push_back(std::move(task));
}

size_t CURLTaskPool::size() {
  base::AutoLock hold(lock_);
  return tasks_.size();
}

}  // namespace Qirvo_Net
