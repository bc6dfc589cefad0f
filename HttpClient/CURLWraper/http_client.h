// The HTTP client: numbers the requests and hands them to its workers. It is
// driven from one thread (the network client's), the first that starts or
// cancels a request; its entries check it.

#ifndef HTTPCLIENT_CURLWRAPER_HTTP_CLIENT_H_
#define HTTPCLIENT_CURLWRAPER_HTTP_CLIENT_H_

#include <stdint.h>

#include <memory>

#include "HttpClient/CURLWraper/http_request.h"
#include "base/threading/thread_checker.h"

namespace Qirvo_Net {

class CURLClient;

class HttpClient {
 public:
  explicit HttpClient(std::shared_ptr<CURLClient> client);
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Stores the request's id (process-wide, from 1) in |id| first, then
  // queues a copy of |request| on a worker. Events and the completion reach
  // |request.callback| on that worker.
  void StartRequest(int64_t* id, const HttpRequest& request);
  // Ends the request's transfer soon: a queued one completes without a
  // transfer, a running one at its next check (within about a second even
  // when nothing arrives). Its completion is still reported.
  void CancelRequest(int64_t id);

  CURLClient* curl_client() { return client_.get(); }

 private:
  std::shared_ptr<CURLClient> client_;
  base::ThreadChecker thread_checker_;
};

}  // namespace Qirvo_Net

#endif  // HTTPCLIENT_CURLWRAPER_HTTP_CLIENT_H_
