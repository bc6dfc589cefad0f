// The base URLs of the web services: a compiled-in default for each of the
// eleven service kinds, which the service list received at start-up may
// replace by alternatives that callers are spread over.
//
//   std::string url = ServiceList::GetInstance()->GetServiceUrl(
//       kServiceMiniStations, 0) + "common/getMusic";

#ifndef NETWORK_SERVICE_LIST_H_
#define NETWORK_SERVICE_LIST_H_

#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "base/synchronization/waitable_event.h"
#include "common/singleton_adapter.h"
#include "network/http_callback.h"
#include "network/http_request_base.h"

enum ServiceKind {
  kServiceSongSearch = 0,
  kServiceFMPlayStream = 1,
  kServiceFMCenter = 2,
  kServiceFMPush = 3,
  kServiceFMWeather = 4,
  kServiceFMWebStations = 5,
  kServiceUser = 6,
  kServiceMiniStations = 7,
  kServiceStatistics = 8,
  kServiceCollectedPlaylists = 9,
  kServiceFavoriteSongs = 10,
  kServiceKindCount = 11,
};

struct Service {
  // Entry 0 is the kind's default, then the server's URLs in order.
  std::vector<std::string> urls;
  // Not empty: callers are spread over |urls|.
  std::string filter;
};

// The request for the list: "services/get.do" on the list server, with the
// client fields, the time and the signature.
class ServiceListProtocal : public HttpRequestBase {
 public:
  explicit ServiceListProtocal(const std::string& base_url);

  void GetUrl(std::string* full_url) override;
  void GetUrlParams(Qirvo_Net::HttpParams* query) override;

 private:
  std::string baseUrl_;
};

class ServiceList : public SingletonAdapter<ServiceList> {
 public:
  // The list server's own base URL, which no list changes.
  static const char kServiceListServerUrl[];

  // The default base URL of |kind| (empty for an unknown kind).
  static const std::string& DefaultServiceUrl(int kind);

  // The base URL of |kind| for caller number |n| (0, or an id that spreads
  // the load, such as a channel id).
  const std::string& GetServiceUrl(int kind, unsigned n);
  // Requests the list; the answer is read when it arrives.
  void Update();
  // Reads a received list. A text that is not JSON, or whose "code" is not
  // 200, changes nothing; so does any list after the first accepted one.
  void ParseServiceList(const std::string& text);

  // Set once the answer to Update was handled (whatever it held).
  base::WaitableEvent* update_done() { return &state_->updateDone; }

 private:
  friend struct DefaultSingletonTraits<ServiceList>;

  // Shared with the update callback, which may still run on a worker thread
  // while the list goes away at exit.
  struct State {
    State() : updateDone(true, false) {}
    std::shared_ptr<Service> services[kServiceKindCount];
    // Published after the entries (release), read before them (acquire).
    std::atomic<bool> loaded{false};
    base::WaitableEvent updateDone;
  };

  class UpdateServiceListCallback : public HttpCallback {
   public:
    explicit UpdateServiceListCallback(std::shared_ptr<State> state)
        : state_(std::move(state)) {}
    void OnComplete(std::shared_ptr<HttpResponseBase> response) override;

   private:
    std::shared_ptr<State> state_;
  };

  ServiceList();
  ~ServiceList() override;

  static void Parse(const std::string& text, State* state);

  std::shared_ptr<State> state_;
  std::shared_ptr<UpdateServiceListCallback> updateCallback_;
};

#endif  // NETWORK_SERVICE_LIST_H_
