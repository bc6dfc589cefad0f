/*
 * Spreads requests over a growing set of worker threads. Submit chooses a worker and posts the
 * task under one hold of the lock, so two callers cannot choose by the same counts. Cancel offers
 * the id to one worker after another until one accepts it.
 */
#include "HttpClient/CURLWraper/curl_client.h"

#include "HttpClient/CURLWraper/curl_task.h"
#include "HttpClient/CURLWraper/curl_thread.h"
#include "HttpClient/CURLWraper/http_client.h"
#include "base/stringprintf.h"

namespace Qirvo_Net {

// static
void CURLClient::Create(std::shared_ptr<HttpClient>* client) {
  *client = std::make_shared<HttpClient>(std::make_shared<CURLClient>());
}

CURLClient::CURLClient() = default;

CURLClient::~CURLClient() {
  // The map is emptied under the lock but the workers stop outside it, so a Cancel from a callback
  // meanwhile finds no workers instead of waiting.
  std::map<base::PlatformThreadId, std::shared_ptr<CURLThread>> workers;
  {
    base::AutoLock hold(lock_);
    workers.swap(workers_);
  }
  for (auto& worker : workers)
    worker.second->Stop();
  workers.clear();
}

// Needs lock_ held. With a full pool and pending counts 3, 1 and 1, the first worker with 1 is
// chosen, as only a smaller count replaces it.
CURLThread* CURLClient::ChooseWorker() {
  CURLThread* fewest = nullptr;
  size_t fewest_count = 0;
  for (auto& worker : workers_) {
    size_t pending = worker.second->PendingCount();
    if (pending == 0)
      return worker.second.get();
    if (!fewest || pending < fewest_count) {
      fewest = worker.second.get();
      fewest_count = pending;
    }
  }
  if (workers_.size() < kMaxWorkers) {
    auto worker = std::make_shared<CURLThread>(base::StringPrintf(
        "CURLThread%03d", static_cast<int>(workers_.size())));
    CURLThread* raw = worker.get();
    workers_[worker->thread_id()] = std::move(worker);
    return raw;
  }
  return fewest;
}

void CURLClient::Submit(int64_t id, const HttpRequest& request) {
  // The task outlives this call, so it gets its own copy.
  auto copy = std::make_shared<HttpRequest>(request);
  base::AutoLock hold(lock_);
  CURLThread* worker = ChooseWorker();
  worker->postTask(worker->CreateTask(id, std::move(copy)));
}

void CURLClient::Cancel(int64_t id) {
  base::AutoLock hold(lock_);
  for (auto& worker : workers_) {
    if (worker.second->CancelTask(id))
      return;
  }
}

std::vector<std::string> CURLClient::WorkerNamesForTesting() {
  base::AutoLock hold(lock_);
  std::vector<std::string> names;
  for (auto& worker : workers_)
    names.push_back(worker.second->thread_name());
  return names;
}

std::vector<size_t> CURLClient::PendingCountsForTesting() {
  base::AutoLock hold(lock_);
  std::vector<size_t> counts;
  for (auto& worker : workers_)
    counts.push_back(worker.second->PendingCount());
  return counts;
}

}  // namespace Qirvo_Net
