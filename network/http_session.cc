/*
 * Turns the events of one transfer into an answer. Header lines set the status, length and
 * encoding on the response, the first body block after them sizes the buffer, that block and the
 * later ones fill it, and completion parses the result. Each event method first locks the weak
 * callback and gives up when it is gone. Headers have to come before the body, because SizeBody
 * decides from the fields ParseHeaderLine left.
 */
#include "network/http_session.h"

#include <limits.h>

#include <algorithm>
#include <utility>

#include "network/http_callback.h"
#include "network/http_request_base.h"
#include "network/http_response_base.h"

namespace {

// The decimal number at |pos| (blanks skipped, up to the first non-digit),
// clamped to the int32 range; 0 when there is none.
int32_t ReadNumber(const std::string& text, size_t pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
    ++pos;
  int64_t value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + (text[pos] - '0');
    // Checked after each digit, so |value| can't overflow int64: 99999999999999 stops at its tenth
    // digit, where 9999999999 exceeds the limit.
    if (value > INT32_MAX)
      return INT32_MAX;
    ++pos;
  }
  return static_cast<int32_t>(value);
}

}  // namespace

HttpSession::HttpSession(std::shared_ptr<HttpRequestBase> request,
                         std::shared_ptr<HttpResponseBase> response,
                         std::weak_ptr<HttpCallback> callback)
    : request_(std::move(request)),
      response_(std::move(response)),
      callback_(std::move(callback)) {}

// static
void HttpSession::ParseHeaderLine(const std::string& line,
                                  HttpResponseBase* response) {
  if (line.find("Content-Length:") != std::string::npos) {
    response->contentLength = ReadNumber(line, line.find(':') + 1);
  } else if (line.find("HTTP/") != std::string::npos) {
    // The status is the number after the first blank: "HTTP/1.1 206 Partial Content" gives 206,
    // and the next blank ends it.
    size_t blank = line.find(' ');
    if (blank != std::string::npos)
      response->httpStatus = ReadNumber(line, blank + 1);
    // A new response begins (after a redirect, say): the length and the
    // encoding of the one before must not bound this one's body.
    response->contentLength = 0;
    response->chunked = false;
  } else if (line.find("Transfer-Encoding: chunked") != std::string::npos) {
    response->chunked = true;
  }
}

int HttpSession::OnHeader(const char* data, int size) {
  std::shared_ptr<HttpCallback> callback = callback_.lock();
  if (!callback)
    return 0;
  // Any header line re-arms the start, so the body that follows is sized by the latest response's
  // fields.
  responseStarted_ = false;
  std::string line(data, size);
  if (!line.empty())
    ParseHeaderLine(line, response_.get());
  response_->headers.push_back(std::move(line));
  return callback->OnHeader(data, size, response_);
}

// Chunked answers, and 200 or 206 without a length, are kept whole. Other statuses leave a fresh
// body at length 0 and bounded, so OnData stores nothing of them while the callback still gets the
// bytes.
void HttpSession::SizeBody() {
  HttpResponseBody* body = response_->body.get();
  if (response_->chunked) {
    body->unbounded = true;
    body->expectedLength = 0;
    body->data.reserve(kUnboundedReserve);
  } else if (response_->httpStatus == 200 || response_->httpStatus == 206) {
    if (response_->contentLength > 0 && !body->unbounded) {
      body->expectedLength = response_->contentLength;
      body->data.reserve(std::min(response_->contentLength, kMaxReserve));
    } else if (response_->contentLength == 0) {
      body->unbounded = true;
      body->expectedLength = 0;
      body->data.reserve(kUnboundedReserve);
    }
  }
}

int HttpSession::OnData(const char* data, int size) {
  std::shared_ptr<HttpCallback> callback = callback_.lock();
  if (!callback)
    return 0;
  if (!responseStarted_) {
    responseStarted_ = true;
    SizeBody();
    callback->OnResponseStart(response_);
  }
  HttpResponseBody* body = response_->body.get();
  if (body->unbounded) {
    body->data.insert(body->data.end(), data, data + size);
    body->expectedLength += size;
  } else {
    // Bytes past the announced length are dropped: with 3000 announced and 2900 held, a block of
    // 500 adds 100. The return value is the callback's count, so dropping them doesn't look like a
    // refusal to the transfer.
    int64_t room =
        static_cast<int64_t>(body->expectedLength) - body->data.size();
    if (room > 0) {
      size_t taken = static_cast<size_t>(std::min<int64_t>(room, size));
      body->data.insert(body->data.end(), data, data + taken);
    }
  }
  return callback->OnData(data, size, response_);
}

int HttpSession::OnReadData(char* buffer, int size, intptr_t userData) {
  std::shared_ptr<HttpCallback> callback = callback_.lock();
  if (!callback)
    return 0;
  return callback->OnReadData(buffer, size, userData);
}

void HttpSession::NotifyComplete(int32_t result, intptr_t userData) {
  std::shared_ptr<HttpCallback> callback = callback_.lock();
  if (!callback)
    return;
  // Stored before Parse and OnComplete, so that both find the outcome in the response.
  response_->result = result;
  response_->userData = userData;
  response_->Parse();
  callback->OnComplete(response_);
}
