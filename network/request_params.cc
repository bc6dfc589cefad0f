/*
 * Collects request values in the narrow code page, signs them and converts them to UTF-8. Query
 * requests go through MakeRequestSign and then EncodeRequestParams, while the JSON body fills a
 * signing map and its arguments side by side. Both paths meet in SignSortedParams, which expects
 * values that are not converted yet. The signing keys are constant and the client fields come from
 * the installed source.
 */
#include "network/request_params.h"

#include <json/json.h>

#include "base/md5.h"
#include "base/string_number_conversions.h"
#include "common/code_page_util.h"
#include "common/url_escape.h"
#include "network/request_client_info.h"

namespace {

struct SigningKey {
  std::string key;
  // Whether the joined text, key included, is URL-escaped before it is hashed.
  bool escaped;
};

// Indexed by SignKeyIndex, so the order here must follow that enum.
const std::vector<SigningKey>& SigningKeys() {
  static const std::vector<SigningKey>* const keys =
      new std::vector<SigningKey>{
          {"e48a1c07f2d95b36a0c7e1f48d2b9a53", false},
          {"3f9d07b2e6a18c45d1f07e93b2c6a8d4", false},
          {"a6c03e81d7f25b94e0c8a17d36f2b05e", true},
          {"d28f5a0c3b97e61f48a2d0c5b7e93f16", true},
          {"8b3e0d6f2a47c159e3d08b6a1f72c58d", true},
          {"f05c2b8e7d48a63c6e0b5f28d4a71c83", true},
          {"1ad7e4c90b36f85a2d1e7c04b9f63a58", true},
      };
  return *keys;
}

}  // namespace

void AddRequestParam(const std::wstring& value,
                     const std::string& name,
                     Qirvo_Net::HttpParams* params) {
  if (!value.empty())
    params->emplace_back(name, WideToAnsi(value));
}

void AddInt64RequestParam(const std::string& name,
                          Qirvo_Net::HttpParams* params,
                          int64_t value) {
  // Other negative numbers are sent: -7 becomes "-7".
  if (value != -1)
    params->emplace_back(name, base::Int64ToString(value));
}

void AddCommonRequestParams(Qirvo_Net::HttpParams* params, int32_t uid) {
  RequestClientInfo info = GetRequestClientInfo();
  AddRequestParam(info.deviceName, "dN", params);
  AddRequestParam(info.deviceId, "dId", params);
  AddRequestParam(info.osName, "osN", params);
  AddRequestParam(info.osVersion, "osV", params);
  AddInt64RequestParam("sW", params, info.screenWidth);
  AddInt64RequestParam("sH", params, info.screenHeight);
  params->emplace_back("appV", "1");
  params->emplace_back("net", "0");
  // Added directly, because AddInt64RequestParam would drop a uid of -1; here it is sent as
  // 4294967295.
  params->emplace_back("uid", base::UintToString(static_cast<uint32_t>(uid)));
}

std::string MakeRequestSign(const Qirvo_Net::HttpParams& params,
                            int32_t keyIndex) {
  SigningMap map;
  // insert keeps the entry already there, so the first value of a repeated name is the one signed.
  for (const auto& param : params)
    map.insert(param);
  return SignSortedParams(map, keyIndex);
}

std::string SignSortedParams(const SigningMap& map, int32_t keyIndex) {
  const std::vector<SigningKey>& keys = SigningKeys();
  // The empty result tells callers to send no "sign" at all.
  if (keyIndex < 0 || keyIndex >= static_cast<int32_t>(keys.size()))
    return std::string();
  std::string text;
  // The map is already sorted: {b: 2, a: 1} gives "a=1&b=2", and the key follows without a
  // separator.
  for (const auto& entry : map) {
    if (!text.empty())
      text += '&';
    text += entry.first;
    text += '=';
    text += entry.second;
  }
  text += keys[keyIndex].key;
  // Escaped in the narrow code page, so non-ASCII goes in as its GBK bytes.
  if (keys[keyIndex].escaped)
    text = UrlEscapeString(text);
  return base::MD5String(GbkToUtf8(text));
}

// Run this once and after signing; a second pass would read UTF-8 bytes as GBK.
void EncodeRequestParams(Qirvo_Net::HttpParams* params) {
  for (auto& param : *params)
    param.second = GbkToUtf8(param.second);
}

void AddJsonArg(const std::string& value,
                SigningMap* map,
                Json::Value* args,
                const std::string& name) {
  (*args)[name] = GbkToUtf8(value);
  (*map)[name] = value;
}

// Each field goes into the map and the arguments together, so the signature covers "method" and
// all the fields. Unlike in MakeRequestSign, a repeated name keeps its last value, in both places.
std::string MakeSignedJsonBody(
    const std::string& method,
    const std::vector<std::pair<std::string, std::wstring>>& fields) {
  SigningMap map;
  Json::Value args(Json::objectValue);
  AddJsonArg(method, &map, &args, "method");
  for (const auto& field : fields)
    AddJsonArg(WideToAnsi(field.second), &map, &args, field.first);
  Json::Value root(Json::objectValue);
  root["args"] = args;
  root["sign"] = SignSortedParams(map, kSignKeyUserAccount);
  // Compact, members in name order, non-ASCII as \u escapes, a line end
  // last.
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, root) + "\n";
}
