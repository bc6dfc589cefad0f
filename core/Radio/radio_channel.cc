/*
 * Makes a blocking play queue out of asynchronous HTTP replies. Ask numbers a request, sends it
 * and waits on an event; the reply callback parses the answer, stores the offered items and
 * signals that event. First, Next and Select differ only in the request they pass to Ask. Channel
 * and callback share one ReplyState, whose lock guards the items and the request number.
 */
#include "core/Radio/radio_channel.h"

#include <utility>

#include "base/synchronization/lock.h"
#include "base/synchronization/waitable_event.h"
#include "base/time.h"
#include "core/Radio/radio_requests.h"
#include "network/http_callback.h"
#include "network/http_response_base.h"
#include "network/network_client.h"

// Keeps its own reference to the environment because the callback still needs the song model if
// the channel is destroyed first. The event is manual-reset and starts unsignaled, so Ask has to
// reset it for each request.
struct RadioChannel::ReplyState {
  explicit ReplyState(std::shared_ptr<const RadioEnvironment> env_in)
      : env(std::move(env_in)), replied(true, false) {}

  const std::shared_ptr<const RadioEnvironment> env;
  base::Lock lock;
  // Guarded by |lock|.
  RadioItem current;
  RadioItem lookahead;
  // The request whose reply counts; an older one's late reply is dropped.
  int32_t asked = 0;
  // Set once the asked request's reply was read.
  base::WaitableEvent replied;
};

namespace {

// The body as received, up to its first zero byte.
std::string ReplyText(const HttpResponseBase& response) {
  if (!response.body)
    return std::string();
  std::string text = response.body->ToString();
  const size_t zero = text.find('\0');
  if (zero != std::string::npos)
    text.resize(zero);
  return text;
}

class GetNextRadioItemCallback : public HttpCallback {
 public:
  explicit GetNextRadioItemCallback(
      std::shared_ptr<RadioChannel::ReplyState> state)
      : state_(std::move(state)) {}

  void OnComplete(std::shared_ptr<HttpResponseBase> response) override;

 private:
  std::shared_ptr<RadioChannel::ReplyState> state_;
};

class SetPauseCallback : public HttpCallback {
 public:
  // The pause report has no result.
  void OnComplete(std::shared_ptr<HttpResponseBase> response) override {}
};

}  // namespace

void GetNextRadioItemCallback::OnComplete(
    std::shared_ptr<HttpResponseBase> response) {
  RadioItem current;
  RadioItem lookahead;
  {
    base::AutoLock hold(state_->lock);
    // A stale reply is dropped before the costly parsing. For a valid one the items are copied
    // out, so that parsing runs without the lock and current_item() is not held up by it.
    if (response->tag != state_->asked)
      return;
    current = state_->current;
    lookahead = state_->lookahead;
  }
  // The song model may block; the items are written back only if no newer
  // request was sent meanwhile.
  ParseRadioItemsReply(ReplyText(*response), state_->env->songs.get(), &current,
                       &lookahead);
  base::AutoLock hold(state_->lock);
  // Checked again because the number can move during parsing: if request 4 times out meanwhile,
  // Ask raises |asked| to 5 and the result for 4 is discarded here.
  if (response->tag != state_->asked)
    return;
  state_->current = current;
  state_->lookahead = lookahead;
  // Signaled while the lock is still held. After releasing it, a newer Ask could reset the event
  // first and then be woken by this older reply.
  state_->replied.Signal();
}

RadioChannel::RadioChannel(long channel_id,
                           std::shared_ptr<const RadioEnvironment> env)
    : PlayQueue(kPlayQueueForwardOnly),
      channel_id_(channel_id),
      env_(std::move(env)),
      state_(std::make_shared<ReplyState>(env_)),
      reply_callback_(std::make_shared<GetNextRadioItemCallback>(state_)),
      pause_callback_(std::make_shared<SetPauseCallback>()) {}

RadioChannel::~RadioChannel() = default;

// Only the song id changes; the serial number and plug-in fields of the last offer stay as they
// were.
void RadioChannel::SetCurrent(long song_id) {
  PlayQueue::SetCurrent(song_id);
  base::AutoLock hold(state_->lock);
  state_->current.songId = song_id;
}

RadioItem RadioChannel::current_item() const {
  base::AutoLock hold(state_->lock);
  return state_->current;
}

RadioItem RadioChannel::lookahead_item() const {
  base::AutoLock hold(state_->lock);
  return state_->lookahead;
}

long RadioChannel::Ask(const std::shared_ptr<HttpRequestBase>& request) {
  {
    base::AutoLock hold(state_->lock);
    // The new number and the reset belong in one locked step: an earlier reply either signals
    // before the reset or finds its number outdated.
    request->tag = ++state_->asked;
    state_->replied.Reset();
  }
  const int64_t id = NetworkClient::GetInstance()->CommunicateHttpServer(
      request, std::make_shared<HttpResponseBase>(), reply_callback_);
  // An id of zero or less counts as not sent, and the wait is skipped.
  const bool replied =
      id > 0 && state_->replied.TimedWait(
                    base::TimeDelta::FromMilliseconds(env_->reply_wait_ms));
  base::AutoLock hold(state_->lock);
  if (!replied) {
    // No offer in time: any late reply is dropped, and the items hold no
    // older offer.
    ++state_->asked;
    // A reply may be stored between the timeout and taking the lock. Overwriting the ids here
    // keeps the items in line with the -1 returned.
    state_->current.songId = -1;
    state_->lookahead.songId = -1;
    return -1;
  }
  return state_->current.songId;
}

long RadioChannel::First() {
  return Ask(std::make_shared<RadioPlayManulRequest>(this));
}

long RadioChannel::Next(long song_id) {
  // |song_id| plays no part: the request is built from the channel alone.
  return Ask(std::make_shared<RadioPlayAutoRequest>(this));
}

long RadioChannel::Select(long song_id) {
  RadioSongModel::SongFacts facts;
  // The request takes the song's |music_id2|, not the song model's own id.
  env_->songs->GetSongFacts(song_id, &facts);
  return Ask(std::make_shared<RadioOnDemandRequest>(this, facts.music_id2));
}

void RadioChannel::ReportPause() {
  if (current_item().songId == -1)
    return;
  NetworkClient::GetInstance()->CommunicateHttpServer(
      std::make_shared<RadioSetPauseRequest>(this),
      std::make_shared<HttpResponseBase>(), pause_callback_);
}
