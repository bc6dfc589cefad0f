/*
 * Builds the URL and the signed query for listing, adding and removing collected channels. Each
 * GetUrlParams adds the client fields first, then its own, and finishes in SignAndEncode, so the
 * signature covers all that was added before it. The cancel request overrides the URL alone and
 * inherits the query of the collect request.
 */
#include "network/radio_collection_requests.h"

#include "network/request_params.h"
#include "network/service_list.h"

namespace {

// The signature over everything so far, then the UTF-8 values.
void SignAndEncode(Qirvo_Net::HttpParams* query) {
  // Signing must come before the conversion: MakeRequestSign takes narrow values and converts to
  // UTF-8 itself.
  const std::string sign = MakeRequestSign(*query, kSignKeyRadioCollection);
  if (!sign.empty())
    query->emplace_back("sign", sign);
  EncodeRequestParams(query);
}

}  // namespace

RadioCollectionRequest::RadioCollectionRequest(int32_t user_id,
                                               int32_t channel_id)
    : userId(user_id), channelId(channel_id) {}

// Number 0 selects entry 0, the compiled-in default, even after a service list was loaded.
void GetCollectedRadioRequest::GetUrl(std::string* full_url) {
  *full_url = ServiceList::GetInstance()->GetServiceUrl(kServiceFMCenter, 0) +
              "ccollect/list/get.do";
}

void GetCollectedRadioRequest::GetUrlParams(Qirvo_Net::HttpParams* query) {
  AddCommonRequestParams(query, userId);
  AddInt64RequestParam("tuid", query, userId);
  AddInt64RequestParam("size", query, 1000);
  AddInt64RequestParam("page", query, 1);
  SignAndEncode(query);
}

// The channel id picks the server: with a filter and three URLs, channel 12 takes entry 12 % 3 =
// 0.
void CollecteRadioRequest::GetUrl(std::string* full_url) {
  *full_url = ServiceList::GetInstance()->GetServiceUrl(
                  kServiceFMCenter, static_cast<unsigned>(channelId)) +
              "ccollect/post.do";
}

void CollecteRadioRequest::GetUrlParams(Qirvo_Net::HttpParams* query) {
  AddCommonRequestParams(query, userId);
  // A channelId of -1 would leave the field out.
  AddInt64RequestParam("ciId", query, channelId);
  AddInt64RequestParam("tuid", query, userId);
  SignAndEncode(query);
}

void CancelCollectedRadioRequest::GetUrl(std::string* full_url) {
  *full_url = ServiceList::GetInstance()->GetServiceUrl(
                  kServiceFMCenter, static_cast<unsigned>(channelId)) +
              "ccollect/delete.do";
}
