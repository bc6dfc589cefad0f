// Building the parameters of a web request and signing them.
//
// Values are collected in the narrow (ANSI) code page, signed, and
// converted to UTF-8 last:
//
//   AddCommonRequestParams(params, uid);
//   AddRequestParam(title, "title", params);
//   AddInt64RequestParam("song_id", params, song_id);  // -1 is left out
//   std::string sign = MakeRequestSign(*params, kSignKeyLyric);
//   if (!sign.empty())
//     params->push_back({"sign", sign});
//   EncodeRequestParams(params);
//
// The signature joins the parameters sorted by name as name=value with
// "&", appends the family's key, escapes that whole text for the families
// that say so, and is the lower-case hexadecimal MD5 of its UTF-8 bytes.

#ifndef NETWORK_REQUEST_PARAMS_H_
#define NETWORK_REQUEST_PARAMS_H_

#include <stdint.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "HttpClient/CURLWraper/http_request.h"

namespace Json {
class Value;
}  // namespace Json

// The request families, each with its own key.
enum SignKeyIndex {
  kSignKeyUserAccount = 0,
  kSignKeyLyric = 1,
  kSignKeyRadio = 2,
  kSignKeyRadioCollection = 3,
  kSignKeyServiceList = 4,
  kSignKeyFeedback = 5,
  kSignKeyStatistics = 6,
  kSignKeyCount = 7,
};

// Name to value, ordered by name bytes.
typedef std::map<std::string, std::string> SigningMap;

// Appends (name, value in the narrow code page) unless |value| is empty.
void AddRequestParam(const std::wstring& value,
                     const std::string& name,
                     Qirvo_Net::HttpParams* params);
// Appends (name, decimal value) unless |value| is -1.
void AddInt64RequestParam(const std::string& name,
                          Qirvo_Net::HttpParams* params,
                          int64_t value);
// The client fields: dN, dId, osN, osV (each left out when empty), sW, sH
// (left out when unknown), appV=1, net=0 and uid (unsigned, always).
void AddCommonRequestParams(Qirvo_Net::HttpParams* params, int32_t uid);

// The signature of a list (a repeated name is signed with its first
// value).
std::string MakeRequestSign(const Qirvo_Net::HttpParams& params,
                            int32_t keyIndex);
// The signature of a map; empty for an unknown family.
std::string SignSortedParams(const SigningMap& map, int32_t keyIndex);
// Every value from code page 936 to UTF-8; names stay.
void EncodeRequestParams(Qirvo_Net::HttpParams* params);

// Stores |value| (narrow code page) as the UTF-8 string member |name| of
// |args| and as given in |map|.
void AddJsonArg(const std::string& value,
                SigningMap* map,
                Json::Value* args,
                const std::string& name);

// The body of the user-account requests: {"args":{"method":..., fields},
// "sign":...} written compactly with a line end, signed with family 0.
std::string MakeSignedJsonBody(
    const std::string& method,
    const std::vector<std::pair<std::string, std::wstring>>& fields);

#endif  // NETWORK_REQUEST_PARAMS_H_
