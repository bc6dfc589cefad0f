/*
 * Builds the HTTP request that posts one batch of counts, and the callback that hands its response
 * to a function. The data text is made twice from the same counts, once to be signed with the
 * query and once as the body, so the counts must stay unchanged between the two calls.
 */
#include "core/statistics/stat_info_request.h"

#include "HttpClient/CURLWraper/http_data.h"
#include "common/code_page_util.h"
#include "network/request_params.h"
#include "network/service_list.h"

StatInfoRequest::StatInfoRequest() {
  connectTimeout = 5;
  timeout = 5;
  method = 1;
}

void StatInfoRequest::GetUrl(std::string* full_url) {
  *full_url = ServiceList::GetInstance()->GetServiceUrl(kServiceStatistics, 0) +
              "v1/kvstatistics/post.json";
}

// static
std::string StatInfoRequest::DataText(const StatCounts& counts) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (const auto& entry : counts) {
    const uint16_t type = static_cast<uint16_t>(entry.first);
    // Unsigned, so that the shifts are plain bit moves for negative totals too: -1 becomes
    // FFFFFFFF.
    const uint32_t total = static_cast<uint32_t>(entry.second);
    // Type 0xCD with total 300 (0x12C) gives the bytes CD 00 2C 01 00 00 and so the text
    // "CD002C010000".
    const uint8_t bytes[6] = {
        static_cast<uint8_t>(type),        static_cast<uint8_t>(type >> 8),
        static_cast<uint8_t>(total),       static_cast<uint8_t>(total >> 8),
        static_cast<uint8_t>(total >> 16), static_cast<uint8_t>(total >> 24)};
    for (uint8_t byte : bytes) {
      text += kHex[byte >> 4];
      text += kHex[byte & 15];
    }
  }
  return text;
}

void StatInfoRequest::GetUrlParams(Qirvo_Net::HttpParams* query) {
  AddCommonRequestParams(query, user_id);
  AddRequestParam(facts.device_guid, "guid", query);
  query->emplace_back("cCode", "0");
  query->emplace_back("time", std::to_string(time_ms));
  query->emplace_back("install", std::to_string(facts.last_install_time));
  query->emplace_back("runcount", std::to_string(facts.run_count_from_install));
  query->emplace_back("TodayRun", std::to_string(facts.run_count_today));
  query->emplace_back("Command", "1");
  query->emplace_back("Action", std::to_string(action));
  query->emplace_back("IsNetBar", facts.net_bar ? "1" : "0");
  query->emplace_back("Count", std::to_string(counts.size()));
  // The data is signed along with the query but travels in the body, so it is added to a copy
  // only. Signing comes before the encoding step below and therefore covers the values as they
  // were added.
  Qirvo_Net::HttpParams signed_params = *query;
  signed_params.emplace_back("Data", DataText(counts));
  const std::string sign = MakeRequestSign(signed_params, kSignKeyStatistics);
  // Without a signature the parameter is left out altogether rather than sent empty.
  if (!sign.empty())
    query->emplace_back("sign", sign);
  EncodeRequestParams(query);
}

void StatInfoRequest::GetPostData(
    std::shared_ptr<Qirvo_Net::HttpData>* post_data) {
  std::shared_ptr<Qirvo_Net::HttpPostData> raw =
      Qirvo_Net::CreateHttpPostData();
  raw->SetBody("Data=" + DataText(counts), 0);
  *post_data = raw;
}

void StatReportCallback::OnComplete(
    std::shared_ptr<HttpResponseBase> response) {
  receiver_(response);
}
