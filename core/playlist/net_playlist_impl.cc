/*
 * Sends playlist requests and turns their answers into observer calls. Each operation copies the
 * login out of Shared, builds a request and a response stamped with that login, and sends them
 * with the callback of its kind; the callback later checks the answer and calls the observer
 * through Notify(). Collecting a playlist and loading the collected set take two requests, the
 * second sent from the first one's callback through SendDetail(). Two things coordinate the
 * threads: |lock| guards the login and the observer, and |ready| holds back changes while the
 * collected list is being fetched. SetUserSession() has to come first, as without a login no
 * request is sent.
 */
#include "core/playlist/net_playlist_impl.h"

#include <functional>
#include <utility>

#include "base/time.h"
#include "common/log_output.h"
#include "network/network_client.h"

namespace {

const qirvo::LogPosition kFetchNotDone = {2, L"NetPlaylistImpl", 1};

// Indexes Shared::callbacks. A new kind goes before kCallbackKindCount, which sizes the array, and
// needs its callback set in the constructor.
enum CallbackKind {
  kGetCollected,
  kGetDetail,
  kDeleteCollected,
  kCollect,
  kLoadFavourites,
  kAddFavourites,
  kDeleteFavourites,
  kCallbackKindCount,
};

}  // namespace

// What the client and its completions share. The completions hold it
// weakly: once the client is gone they find nothing and drop the answer.
struct NetPlaylistImpl::Shared {
  // |ready| is a manual-reset event, so one Signal() lets through every waiter until the next
  // Reset(). It starts unsignalled.
  Shared(NetPlaylistEventObserver* observer_in,
         std::shared_ptr<OnlineSongResolver> resolver_in)
      : observer(observer_in),
        resolver(std::move(resolver_in)),
        ready(true, false) {}

  // The login, or false before the first one.
  bool GetLogin(UserLogin* out) {
    // Copies under the lock, since callbacks on worker threads read the login while
    // SetUserSession() may be replacing it.
    base::AutoLock hold(lock);
    *out = login;
    return has_login;
  }

  // Runs |call| on the observer unless the client is gone; under the lock,
  // so the destructor waits for a call in progress.
  void Notify(const std::function<void(NetPlaylistEventObserver*)>& call) {
    base::AutoLock hold(lock);
    if (observer)
      call(observer);
  }

  // |kind| has to match the concrete type of |response|: the callback casts to that type without a
  // check.
  void Send(CallbackKind kind,
            const std::shared_ptr<HttpRequestBase>& request,
            const std::shared_ptr<HttpResponseBase>& response) {
    NetworkClient::GetInstance()->CommunicateHttpServer(request, response,
                                                        callbacks[kind]);
  }

  void SendDetail(const std::vector<long>& msg_ids, bool full_sync);

  base::Lock lock;
  // Guarded by |lock|.
  NetPlaylistEventObserver* observer;
  // Kept apart from the login because user id 0 is a valid, anonymous login and cannot stand for
  // "none yet".
  bool has_login = false;
  UserLogin login;

  const std::shared_ptr<OnlineSongResolver> resolver;
  // Signalled while no collected-list fetch is outstanding.
  base::WaitableEvent ready;
  // Owned here, while each callback points back only weakly; a strong pointer back would form a
  // cycle and keep Shared alive forever.
  std::shared_ptr<HttpCallback> callbacks[kCallbackKindCount];
};

class NetPlaylistImpl::Callback : public HttpCallback {
 public:
  typedef std::function<void(Shared* shared, HttpResponseBase* response)>
      Handler;

  Callback(std::weak_ptr<Shared> shared, Handler handler)
      : shared_(std::move(shared)), handler_(std::move(handler)) {}

  void OnComplete(std::shared_ptr<HttpResponseBase> response) override {
    // The strong pointer keeps Shared alive until the handler returns, even if the client is
    // destroyed meanwhile. |response| lives as long, so the handlers may capture raw pointers into
    // it.
    std::shared_ptr<Shared> shared = shared_.lock();
    if (shared)
      handler_(shared.get(), response.get());
  }

 private:
  std::weak_ptr<Shared> shared_;
  Handler handler_;
};

namespace {

// Gives null for any code but 1. The cast is unchecked, so |Response| must be the type the sending
// method created.
template <typename Response>
Response* Succeeded(HttpResponseBase* response) {
  auto* typed = static_cast<Response*>(response);
  return typed->errorCode == 1 ? typed : nullptr;
}

template <typename Request>
std::shared_ptr<Request> MakeRequest(const UserLogin& login) {
  return std::make_shared<Request>(login.access_token);
}

// Stamps the answer with the login it is asked for, so the observer gets that login even if
// another has been set since.
template <typename Response>
std::shared_ptr<Response> MakeResponse(const UserLogin& login) {
  return std::make_shared<Response>(static_cast<int32_t>(login.user_id),
                                    login.login_tick);
}

}  // namespace

