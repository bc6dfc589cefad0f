// One transfer handed to a worker: the request id, a copy of the request and
// the worker that runs it. Finished tasks go back to their worker's pool.

#ifndef HTTPCLIENT_CURLWRAPER_CURL_TASK_H_
#define HTTPCLIENT_CURLWRAPER_CURL_TASK_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <memory>

#include "HttpClient/CURLWraper/http_request.h"

namespace Qirvo_Net {

class CURLThread;

class CURLTask {
 public:
  explicit CURLTask(CURLThread* owner);
  CURLTask(const CURLTask&) = delete;
  CURLTask& operator=(const CURLTask&) = delete;

  // Runs the transfer on the calling (worker) thread and reports its end to
  // the request's callback.
  void Perform();
  // Reports the end of a task cancelled before it ran, without a transfer.
  void CompleteCancelled();

  // Makes the running transfer end at its next progress check; any thread.
  void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

  void Reset(int64_t id, std::shared_ptr<HttpRequest> request);
  // Drops the request (and with it the body and the callback pointer).
  void Release();

  CURLThread* owner() const { return owner_; }
  int64_t id() const { return id_; }

 private:
  static size_t OnHeaderData(char* data, size_t size, size_t count, void* task);
  static size_t OnWriteData(char* data, size_t size, size_t count, void* task);
  static size_t OnReadData(char* buffer, size_t size, size_t count, void* task);
  static int OnProgress(void* task,
                        int64_t download_total,
                        int64_t downloaded,
                        int64_t upload_total,
                        int64_t uploaded);

  // False when the worker stops, the task was cancelled or is no longer
  // registered with its worker.
  bool MayContinue();

  CURLThread* owner_;
  int64_t id_ = 0;
  std::shared_ptr<HttpRequest> request_;
  std::atomic<bool> cancelled_{false};
};

}  // namespace Qirvo_Net

#endif  // HTTPCLIENT_CURLWRAPER_CURL_TASK_H_
