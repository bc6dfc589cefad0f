// The single broker of the program's web requests. It owns the HTTP client,
// keeps one session per running request on its thread "NetworkClientThread",
// turns the transfer's events into the application callbacks (header lines,
// body sizing and buffering, parse, completion) and lets requesters cancel.
//
//   int64_t id = NetworkClient::GetInstance()->CommunicateHttpServer(
//       request, response, callback);
//   ...
//   NetworkClient::GetInstance()->CancelRequest(id);
//
// Every callback runs on the HTTP worker thread of its transfer. The
// callback is held weakly: keep it alive as long as the answer is wanted.

#ifndef NETWORK_NETWORK_CLIENT_H_
#define NETWORK_NETWORK_CLIENT_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <set>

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
  // Returns the request id once the request is registered, 0 when the
  // client's thread is gone. Any thread but NetworkClientThread.
  int64_t CommunicateHttpServer(const std::shared_ptr<HttpRequestBase>& request,
                                std::shared_ptr<HttpResponseBase> response,
                                std::shared_ptr<HttpCallback> callback);
  // Forgets the request: its callback hears nothing more, and its transfer
  // ends soon. Returns at once.
  void CancelRequest(int64_t id);
  // As CancelRequest, returning once the request is forgotten. Not on
  // NetworkClientThread.
  void SyncCancelRequest(int64_t id);

  // The running request's session; null when the id is not registered.
  std::shared_ptr<HttpSession> FindHttpSession(int64_t id);
  // The session of the transfer the calling worker runs: handed over by
  // StartHttpSession (or, should the transfer's first event come before
  // that, looked up with FindHttpSession) and kept by the worker until the
  // transfer completes, so that no header line or body block waits for
  // NetworkClientThread. Null once the request is forgotten, as a fresh
  // lookup would find.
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

  void StartHttpSession(const std::shared_ptr<HttpRequestBase>& request,
                        std::shared_ptr<HttpResponseBase> response,
                        std::weak_ptr<HttpCallback> callback,
                        int64_t* id);
  // On NetworkClientThread. |abort| also ends a transfer still running.
  void EraseSession(int64_t id, bool abort);

  // Whether CancelRequest was asked for |id| and its erase has not run yet.
  bool Cancelling(int64_t id);

  // On NetworkClientThread only.
  std::map<int64_t, std::shared_ptr<HttpSession>> sessions_;

  // Between NetworkClientThread and the workers, under |handover_lock_|
  // (taken before the HTTP client's own locks, never inside them):
  // the sessions of transfers whose worker has not taken them yet, and the
  // requests CancelRequest posted the erase of (a worker that kept its
  // session sees the cancel at its next event, as a lookup posted after
  // the erase would).
  base::Lock handover_lock_;
  std::map<int64_t, std::shared_ptr<HttpSession>> handed_over_;
  std::set<int64_t> cancelling_;
  std::shared_ptr<AppHttpCallback> appCallback_;
  std::shared_ptr<Qirvo_Net::HttpClient> httpClient_;
};

#endif  // NETWORK_NETWORK_CLIENT_H_
