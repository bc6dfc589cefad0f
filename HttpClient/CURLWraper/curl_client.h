// The HTTP client's pool of workers: up to 63 threads named
// "CURLThread%03d", made on demand and kept while the client lives. A
// request goes to an idle worker, else to a new one, else to the one with
// the fewest pending transfers.

#ifndef HTTPCLIENT_CURLWRAPER_CURL_CLIENT_H_
#define HTTPCLIENT_CURLWRAPER_CURL_CLIENT_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <vector>

#include "HttpClient/CURLWraper/http_request.h"
#include "base/synchronization/lock.h"
#include "base/threading/platform_thread.h"

namespace Qirvo_Net {

class CURLThread;
class HttpClient;

class CURLClient {
 public:
  static const size_t kMaxWorkers = 63;

  // Initialises the HTTP library and makes a client without workers.
  static void Create(std::shared_ptr<HttpClient>* client);

  CURLClient();
  // Stops every worker, then releases the HTTP library.
  ~CURLClient();
  CURLClient(const CURLClient&) = delete;
  CURLClient& operator=(const CURLClient&) = delete;

  void Submit(int64_t id, const HttpRequest& request);
  void Cancel(int64_t id);

  // The workers' names in thread-id order, and their pending counts.
  std::vector<std::string> WorkerNamesForTesting();
  std::vector<size_t> PendingCountsForTesting();

 private:
  CURLThread* ChooseWorker();

  // Guards the map; the workers have locks of their own, taken inside it.
  base::Lock lock_;
  std::map<base::PlatformThreadId, std::shared_ptr<CURLThread>> workers_;
};

}  // namespace Qirvo_Net

#endif  // HTTPCLIENT_CURLWRAPER_CURL_CLIENT_H_
