// Reading the playlist and radio services' JSON answers without trusting
// them: members of anything that is not an object, elements past the end
// and values of the wrong kind read as empty, never as an exception.

#ifndef CORE_PLAYLIST_SERVICE_JSON_H_
#define CORE_PLAYLIST_SERVICE_JSON_H_

#include <stdint.h>

#include <string>

namespace Json {
class Value;
}  // namespace Json

namespace service_json {

// False when |text| is not one JSON value.
bool Parse(const std::string& text, Json::Value* root);

// Null for a missing member or a |value| that is no object.
const Json::Value& Member(const Json::Value& value, const char* name);
// Null past the end or for a |value| that is no array.
const Json::Value& Element(const Json::Value& value, unsigned index);
// Elements of an array, 0 for anything else.
unsigned Size(const Json::Value& value);

// An integer within the type's range; |fallback| for anything else.
int32_t ToInt32(const Json::Value& value, int32_t fallback);
uint32_t ToUInt32(const Json::Value& value, uint32_t fallback);
// An integer, or the leading number of a text (what was read before the
// first other character, 0 without digits); 0 for anything else.
int64_t ToInt64OrZero(const Json::Value& value);
// A number read as true when not zero, a text when not empty, a boolean
// as it is; false for anything else.
bool ToBool(const Json::Value& value);
// A text, from UTF-8; empty for anything else.
std::wstring ToText(const Json::Value& value);

}  // namespace service_json

#endif  // CORE_PLAYLIST_SERVICE_JSON_H_
