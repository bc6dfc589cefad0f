// One worker of the HTTP client: a named thread with its own message loop
// that runs its queued transfers one after the other. The queue's length is
// the worker's pending count, the running transfer included.
//
// Lock order: the worker's lock before its pool's lock.

#ifndef HTTPCLIENT_CURLWRAPER_CURL_THREAD_H_
#define HTTPCLIENT_CURLWRAPER_CURL_THREAD_H_

#include <stdint.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "HttpClient/CURLWraper/http_request.h"
#include "base/synchronization/lock.h"
#include "base/threading/se_translated_thread.h"

namespace Qirvo_Net {

class CURLTask;
class CURLTaskPool;

class CURLThread : public SETranslatedThread {
 public:
  // Starts the thread |name| and waits until its loop runs.
  explicit CURLThread(const std::string& name);
  ~CURLThread() override;

  // A task for |id| from the pool, or a new one owned by this worker.
  std::shared_ptr<CURLTask> CreateTask(int64_t id,
                                       std::shared_ptr<HttpRequest> request);
  // Queues |task| and has the worker run its queue.
  void postTask(std::shared_ptr<CURLTask> task);
  // Makes the task of |id| end: at once while it waits in the queue, at its
  // transfer's next check while it runs. False when the worker has no such
  // task.
  bool CancelTask(int64_t id);
  // Ends the running transfer at its next check, joins the thread and
  // reports the end of every task still queued (as cancelled).
  void Stop();

  size_t PendingCount();
  bool stopping() const {
    return stopping_.load(std::memory_order_acquire) != 0;
  }
  // Whether |id| is still registered (its events are accepted).
  bool IsRegistered(int64_t id);
  CURLTaskPool* pool() { return pool_.get(); }

 private:
  void RunTasks();

  const std::string name_;
  base::Lock lock_;
  std::atomic<int32_t> stopping_{0};
  std::deque<std::shared_ptr<CURLTask>> queue_;
  std::map<int64_t, std::weak_ptr<CURLTask>> index_;
  std::shared_ptr<CURLTaskPool> pool_;
};

}  // namespace Qirvo_Net

#endif  // HTTPCLIENT_CURLWRAPER_CURL_THREAD_H_
