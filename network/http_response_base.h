// The base of every web-service response: the transfer's outcome, the
// header lines and the body as received. Parse turns the body into the
// concrete response's fields; it runs on the transfer's worker thread just
// before the callback's OnComplete, for failed transfers too.

#ifndef NETWORK_HTTP_RESPONSE_BASE_H_
#define NETWORK_HTTP_RESPONSE_BASE_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "HttpClient/CURLWraper/http_request.h"
#include "network/http_response_body.h"

class HttpResponseBase : public Qirvo_Net::HttpResponse {
 public:
  HttpResponseBase();
  virtual ~HttpResponseBase();

  virtual void Parse() {}

  int32_t tag = 0;
  bool chunked = false;
  std::shared_ptr<HttpResponseBody> body;
  // Every header line, line end included, of every response the transfer
  // saw (a followed redirect's too).
  std::vector<std::string> headers;
};

// The services' JSON answers carry an error code and text.
class HttpResponseWithErrorInfo : public HttpResponseBase {
 public:
  int32_t errorCode = -1;
  std::wstring errorText;
};

// Answers for one login: the sender gives the user id and the login tick,
// which no answer changes, so a receiver can drop an earlier login's result.
class HttpResponseWithUserId : public HttpResponseWithErrorInfo {
 public:
  HttpResponseWithUserId(int32_t user_id, int32_t login_tick)
      : userId(user_id), loginTick(login_tick) {}

  int32_t userId;
  int32_t loginTick;
};

#endif  // NETWORK_HTTP_RESPONSE_BASE_H_
