/*
 * Returns the body as text once the transfer result, status and length have all passed.
 */
#include "network/response_text.h"

std::string SuccessfulBodyText(const HttpResponseBase& response) {
  if (response.result != 0 || response.httpStatus != 200 || !response.body)
    return std::string();
  const HttpResponseBody& body = *response.body;
  // The length counts only if one was announced for a body that is neither chunked nor unbounded;
  // a longer body passes.
  if (!response.chunked && !body.unbounded && response.contentLength >= 0 &&
      static_cast<int64_t>(body.data.size()) < response.contentLength) {
    return std::string();
  }
  return body.ToString();
}
