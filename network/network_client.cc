/*
 * Runs web requests by passing them between three kinds of thread. A requester's call is carried
 * to the client's own thread, which registers a session and starts the transfer; the transfer's
 * worker then delivers events straight to that session. |sessions_| belongs to the client's
 * thread, while |handed_over_| and |cancelling_| are shared under |handover_lock_|. A worker takes
 * its session once, keeps it in thread-local storage, and checks at each event whether the request
 * was forgotten or is being cancelled.
 */
#include "network/network_client.h"

#include <utility>

#include "HttpClient/CURLWraper/curl_client.h"
#include "HttpClient/CURLWraper/http_client.h"
#include "base/task.h"
#include "base/tracked.h"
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
  sessions_.clear();
}

int64_t NetworkClient::CommunicateHttpServer(
    const std::shared_ptr<HttpRequestBase>& request,
    std::shared_ptr<HttpResponseBase> response,
    std::shared_ptr<HttpCallback> callback) {
  DCHECK_OFF_SELF_THREAD();
  std::weak_ptr<HttpCallback> weak_callback = callback;
  int64_t id = 0;
  // The lambda may refer to locals because RunAndWait blocks this caller. |id| stays 0 if the task
  // doesn't run.
  RunAndWait(FROM_HERE, [this, &request, &response, &weak_callback, &id] {
    StartHttpSession(request, std::move(response), weak_callback, &id);
  });
  return id;
}

void NetworkClient::StartHttpSession(
    const std::shared_ptr<HttpRequestBase>& request,
    std::shared_ptr<HttpResponseBase> response,
    std::weak_ptr<HttpCallback> callback,
    int64_t* id) {
  DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker());
  if (!response)
    response = std::make_shared<HttpResponseBase>();
  // The tag travels on the response, which is how a callback serving many requests tells them
  // apart.
  response->tag = request->tag;
  auto session =
      std::make_shared<HttpSession>(request, response, std::move(callback));
  // The request fills in its own address, body and parameters here, on NetworkClientThread and
  // before |handover_lock_| is taken. A slow override delays other work of this thread but not the
  // workers' handover.
  request->GetUrl(&request->url);
  request->GetPostData(&request->body);
  request->GetUrlParams(&request->params);
  request->callback = appCallback_.get();
  {
    // Held while the worker is handed the transfer: its first event waits
    // here for the entry instead of falling back to a lookup through this
    // thread (two more hand-offs), which it did when this thread lost the
    // processor right after waking the worker.
    base::AutoLock hold(handover_lock_);
    httpClient_->StartRequest(id, *request);
    handed_over_[*id] = session;
  }
  // FindHttpSession can't miss this entry: its lookup is a task on this same thread and runs after
  // this method returns.
  sessions_[*id] = std::move(session);
}

void NetworkClient::EraseSession(int64_t id, bool abort) {
  DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker());
  auto found = sessions_.find(id);
  if (found != sessions_.end()) {
    // The worker may hold its own reference to the session, so erasing the map entry alone would
    // not stop its events.
    found->second->Forget();
    sessions_.erase(found);
    // The destructor resets the client before it stops this thread, so an erase still queued then
    // finds it null.
    if (abort && httpClient_)
      httpClient_->CancelRequest(id);
  }
  // Done even when no session was found, so cancelling a request that has already ended leaves no
  // id behind in |cancelling_|.
  base::AutoLock hold(handover_lock_);
  handed_over_.erase(id);
  cancelling_.erase(id);
}

bool NetworkClient::Cancelling(int64_t id) {
  base::AutoLock hold(handover_lock_);
  return cancelling_.count(id) != 0;
}

void NetworkClient::CancelRequest(int64_t id) {
  if (BelongsToSelfThread()) {
    EraseSession(id, true);
    return;
  }
  {
    // Marked before the erase is posted, so a worker event in between already sees the cancel.
    base::AutoLock hold(handover_lock_);
    cancelling_.insert(id);
  }
  PostToSelf(FROM_HERE, baseutils::NewFunctionTask(
                            [this, id] { EraseSession(id, true); }));
}

void NetworkClient::SyncCancelRequest(int64_t id) {
  DCHECK_OFF_SELF_THREAD();
  RunAndWait(FROM_HERE, [this, id] { EraseSession(id, true); });
}

std::shared_ptr<HttpSession> NetworkClient::FindHttpSession(int64_t id) {
  std::shared_ptr<HttpSession> session;
  RunAndWait(FROM_HERE, [this, id, &session] {
    auto found = sessions_.find(id);
    if (found != sessions_.end())
      session = found->second;
  });
  return session;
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
    // Remembered even when no session turns up, so later events of that transfer return null
    // without another lookup.
    t_transfer.id = id;
    t_transfer.session.reset();
    {
      base::AutoLock hold(handover_lock_);
      auto handed = handed_over_.find(id);
      if (handed != handed_over_.end()) {
        t_transfer.session = std::move(handed->second);
        handed_over_.erase(handed);
      }
    }
    // Called with |handover_lock_| released. FindHttpSession waits for NetworkClientThread, which
    // takes that lock in StartHttpSession and EraseSession, so holding it here could deadlock.
    if (!t_transfer.session)
      t_transfer.session = FindHttpSession(id);
  }
  // Once dropped, the session stays dropped for this transfer, since the id still matches.
  if (t_transfer.session && (t_transfer.session->forgotten() || Cancelling(id)))
    t_transfer.session.reset();
  return t_transfer.session;
}

size_t NetworkClient::SessionCountForTesting() {
  size_t count = 0;
  RunAndWait(FROM_HERE, [this, &count] { count = sessions_.size(); });
  return count;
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
  // Posted after the callback has run, so the worker doesn't wait for the erase. The transfer is
  // over, hence no abort.
  PostToSelf(FROM_HERE, baseutils::NewFunctionTask(
                            [this, id] { EraseSession(id, false); }));
}
