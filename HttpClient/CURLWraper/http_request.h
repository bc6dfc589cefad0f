// One HTTP transfer as the HTTP client sees it: what to send (HttpRequest),
// who hears its events (HttpCallback) and how it ended (HttpResponse). The
// client knows nothing of the web services; the network client builds these
// from the application's requests.

#ifndef HTTPCLIENT_CURLWRAPER_HTTP_REQUEST_H_
#define HTTPCLIENT_CURLWRAPER_HTTP_REQUEST_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "HttpClient/CURLWraper/http_data.h"

namespace Qirvo_Net {

class HttpCallback;

enum HttpRequestFlags {
  // The body is pulled through HttpCallback::OnReadData.
  kHttpFlagUpload = 0x2,
};

typedef std::vector<std::pair<std::string, std::string>> HttpParams;

struct HttpRequest {
  // Full URL without query.
  std::string url;
  // Query parameters, in order; values are escaped when the query is built.
  HttpParams params;
  // 1 sends a POST even without a body object.
  int32_t method = 0;
  int32_t flags = 0;
  // Seconds; 0 or less leaves the library's defaults.
  int32_t connectTimeout = 30;
  int32_t timeout = 0;
  // Milliseconds; when above 0 they replace the second limits above (for
  // callers that need a limit under a second).
  int32_t connectTimeoutMs = 0;
  int32_t timeoutMs = 0;
  HttpCallback* callback = nullptr;
  // Handed back with every event and stored in the outcome.
  intptr_t userData = 0;
  std::shared_ptr<HttpData> body;
};

struct HttpResponse {
  // The library's result code; 0 = the transfer succeeded (whatever the
  // status).
  int32_t result = 0;
  int32_t httpStatus = 0;
  int32_t contentLength = 0;
  intptr_t userData = 0;
};

// The receiver of a transfer's events, all called on the worker thread that
// runs it. A count other than |size| from OnHeader or OnData ends the
// transfer; 0 from OnReadData ends the upload.
class HttpCallback {
 public:
  virtual int OnHeader(int64_t id,
                       const char* data,
                       int size,
                       intptr_t userData) = 0;
  virtual int OnData(int64_t id,
                     const char* data,
                     int size,
                     intptr_t userData) = 0;
  virtual int OnReadData(int64_t id,
                         char* buffer,
                         int size,
                         intptr_t userData) = 0;
  virtual void OnComplete(int64_t id,
                          std::shared_ptr<HttpResponse> response) = 0;

 protected:
  ~HttpCallback() {}
};

}  // namespace Qirvo_Net

#endif  // HTTPCLIENT_CURLWRAPER_HTTP_REQUEST_H_
