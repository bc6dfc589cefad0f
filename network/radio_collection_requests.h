// The radio centre's collection requests: list the channels a user
// collected, collect one, un-collect one. Signed with the radio-collection
// family; the add and delete requests are spread over the service's
// servers by channel id and go out as POSTs without a body.

#ifndef NETWORK_RADIO_COLLECTION_REQUESTS_H_
#define NETWORK_RADIO_COLLECTION_REQUESTS_H_

#include <stdint.h>

#include <string>

#include "network/http_request_base.h"

class RadioCollectionRequest : public HttpRequestBase {
 public:
  RadioCollectionRequest(int32_t user_id, int32_t channel_id);

  // Sent as "tuid" (and as the client field "uid", unsigned).
  int32_t userId;
  // Sent as "ciId"; the list request has none.
  int32_t channelId;
};

class GetCollectedRadioRequest : public RadioCollectionRequest {
 public:
  explicit GetCollectedRadioRequest(int32_t user_id)
      : RadioCollectionRequest(user_id, -1) {}
  void GetUrl(std::string* full_url) override;
  void GetUrlParams(Qirvo_Net::HttpParams* query) override;
};

class CollecteRadioRequest : public RadioCollectionRequest {
 public:
  using RadioCollectionRequest::RadioCollectionRequest;
  void GetUrl(std::string* full_url) override;
  void GetUrlParams(Qirvo_Net::HttpParams* query) override;
};

class CancelCollectedRadioRequest : public CollecteRadioRequest {
 public:
  using CollecteRadioRequest::CollecteRadioRequest;
  void GetUrl(std::string* full_url) override;
};

#endif  // NETWORK_RADIO_COLLECTION_REQUESTS_H_
