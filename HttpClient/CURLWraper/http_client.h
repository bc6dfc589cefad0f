// The HTTP client: numbers the requests and hands them to its workers. Any
// thread may start or cancel a request: the sender's thread queues it on a
// worker directly.

#ifndef HTTPCLIENT_CURLWRAPER_HTTP_CLIENT_H_
#define HTTPCLIENT_CURLWRAPER_HTTP_CLIENT_H_

#include <stdint.h>

#include <memory>

#include "HttpClient/CURLWraper/http_request.h"

namespace Qirvo_Net {

class CURLClient;

class HttpClient {
 public:
  explicit HttpClient(std::shared_ptr<CURLClient> client);
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // A new request id, process-wide, from 1.
  static int64_t NewRequestId();
  // Queues a copy of |request| under |id| on a worker. Events and the
  // completion reach |request.callback| on that worker.
  void Submit(int64_t id, const HttpRequest& request);
  // NewRequestId into |id| first, then Submit.
  void StartRequest(int64_t* id, const HttpRequest& request);
  // Ends the request's transfer soon: a queued one completes without a
  // transfer, a running one at its next check (within about a second even
  // when nothing arrives). Its completion is still reported.
  void CancelRequest(int64_t id);

  CURLClient* curl_client() { return client_.get(); }

 private:
  std::shared_ptr<CURLClient> client_;
};

}  // namespace Qirvo_Net

#endif  // HTTPCLIENT_CURLWRAPER_HTTP_CLIENT_H_
