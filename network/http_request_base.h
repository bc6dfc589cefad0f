// The base of every web-service request. The network client asks it for its
// URL, body and query parameters just before sending, on its own thread.
// A request object is sent once: GetUrlParams appends to |params|.

#ifndef NETWORK_HTTP_REQUEST_BASE_H_
#define NETWORK_HTTP_REQUEST_BASE_H_

#include <stdint.h>

#include <memory>
#include <string>

#include "HttpClient/CURLWraper/http_request.h"

class HttpRequestBase : public Qirvo_Net::HttpRequest {
 public:
  virtual ~HttpRequestBase() {}

  // The full URL: the service's base URL (or a stored plain URL) and the
  // path.
  virtual void GetUrl(std::string* full_url) = 0;
  virtual void GetPostData(std::shared_ptr<Qirvo_Net::HttpData>* post_data) {}
  virtual void GetUrlParams(Qirvo_Net::HttpParams* query) {}

  // Chosen by the requester (a song id, say); comes back in the response.
  int32_t tag = 0;
};

#endif  // NETWORK_HTTP_REQUEST_BASE_H_