// Second step of both chains. Once a chain is under way the early return cannot strand a waiter on
// |ready|: the first request already needed a login, and has_login is never cleared.
void NetPlaylistImpl::Shared::SendDetail(const std::vector<long>& msg_ids,
                                         bool full_sync) {
  UserLogin current;
  if (!GetLogin(&current))
    return;
  auto request = MakeRequest<GetCollectedPlaylistDetailRequest>(current);
  request->method = 1;
  request->msgIds = MakeMessageIdList(msg_ids);
  auto response = MakeResponse<GetCollectedPlaylistDetailResponse>(current);
  response->resolver = resolver;
  // An empty requestedIds is how the kGetDetail callback recognises a full load, so with
  // |full_sync| false the list must not be empty. Collecting playlist 42 stores {42} and is
  // reported as an addition.
  if (!full_sync)
    response->requestedIds = msg_ids;
  Send(kGetDetail, request, response);
}

NetPlaylistImpl::NetPlaylistImpl(NetPlaylistEventObserver* observer,
                                 std::shared_ptr<OnlineSongResolver> resolver)
    : shared_(std::make_shared<Shared>(observer, std::move(resolver))) {
  // The callbacks capture this weak pointer by copy through |make|; the local itself ends with the
  // constructor.
  std::weak_ptr<Shared> weak = shared_;
  auto make = [&weak](Callback::Handler handler) {
    return std::make_shared<Callback>(weak, std::move(handler));
  };
  shared_->callbacks[kGetCollected] =
      make([](Shared* shared, HttpResponseBase* response) {
        auto* answer = Succeeded<GetCollectedPlaylistResponse>(response);
        // With a failed answer or no ids no detail request follows, so the fetch ends here and has
        // to be signalled here. Otherwise |ready| stays unsignalled until the detail answer is in.
        if (!answer || answer->msgIds.empty()) {
          shared->ready.Signal();
          return;
        }
        std::vector<long> ids;
        for (const auto& entry : answer->msgIds)
          ids.push_back(entry.second);
        shared->SendDetail(ids, true);
      });
  shared_->callbacks[kGetDetail] = make([](Shared* shared,
                                           HttpResponseBase* response) {
    auto* answer = Succeeded<GetCollectedPlaylistDetailResponse>(response);
    if (answer) {
      const bool full = answer->requestedIds.empty();
      const int32_t user = answer->userId;
      const int32_t tick = answer->loginTick;
      shared->Notify([answer, full, user, tick](NetPlaylistEventObserver* to) {
        if (full)
          to->OnCollectedPlaylistLoaded(user, tick, answer->details);
        else
          to->OnCollectedPlaylistAdded(user, tick, answer->details);
      });
    }
    // Comes after Notify(), so a waiting collect or un-collect goes on only once the observer has
    // been given the loaded set. It also runs after a failed answer, or the waiter would sit out
    // its whole time limit.
    shared->ready.Signal();
  });
  shared_->callbacks[kDeleteCollected] =
      make([](Shared* shared, HttpResponseBase* response) {
        auto* answer = Succeeded<DeleteCollectedPlaylistResponse>(response);
        if (!answer)
          return;
        // The ids were stored in the response when the request was sent.
        shared->Notify([answer](NetPlaylistEventObserver* to) {
          to->OnPlaylistCancelCollected(answer->userId, answer->loginTick,
                                        answer->msgIds);
        });
      });
  // The collect answer alone is not reported. The playlist's details are fetched next, and the
  // observer hears of the addition only if that request succeeds too.
  shared_->callbacks[kCollect] =
      make([](Shared* shared, HttpResponseBase* response) {
        auto* answer = Succeeded<CollectPlaylistResponse>(response);
        if (answer)
          shared->SendDetail(answer->msgIds, false);
      });
  shared_->callbacks[kLoadFavourites] =
      make([](Shared* shared, HttpResponseBase* response) {
        auto* answer = Succeeded<LoadFavouriteSongResponse>(response);
        if (!answer)
          return;
        shared->Notify([answer](NetPlaylistEventObserver* to) {
          if (answer->sync)
            to->OnFavouriteSongListSync(answer->userId, answer->loginTick,
                                        answer->songIds);
          else
            to->OnFavouriteSongListLoaded(answer->userId, answer->loginTick,
                                          answer->songIds);
        });
      });
  shared_->callbacks[kAddFavourites] =
      make([](Shared* shared, HttpResponseBase* response) {
        auto* answer = Succeeded<AddFavouriteSongResponse>(response);
        if (!answer)
          return;
        shared->Notify([answer](NetPlaylistEventObserver* to) {
          to->OnFavouriteSongListAdded(answer->userId, answer->loginTick,
                                       answer->songIds);
        });
      });
  shared_->callbacks[kDeleteFavourites] =
      make([](Shared* shared, HttpResponseBase* response) {
        auto* answer = Succeeded<DeleteFavouriteSongResponse>(response);
        if (!answer)
          return;
        shared->Notify([answer](NetPlaylistEventObserver* to) {
          to->OnFavouriteSongListDeleted(answer->userId, answer->loginTick,
                                         answer->songIds);
        });
      });
}

