// Finished tasks of one worker, kept for its later requests.

#ifndef HTTPCLIENT_CURLWRAPER_CURL_TASK_POOL_H_
#define HTTPCLIENT_CURLWRAPER_CURL_TASK_POOL_H_

#include <deque>
#include <memory>

#include "base/synchronization/lock.h"

namespace Qirvo_Net {

class CURLTask;

class CURLTaskPool {
 public:
  CURLTaskPool() = default;
  CURLTaskPool(const CURLTaskPool&) = delete;
  CURLTaskPool& operator=(const CURLTaskPool&) = delete;

  // The oldest kept task, or null.
  std::shared_ptr<CURLTask> Take();
  void Put(std::shared_ptr<CURLTask> task);
  size_t size();

 private:
  base::Lock lock_;
  std::deque<std::shared_ptr<CURLTask>> tasks_;
};

}  // namespace Qirvo_Net

#endif  // HTTPCLIENT_CURLWRAPER_CURL_TASK_POOL_H_
