#include "network/network_client.h"

#include <utility>

#include "HttpClient/CURLWraper/curl_client.h"
#include "HttpClient/CURLWraper/http_client.h"
#include "network/app_http_callback.h"
#include "network/http_callback.h"
#include "network/http_request_base.h"
#include "network/http_response_base.h"
#include "network/http_session.h"

NetworkClient::NetworkClient()
    : baseutils::ThreadInSelf("NetworkClientThread") {
  Qirvo_Net::CURLClient::Create(&httpClient_);
  appCallback_ = std::make_shared<AppHttpCallback>(this);
}

NetworkClient::~NetworkClient() {
  // The workers first: their last events still find this thread running.
  httpClient_.reset();
  appCallback_.reset();
  StopThread();
  base::AutoLock hold(sessions_lock_);
  sessions_.clear();
}

int64_t NetworkClient::CommunicateHttpServer(
    const std::shared_ptr<HttpRequestBase>& request,
    std::shared_ptr<HttpResponseBase> response,
    std::shared_ptr<HttpCallback> callback) {
  DCHECK_OFF_SELF_THREAD();
  if (!response)
    response = std::make_shared<HttpResponseBase>();
  response->tag = request->tag;
  auto session = std::make_shared<HttpSession>(request, std::move(response),
                                               std::move(callback));
  request->GetUrl(&request->url);
  request->GetPostData(&request->body);
  request->GetUrlParams(&request->params);
  request->callback = appCallback_.get();
  // Registered before it is queued: the worker's first event finds it.
  const int64_t id = Qirvo_Net::HttpClient::NewRequestId();
  {
    base::AutoLock hold(sessions_lock_);
    sessions_[id] = std::move(session);
  }
  httpClient_->Submit(id, *request);
  return id;
}

void NetworkClient::EraseSession(int64_t id, bool abort) {
  std::shared_ptr<HttpSession> session;
  {
    base::AutoLock hold(sessions_lock_);
    auto found = sessions_.find(id);
    if (found == sessions_.end())
      return;
    session = std::move(found->second);
    sessions_.erase(found);
  }
  session->Forget();
  if (abort && httpClient_)
    httpClient_->CancelRequest(id);
}

void NetworkClient::CancelRequest(int64_t id) {
  EraseSession(id, true);
}

void NetworkClient::SyncCancelRequest(int64_t id) {
  DCHECK_OFF_SELF_THREAD();
  EraseSession(id, true);
}

std::shared_ptr<HttpSession> NetworkClient::FindHttpSession(int64_t id) {
  base::AutoLock hold(sessions_lock_);
  auto found = sessions_.find(id);
  return found != sessions_.end() ? found->second : nullptr;
}

namespace {

// What a worker keeps of the one transfer it runs.
struct TransferSession {
  int64_t id = 0;
  std::shared_ptr<HttpSession> session;
};

thread_local TransferSession t_transfer;

}  // namespace

std::shared_ptr<HttpSession> NetworkClient::SessionOfTransfer(int64_t id) {
  if (t_transfer.id != id) {
    t_transfer.id = id;
    t_transfer.session = FindHttpSession(id);
  }
  if (t_transfer.session && t_transfer.session->forgotten())
    t_transfer.session.reset();
  return t_transfer.session;
}

size_t NetworkClient::SessionCountForTesting() {
  base::AutoLock hold(sessions_lock_);
  return sessions_.size();
}

int NetworkClient::OnHttpHeader(int64_t id, const char* data, int size) {
  DCHECK_OFF_SELF_THREAD();
  std::shared_ptr<HttpSession> session = SessionOfTransfer(id);
  return session ? session->OnHeader(data, size) : 0;
}

int NetworkClient::OnHttpData(int64_t id, const char* data, int size) {
  DCHECK_OFF_SELF_THREAD();
  std::shared_ptr<HttpSession> session = SessionOfTransfer(id);
  return session ? session->OnData(data, size) : 0;
}

int NetworkClient::OnHttpReadData(int64_t id,
                                  char* buffer,
                                  int size,
                                  intptr_t userData) {
  DCHECK_OFF_SELF_THREAD();
  std::shared_ptr<HttpSession> session = SessionOfTransfer(id);
  return session ? session->OnReadData(buffer, size, userData) : 0;
}

void NetworkClient::OnHttpComplete(
    int64_t id,
    std::shared_ptr<Qirvo_Net::HttpResponse> outcome) {
  DCHECK_OFF_SELF_THREAD();
  std::shared_ptr<HttpSession> session = SessionOfTransfer(id);
  // The worker's next transfer starts with a lookup of its own.
  t_transfer = TransferSession();
  if (!session)
    return;
  session->NotifyComplete(outcome->result, outcome->userData);
  EraseSession(id, false);
}
