// One running web request as the network client keeps it: the request, its
// response and its (weakly held) callback. Made and erased on
// NetworkClientThread; its event handling runs on the transfer's worker
// thread, the only thread that touches the response while it runs.

#ifndef NETWORK_HTTP_SESSION_H_
#define NETWORK_HTTP_SESSION_H_

#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>

class HttpCallback;
class HttpRequestBase;
class HttpResponseBase;

class HttpSession {
 public:
  // The most a body block reserves before any byte arrived; an announced
  // length above it grows the block as the bytes come.
  static constexpr int32_t kMaxReserve = 8 << 20;
  // What an answer without a usable length reserves.
  static constexpr int32_t kUnboundedReserve = 0x100000;

  HttpSession(std::shared_ptr<HttpRequestBase> request,
              std::shared_ptr<HttpResponseBase> response,
              std::weak_ptr<HttpCallback> callback);
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  // Each returns what the transfer is to be told (bytes accepted), 0 when
  // the callback has gone.
  int OnHeader(const char* data, int size);
  int OnData(const char* data, int size);
  int OnReadData(char* buffer, int size, intptr_t userData);
  // Copies the outcome into the response, parses it and tells the
  // callback, if it is still alive.
  void NotifyComplete(int32_t result, intptr_t userData);

  // Reads one header line into the response (status, length, chunked).
  static void ParseHeaderLine(const std::string& line,
                              HttpResponseBase* response);

  const std::shared_ptr<HttpRequestBase>& request() const { return request_; }
  const std::shared_ptr<HttpResponseBase>& response() const {
    return response_;
  }
  std::shared_ptr<HttpCallback> callback() const { return callback_.lock(); }

  // Set on NetworkClientThread as the session is erased: a worker that
  // kept the session for its transfer sees the request forgotten at its
  // next event, as a fresh lookup would.
  void Forget() { forgotten_.store(true, std::memory_order_release); }
  bool forgotten() const { return forgotten_.load(std::memory_order_acquire); }

 private:
  void SizeBody();

  std::shared_ptr<HttpRequestBase> request_;
  std::shared_ptr<HttpResponseBase> response_;
  std::weak_ptr<HttpCallback> callback_;
  // Per request rather than per callback: one callback object may serve
  // many requests at once.
  bool responseStarted_ = false;
  std::atomic<bool> forgotten_{false};
};

#endif  // NETWORK_HTTP_SESSION_H_
