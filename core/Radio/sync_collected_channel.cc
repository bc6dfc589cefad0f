/*
 * Turns callback-style HTTP requests into blocking calls on the user's collected channels.
 * Fetching, collecting and un-collecting each build a request with the current user id and give it
 * to Ask, which waits on an event that CollectionCallback signals; the body then goes to one of
 * the two parsers. The waiter and the callback share one Call through shared pointers, so a reply
 * that comes after the wait has run out still has somewhere to write.
 */
#include "core/Radio/sync_collected_channel.h"

#include <json/json.h>

#include <algorithm>
#include <utility>

#include "base/synchronization/waitable_event.h"
#include "base/time.h"
#include "common/code_page_util.h"
#include "core/playlist/service_json.h"
#include "network/http_callback.h"
#include "network/http_response_base.h"
#include "network/network_client.h"
#include "network/radio_collection_requests.h"

namespace {

// The reply as the collection service's readers take it: UTF-8 turned
// into the narrow code page, then JSON.
bool ParseAnsiJson(const std::string& body, Json::Value* root) {
  return service_json::Parse(WideToAnsi(Utf8ToWide(body)), root);
}

// Strings in the tree are in the narrow code page that ParseAnsiJson made, so they are widened
// from it and not from UTF-8. A value of another kind gives an empty text.
std::wstring AnsiText(const Json::Value& value) {
  return value.isString() ? AnsiToWide(value.asString()) : std::wstring();
}

}  // namespace

std::vector<RadioChannelPtr> ParseCollectedChannelList(
    const std::string& body,
    const std::shared_ptr<const RadioEnvironment>& env) {
  std::vector<RadioChannelPtr> channels;
  Json::Value root;
  if (!ParseAnsiJson(body, &root))
    return channels;
  const Json::Value& data = service_json::Member(root, "data");
  const Json::Value& collects = service_json::Member(data, "collects");
  // Entries the array does not hold are not read: a "count" above the
  // array's size would make channels of nothing (and a huge one would
  // make them by the billion).
  const int64_t count = std::min<int64_t>(
      service_json::ToInt32(service_json::Member(data, "count"), 0),
      service_json::Size(collects));
  // With a count of 5 over 3 entries this reads indexes 2, 1, 0; a count of zero or less reads
  // none.
  for (int64_t i = count - 1; i >= 0; --i) {
    const Json::Value& entry =
        service_json::Element(collects, static_cast<unsigned>(i));
    const Json::Value& channel = service_json::Member(entry, "channel");
    auto made = std::make_shared<RadioChannel>(
        service_json::ToInt32(service_json::Member(channel, "ciId"), 0), env);
    made->ChannelName = AnsiText(service_json::Member(channel, "ciName"));
    made->ChannelType =
        service_json::ToInt32(service_json::Member(channel, "ciType"), 0);
    made->PictureUrl =
        AnsiText(service_json::Member(channel, "ciBackgroundImg"));
    channels.push_back(made);
  }
  return channels;
}

bool ParseCollectedChannelResult(const std::string& body) {
  Json::Value root;
  if (!ParseAnsiJson(body, &root))
    return false;
  const Json::Value& code = service_json::Member(root, "code");
  // The kind is tested before the number, so a "code" sent as true or as the text "200" is no
  // success.
  return code.isIntegral() && !code.isBool() &&
         service_json::ToInt32(code, 0) == 200;
}

struct SyncCollectedChannel::Call {
  // Manual reset, not signaled at first: once set, the event stays set.
  Call() : done(true, false) {}
  base::WaitableEvent done;
  // Written before |done| is set.
  std::string body;
};

namespace {

class CollectionCallback : public HttpCallback {
 public:
  explicit CollectionCallback(std::shared_ptr<SyncCollectedChannel::Call> call)
      : call_(std::move(call)) {}
  void OnComplete(std::shared_ptr<HttpResponseBase> response) override;

 private:
  std::shared_ptr<SyncCollectedChannel::Call> call_;
};

}  // namespace

SyncCollectedChannel::SyncCollectedChannel(
    std::shared_ptr<const RadioEnvironment> env)
    : env_(std::move(env)) {}

SyncCollectedChannel::~SyncCollectedChannel() = default;

std::string SyncCollectedChannel::Ask(
    const std::shared_ptr<HttpRequestBase>& request) {
  auto call = std::make_shared<Call>();
  auto callback = std::make_shared<CollectionCallback>(call);
  // A result of 0 or less is taken as not sent, and no time is spent waiting for a reply.
  if (NetworkClient::GetInstance()->CommunicateHttpServer(
          request, std::make_shared<HttpResponseBase>(), callback) <= 0)
    return std::string();
  // After a timeout |body| must not be touched, since the callback may be writing it at that
  // moment.
  if (!call->done.TimedWait(base::TimeDelta::FromMilliseconds(wait_ms_)))
    return std::string();
  return call->body;
}

void CollectionCallback::OnComplete(
    std::shared_ptr<HttpResponseBase> response) {
  // A response without a body leaves the text empty but still signals, so the waiter is not held
  // until its limit.
  if (response->body)
    call_->body = response->body->ToString();
  // This comes last because the waiter reads |body| without a lock as soon as it wakes.
  call_->done.Signal();
}

void SyncCollectedChannel::GetCollectedChannels(
    std::vector<RadioChannelPtr>* channels) {
  const std::string body =
      Ask(std::make_shared<GetCollectedRadioRequest>(user_id_));
  std::vector<RadioChannelPtr> received;
  if (!body.empty())
    received = ParseCollectedChannelList(body, env_);
  // The swap replaces whatever the caller's list held, so a failed fetch leaves it empty and not
  // stale.
  channels->swap(received);
}

bool SyncCollectedChannel::CollectChannel(long channel_id) {
  auto request = std::make_shared<CollecteRadioRequest>(
      user_id_, static_cast<int32_t>(channel_id));
  request->method = 1;
  const std::string body = Ask(request);
  // False also covers a reply that did not come in time, so it does not prove that the server left
  // the collection unchanged.
  return !body.empty() && ParseCollectedChannelResult(body);
}

bool SyncCollectedChannel::CancelCollectedChannel(long channel_id) {
  auto request = std::make_shared<CancelCollectedRadioRequest>(
      user_id_, static_cast<int32_t>(channel_id));
  request->method = 1;
  const std::string body = Ask(request);
  return !body.empty() && ParseCollectedChannelResult(body);
}
