// The single broker of the program's web requests. It owns the HTTP client,
// keeps one session per running request, turns the transfer's events into
// the application callbacks (header lines, body sizing and buffering, parse,
// completion) and lets requesters cancel.
//
// A request is registered and queued on its sender's thread and its answer
// handed over by the worker that ran it: one hand-off each way, as a
// request sent straight to the transfer library would cost. Sessions are
// kept under one lock, held only to find, add or erase an entry.
//
//   int64_t id = NetworkClient::GetInstance()->CommunicateHttpServer(
//       request, response, callback);
//   ...
//   NetworkClient::GetInstance()->CancelRequest(id);
//
// Every callback runs on the HTTP worker thread of its transfer, never on
// the sender's. The callback is held weakly: keep it alive as long as the
// answer is wanted.

#ifndef NETWORK_NETWORK_CLIENT_H_
#define NETWORK_NETWORK_CLIENT_H_

#include <stdint.h>

#include <map>
#include <memory>

#include "HttpClient/CURLWraper/http_request.h"
#include "base/synchronization/lock.h"
#include "common/singleton_adapter.h"
#include "common/thread_in_self.h"

namespace Qirvo_Net {
class HttpClient;
}  // namespace Qirvo_Net

class AppHttpCallback;
class HttpCallback;
class HttpRequestBase;
class HttpResponseBase;
class HttpSession;

class NetworkClient : public SingletonAdapter<NetworkClient>,
                      public baseutils::ThreadInSelf {
 public:
  // Sends |request|; |response| may be null (a plain response is made).
  // The request's URL, post data and parameters are asked for on the
  // calling thread. Returns the request id once the request is registered
  // and queued on a worker. Any thread but NetworkClientThread.
  int64_t CommunicateHttpServer(const std::shared_ptr<HttpRequestBase>& request,
                                std::shared_ptr<HttpResponseBase> response,
                                std::shared_ptr<HttpCallback> callback);
  // Forgets the request before returning: its callback hears nothing more
  // (an event already running on the worker ends first), and its transfer
  // ends soon. Any thread.
  void CancelRequest(int64_t id);
  // As CancelRequest; kept for the callers that ask to wait for the
  // forgetting, which CancelRequest no longer defers. Not on
  // NetworkClientThread.
  void SyncCancelRequest(int64_t id);

  // The running request's session; null when the id is not registered.
  std::shared_ptr<HttpSession> FindHttpSession(int64_t id);
  // The session of the transfer the calling worker runs: looked up at its
  // first event and kept by the worker until the transfer completes. Null
  // once the request is forgotten, as a fresh lookup would find.
  std::shared_ptr<HttpSession> SessionOfTransfer(int64_t id);

  // The HTTP client's events, on the transfer's worker thread.
  int OnHttpHeader(int64_t id, const char* data, int size);
  int OnHttpData(int64_t id, const char* data, int size);
  int OnHttpReadData(int64_t id, char* buffer, int size, intptr_t userData);
  void OnHttpComplete(int64_t id,
                      std::shared_ptr<Qirvo_Net::HttpResponse> outcome);

  Qirvo_Net::HttpClient* http_client() { return httpClient_.get(); }
  // How many requests are registered now.
  size_t SessionCountForTesting();

 private:
  friend struct DefaultSingletonTraits<NetworkClient>;

  NetworkClient();
  ~NetworkClient() override;

  // Any thread. |abort| also ends a transfer still running. The session
  // is released outside the lock: its request and response may be big.
  void EraseSession(int64_t id, bool abort);

  // Held only to find, add or erase an entry; never while calling out.
  base::Lock sessions_lock_;
  std::map<int64_t, std::shared_ptr<HttpSession>> sessions_;
  std::shared_ptr<AppHttpCallback> appCallback_;
  std::shared_ptr<Qirvo_Net::HttpClient> httpClient_;
};

#endif  // NETWORK_NETWORK_CLIENT_H_