NetPlaylistImpl::~NetPlaylistImpl() {
  {
    // Taking the lock waits for a Notify() in progress; one that comes later finds a null observer
    // and does nothing.
    base::AutoLock hold(shared_->lock);
    shared_->observer = nullptr;
  }
  // The callbacks go with the shared part, unless a completion still runs
  // on it; answers arriving later find no callback and are dropped.
}

void NetPlaylistImpl::SetUserSession(const UserLogin& login) {
  // For a login other than the anonymous one the event stays unsignalled until a
  // GetCollectedPlaylist() fetch ends. Without that call, each collect or un-collect waits out its
  // full time limit.
  shared_->ready.Reset();
  {
    base::AutoLock hold(shared_->lock);
    shared_->login = login;
    shared_->has_login = true;
  }
  // No fetch starts for the anonymous login; nothing may wait for one.
  if (login.user_id == 0)
    shared_->ready.Signal();
}

void NetPlaylistImpl::GetCollectedPlaylist() {
  UserLogin login;
  if (!shared_->GetLogin(&login))
    return;
  // Must come before Send(): the answer may arrive on a worker thread before Send() returns, and a
  // later Reset() would wipe out its Signal().
  shared_->ready.Reset();
  shared_->Send(kGetCollected, MakeRequest<GetCollectedPlaylistRequest>(login),
                MakeResponse<GetCollectedPlaylistResponse>(login));
}

void NetPlaylistImpl::GetCollectedPlaylistDetail(
    const std::vector<long>& msg_ids,
    bool full_sync) {
  shared_->SendDetail(msg_ids, full_sync);
}

// Blocks the calling thread for at most ready_wait_ms_, 60000 by default. The result is not passed
// to the caller, which goes on in either case. |lock| must not be held here, since the detail
// callback needs it in Notify() before it reaches Signal().
void NetPlaylistImpl::WaitUntilReady() {
  if (!shared_->ready.TimedWait(
          base::TimeDelta::FromMilliseconds(ready_wait_ms_))) {
    qirvo::WriteLog(kFetchNotDone, L"[云歌单]等待收藏歌单加载超时");
  }
}

void NetPlaylistImpl::DeleteCollectedPlaylist(long msg_id) {
  WaitUntilReady();
  UserLogin login;
  if (!shared_->GetLogin(&login))
    return;
  auto request = MakeRequest<DeleteCollectedPlaylistRequest>(login);
  // The service gets the id as text, "[42]" for 42; the response keeps the number for the
  // observer.
  request->msgIds = MakeMessageIdList({msg_id});
  auto response = MakeResponse<DeleteCollectedPlaylistResponse>(login);
  response->msgIds = {msg_id};
  shared_->Send(kDeleteCollected, request, response);
}

void NetPlaylistImpl::CollectPlaylist(long msg_id) {
  WaitUntilReady();
  UserLogin login;
  if (!shared_->GetLogin(&login))
    return;
  auto request = MakeRequest<CollectPlaylistRequest>(login);
  request->msgIds = MakeMessageIdList({msg_id});
  auto response = MakeResponse<CollectPlaylistResponse>(login);
  // The kCollect callback passes these ids to SendDetail(), so they decide which playlist's
  // details are fetched.
  response->msgIds = {msg_id};
  shared_->Send(kCollect, request, response);
}

void NetPlaylistImpl::LoadFavouriteSong(bool sync) {
  UserLogin login;
  if (!shared_->GetLogin(&login))
    return;
  auto response = MakeResponse<LoadFavouriteSongResponse>(login);
  // Travels with the response and selects the observer call, OnFavouriteSongListSync() or
  // OnFavouriteSongListLoaded(). This load neither waits for |ready| nor changes it.
  response->sync = sync;
  response->resolver = shared_->resolver;
  shared_->Send(kLoadFavourites, MakeRequest<LoadFavouriteSongRequest>(login),
                response);
}

void NetPlaylistImpl::AddFavouriteSong(const std::vector<long>& music_ids) {
  UserLogin login;
  // The ids form the last part of the URL path, so an empty list would leave a request that names
  // no song.
  if (music_ids.empty() || !shared_->GetLogin(&login))
    return;
  auto request = MakeRequest<AddFavouriteSongRequest>(login);
  request->songIds = music_ids;
  auto response = MakeResponse<AddFavouriteSongResponse>(login);
  response->songIds = music_ids;
  shared_->Send(kAddFavourites, request, response);
}

void NetPlaylistImpl::DeleteFavouriteSong(const std::vector<long>& music_ids) {
  UserLogin login;
  if (music_ids.empty() || !shared_->GetLogin(&login))
    return;
  auto request = MakeRequest<DeleteFavouriteSongRequest>(login);
  request->songIds = music_ids;
  auto response = MakeResponse<DeleteFavouriteSongResponse>(login);
  // Kept for the observer, which is told these ids once the service has answered with code 1.
  response->songIds = music_ids;
  shared_->Send(kDeleteFavourites, request, response);
}
