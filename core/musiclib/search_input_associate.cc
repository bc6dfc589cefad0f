/*
 * Builds the URL of the completion query and reads its JSON answer leniently: numbers may come as
 * text, entries that are not objects are skipped, and missing fields keep their defaults. Parse
 * feeds the body to ParseBody, which fills the response, and OnComplete hands that response to the
 * receiver.
 */
#include "core/musiclib/search_input_associate.h"

#include <json/json.h>
#include <stdlib.h>

#include "base/utf_string_conversions.h"
#include "common/code_page_util.h"
#include "network/json_answer.h"
#include "network/response_text.h"
#include "network/service_list.h"

namespace {

// A number, or a text holding one; anything else gives |fallback|.
int32_t IntegerOf(const Json::Value& value, int32_t fallback) {
  if (value.isInt())
    return value.asInt();
  // The range is checked first because casting a double that does not fit is undefined. 2.9
  // becomes 2.
  if (value.isDouble() && value.asDouble() >= INT32_MIN &&
      value.asDouble() <= INT32_MAX) {
    return static_cast<int32_t>(value.asDouble());
  }
  // Reads the leading number, so "12a" gives 12; a text without one gives 0, not |fallback|.
  if (value.isString())
    return static_cast<int32_t>(strtol(value.asCString(), nullptr, 10));
  return fallback;
}

}  // namespace

void SearchInputAssociateRequest::GetUrl(std::string* full_url) {
  *full_url =
      ServiceList::GetInstance()->GetServiceUrl(kServiceMiniStations, 0) +
      "search/associate";
}

void SearchInputAssociateRequest::GetUrlParams(Qirvo_Net::HttpParams* query) {
  // Straight to UTF-8: through the Chinese code page, letters it lacks
  // (an o with umlaut, say) would arrive as question marks.
  if (!text.empty())
    query->emplace_back("q", WideToUTF8(text));
}

void SearchInputAssociateResponse::Parse() {
  ParseBody(SuccessfulBodyText(*this));
}

void SearchInputAssociateResponse::ParseBody(const std::string& utf8) {
  if (utf8.empty())
    return;
  Json::Value root;
  if (!ReadJsonObject(utf8, &root))
    return;
  // An answer without a code gets -1, so it cannot pass for the 1 the manager requires.
  code = IntegerOf(root["code"], -1);
  if (root["msg"].isString())
    msg = Utf8ToWide(root["msg"].asString());
  const Json::Value& data = root["data"];
  // If data is an object, the loop below walks its member values and ignores their names.
  if (!data.isArray() && !data.isObject())
    return;
  for (const Json::Value& entry : data) {
    if (!entry.isObject())
      continue;
    InputAssociateValue value;
    value.hot = IntegerOf(entry["hot"], 0);
    value.hit = IntegerOf(entry["hit"], 0);
    if (entry["val"].isString())
      value.val = Utf8ToWide(entry["val"].asString());
    items.push_back(value);
  }
}

void InputAssociateCallback::OnComplete(
    std::shared_ptr<HttpResponseBase> response) {
  receiver_(std::static_pointer_cast<SearchInputAssociateResponse>(response));
}
