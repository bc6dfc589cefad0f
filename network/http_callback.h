// The receiver of one web request's events, all called on the worker thread
// that runs the transfer. The network client holds it weakly: releasing it
// ends the interest in the answer (the transfer stops at its next event).
// Concrete callbacks usually override OnComplete only and pass the response
// to their manager's thread.

#ifndef NETWORK_HTTP_CALLBACK_H_
#define NETWORK_HTTP_CALLBACK_H_

#include <stdint.h>

#include <memory>

class HttpResponseBase;

class HttpCallback {
 public:
  virtual ~HttpCallback() {}

  // One header line; a result other than |size| ends the transfer.
  virtual int OnHeader(const char* data,
                       int size,
                       std::shared_ptr<HttpResponseBase> response) {
    return size;
  }
  // The first body bytes of a response arrived; the body block is sized.
  virtual void OnResponseStart(std::shared_ptr<HttpResponseBase> response) {}
  // Body bytes, after they were stored; a result other than |size| ends
  // the transfer.
  virtual int OnData(const char* data,
                     int size,
                     std::shared_ptr<HttpResponseBase> response) {
    return size;
  }
  // Upload requests only: at most |size| bytes into |buffer|, 0 at the end.
  virtual int OnReadData(char* buffer, int size, intptr_t userData) {
    return size;
  }
  // The last call of a request, after Parse: made for failed transfers
  // too (see |result| and |httpStatus|), never after a cancel.
  virtual void OnComplete(std::shared_ptr<HttpResponseBase> response) {}
};

#endif  // NETWORK_HTTP_CALLBACK_H_
