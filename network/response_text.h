// The body of an answer that arrived whole with status 200, as bytes; empty
// for a failed transfer, another status, or a body shorter than announced.
// Answers whose error pages must not pass for content read it this way.

#ifndef NETWORK_RESPONSE_TEXT_H_
#define NETWORK_RESPONSE_TEXT_H_

#include <string>

#include "network/http_response_base.h"

std::string SuccessfulBodyText(const HttpResponseBase& response);

#endif  // NETWORK_RESPONSE_TEXT_H_
