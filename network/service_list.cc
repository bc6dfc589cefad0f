/*
 * Looks up service base URLs and replaces the compiled-in defaults when a list is received. Update
 * sends a signed request, and its callback hands the body to Parse, which fills the shared State
 * and then sets its loaded flag. GetServiceUrl reads the entries without a lock, relying on that
 * flag and on the entries never changing after it is set. The callback holds the State itself
 * rather than the ServiceList, so a late answer stays harmless to a destroyed list.
 */
#include "network/service_list.h"

#include <json/json.h>

#include "base/string_number_conversions.h"
#include "network/http_response_base.h"
#include "network/json_answer.h"
#include "network/network_client.h"
#include "network/request_params.h"
#include "platform/kernel.h"

namespace {

// One row per ServiceKind, in enum order; the name is the member looked up under "data".
struct KindInfo {
  const char* name;
  const char* defaultUrl;
};

// Kinds 8 to 10 have no name in the list: they keep their defaults.
const KindInfo kKinds[kServiceKindCount] = {
    {"SongSearchApiUrl", "http://search.qirvo.net/"},
    {"FMPlayStream", "http://fm.qirvo.net/"},
    {"FMCenterApiUrl", "http://fmcenter.qirvo.net/"},
    {"FMPushApiUrl", "http://fmpush.qirvo.net/"},
    {"FMWeatherApiUrl", "http://weather.qirvo.net/"},
    {"FMWebStationsApiUrl", "http://stations.qirvo.net/"},
    {"UserApiUrl", "http://user.qirvo.net/user"},
    {"MiniStationsApiUrl", "http://mini.qirvo.net/"},
    {"", "http://stat.qirvo.net:7000/"},
    {"", "http://playlist.qirvo.net/"},
    {"", "http://favorite.qirvo.net/"},
};

// asString throws for arrays and objects, so these, like null, give an empty text instead.
std::string JsonText(const Json::Value& value) {
  if (value.isString() || value.isNumeric() || value.isBool())
    return value.asString();
  return std::string();
}

}  // namespace

const char ServiceList::kServiceListServerUrl[] = "http://services.qirvo.net/";

ServiceListProtocal::ServiceListProtocal(const std::string& base_url)
    : baseUrl_(base_url) {}

void ServiceListProtocal::GetUrl(std::string* full_url) {
  *full_url = baseUrl_ + "services/get.do";
}

void ServiceListProtocal::GetUrlParams(Qirvo_Net::HttpParams* query) {
  // The list belongs to no user, so uid is 0. The time is added before signing and is therefore
  // covered by the signature.
  AddCommonRequestParams(query, 0);
  query->emplace_back("time", base::UintToString(GetTickCount()));
  std::string sign = MakeRequestSign(*query, kSignKeyServiceList);
  if (!sign.empty())
    query->emplace_back("sign", sign);
  EncodeRequestParams(query);
}

// static
const std::string& ServiceList::DefaultServiceUrl(int kind) {
  // Built once and never destroyed, so the returned references stay valid. The extra empty string
  // at the end is what an unknown kind refers to.
  static const std::vector<std::string>* const defaults = [] {
    auto* urls = new std::vector<std::string>;
    for (const KindInfo& info : kKinds)
      urls->push_back(info.defaultUrl);
    urls->push_back(std::string());
    return urls;
  }();
  if (kind < 0 || kind >= kServiceKindCount)
    return defaults->back();
  return (*defaults)[kind];
}

// state_ is declared before updateCallback_ and so is ready when the callback takes its share of
// it.
ServiceList::ServiceList()
    : state_(std::make_shared<State>()),
      updateCallback_(std::make_shared<UpdateServiceListCallback>(state_)) {}

ServiceList::~ServiceList() = default;

// With a filter and the URLs {default, a, b}, n = 0, 1, 2, 3 gives default, a, b, default. Without
// a filter entry 0 is returned whatever n is.
const std::string& ServiceList::GetServiceUrl(int kind, unsigned n) {
  if (kind < 0 || kind >= kServiceKindCount ||
      !state_->loaded.load(std::memory_order_acquire))
    return DefaultServiceUrl(kind);
  const std::shared_ptr<Service>& service = state_->services[kind];
  if (!service || service->urls.empty())
    return DefaultServiceUrl(kind);
  if (!service->filter.empty())
    return service->urls[n % service->urls.size()];
  return service->urls[0];
}

void ServiceList::Update() {
  auto request = std::make_shared<ServiceListProtocal>(kServiceListServerUrl);
  NetworkClient::GetInstance()->CommunicateHttpServer(
      request, std::make_shared<HttpResponseBase>(), updateCallback_);
}

void ServiceList::ParseServiceList(const std::string& text) {
  Parse(text, state_.get());
}

// static
void ServiceList::Parse(const std::string& text, State* state) {
  // Entries are read without a lock once |loaded| is seen: they are written
  // once, before it is set.
  if (state->loaded.load(std::memory_order_acquire))
    return;
  Json::Value root;
  if (!ReadJsonObject(text, &root))
    return;
  // A code beyond 32 bits is no 200; the library throws when asked for it
  // as a wider type than it fits.
  const Json::Value& code = root["code"];
  if (!code.isInt() || code.asInt() != 200)
    return;
  // With code 200 the list is accepted even if "data" is missing or no object; each kind then
  // holds just its default.
  const Json::Value& data = root["data"];
  for (int kind = 0; kind < kServiceKindCount; ++kind) {
    auto service = std::make_shared<Service>();
    // The default goes in first, so urls is never empty and the modulo in GetServiceUrl has a
    // divisor of at least 1.
    service->urls.push_back(kKinds[kind].defaultUrl);
    const Json::Value* member =
        data.isObject()
            ? data.find(kKinds[kind].name,
                        kKinds[kind].name + strlen(kKinds[kind].name))
            : nullptr;
    // A kind that is absent or null in the list keeps its default and an empty filter.
    if (member && member->isObject()) {
      service->filter = JsonText((*member)["filter"]);
      const Json::Value& urls = (*member)["services"];
      if (urls.isArray()) {
        for (const Json::Value& url : urls)
          service->urls.push_back(JsonText(url));
      }
    }
    state->services[kind] = std::move(service);
  }
  // The release store comes after the last entry, so a reader that sees true also sees complete
  // entries.
  state->loaded.store(true, std::memory_order_release);
}

void ServiceList::UpdateServiceListCallback::OnComplete(
    std::shared_ptr<HttpResponseBase> response) {
  // Whatever the transfer's result: a body that is a valid list is used.
  if (!response->body->data.empty())
    Parse(response->body->ToString(), state_.get());
  // Signalled after parsing, and also for an empty or rejected body, so a waiter is released in
  // those cases and finds any accepted list in place.
  state_->updateDone.Signal();
}
