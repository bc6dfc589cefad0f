// What every service of the stand-in reads and writes alike: JSON texts,
// whole files, query parameters.

#ifndef SERVICE_STANDIN_STANDIN_JSON_H_
#define SERVICE_STANDIN_STANDIN_JSON_H_

#include <json/json.h>

#include <string>

#include "service_standin/standin_signing.h"

namespace service_standin {

// Compact, with UTF-8 text as it is.
std::string WriteJson(const Json::Value& value);
// False unless |text| is a JSON object.
bool ReadJsonObject(const std::string& text, Json::Value* root);
bool ReadWholeFile(const std::string& path, std::string* bytes);
// The value of the first parameter |name|; empty when there is none.
std::string Param(const QueryParams& params, const std::string& name);

}  // namespace service_standin

#endif  // SERVICE_STANDIN_STANDIN_JSON_H_
