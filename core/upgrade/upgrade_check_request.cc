/*
 * Asks the release service for version information and hands the result on. The request supplies
 * the URL and the signed parameters, the response turns the body into |info|, and the callback
 * passes |info| to its receiver. An answer that cannot be used leaves |info| as it was.
 */
#include "core/upgrade/upgrade_check_request.h"

#include <json/json.h>

#include "common/code_page_util.h"
#include "network/json_answer.h"
#include "network/request_params.h"
#include "network/response_text.h"
#include "network/service_list.h"

void UpgradeCheckRequest::GetUrl(std::string* full_url) {
  *full_url =
      std::string(ServiceList::kServiceListServerUrl) + "release/get.do";
}

void UpgradeCheckRequest::GetUrlParams(Qirvo_Net::HttpParams* query) {
  AddCommonRequestParams(query, 0);
  query->emplace_back("mode", std::to_string(mode));
  // Computed over the parameters gathered so far, so one added after this line would not be
  // covered.
  const std::string sign = MakeRequestSign(*query, kSignKeyServiceList);
  if (!sign.empty())
    query->emplace_back("sign", sign);
}

void UpgradCheckResponse::Parse() {
  ParseBody(SuccessfulBodyText(*this));
}

void UpgradCheckResponse::ParseBody(const std::string& utf8) {
  if (utf8.empty())
    return;
  Json::Value root;
  // A code beyond 32 bits is no 200 (and would throw as a wider type).
  if (!ReadJsonObject(utf8, &root) || !root["code"].isInt() ||
      root["code"].asInt() != 200) {
    return;
  }
  // Filled apart from |info|, so a bad member halfway through leaves no half-read version behind.
  // Without a "data" object, code 200 still sets |info|, with the defaults.
  auto read = std::make_shared<LastestVersionInfo>();
  const Json::Value& data = root["data"];
  if (data.isObject()) {
    // A member of another type than stated makes the answer unusable.
    auto text = [&data](const char* name, std::wstring* out) {
      // An absent member keeps its default, but an explicit null is present and fails the type
      // test below.
      if (!data.isMember(name))
        return true;
      if (!data[name].isString())
        return false;
      *out = Utf8ToWide(data[name].asString());
      return true;
    };
    auto number = [&data](const char* name, int32_t* out) {
      if (!data.isMember(name))
        return true;
      if (!data[name].isInt())
        return false;
      *out = data[name].asInt();
      return true;
    };
    if (!text("versioIntro", &read->versioIntro) ||
        !text("versionType", &read->versionType) ||
        !number("versionNumber", &read->versionNumber) ||
        !text("fileUrl", &read->fileUrl) ||
        !number("alertIntervalDay", &read->alertIntervalDay)) {
      return;
    }
  }
  info = read;
}

void UpgradeCheckHttpCallback::OnComplete(
    std::shared_ptr<HttpResponseBase> response) {
  // The cast is unchecked: |response| must be an UpgradCheckResponse.
  receiver_(std::static_pointer_cast<UpgradCheckResponse>(response)->info);
}
