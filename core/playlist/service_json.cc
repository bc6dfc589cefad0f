/*
 * Wraps jsoncpp so that each reader checks a value's kind before converting it. Callers parse a
 * text, walk down with Member and Element, and finish with one of the To functions. A failed step
 * yields a shared null value, so lookups can be chained without checks in between and the final
 * conversion gives its fallback or empty result.
 */
#include "core/playlist/service_json.h"

#include <string.h>

#include <json/json.h>

#include <limits>

#include "base/string_number_conversions.h"
#include "common/code_page_util.h"
#include "network/json_answer.h"

namespace service_json {

namespace {

// Allocated once and never destroyed, so references to it stay valid even during static
// destruction.
const Json::Value& NullValue() {
  static const Json::Value* const null_value = new Json::Value;
  return *null_value;
}

// The integer of an int or uint value, false for every other kind.
bool IntegerOf(const Json::Value& value, int64_t* out, bool* above) {
  *above = false;
  if (value.type() == Json::intValue) {
    *out = value.asInt64();
    return true;
  }
  if (value.type() == Json::uintValue) {
    const uint64_t number = value.asUInt64();
    *above =
        number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    *out = static_cast<int64_t>(number);
    return true;
  }
  return false;
}

}  // namespace

bool Parse(const std::string& text, Json::Value* root) {
  return ReadJsonAnswer(text, root);
}

const Json::Value& Member(const Json::Value& value, const char* name) {
  if (!value.isObject())
    return NullValue();
  // The kind check above has to come first, since find() raises an error on a value such as a
  // number or a text. The result refers into |value| and lives no longer than it.
  const Json::Value* member = value.find(name, name + strlen(name));
  return member ? *member : NullValue();
}

const Json::Value& Element(const Json::Value& value, unsigned index) {
  if (!value.isArray() || index >= value.size())
    return NullValue();
  return value[index];
}

unsigned Size(const Json::Value& value) {
  // jsoncpp's size() also counts an object's members, hence the array check.
  return value.isArray() ? value.size() : 0;
}

int32_t ToInt32(const Json::Value& value, int32_t fallback) {
  int64_t number;
  bool above;
  // |above| must be tested too: 18446744073709551615 arrives in |number| as -1, which would pass
  // the range check. A real such as 3.0 gets the fallback as well.
  if (!IntegerOf(value, &number, &above) || above ||
      number < std::numeric_limits<int32_t>::min() ||
      number > std::numeric_limits<int32_t>::max())
    return fallback;
  return static_cast<int32_t>(number);
}

uint32_t ToUInt32(const Json::Value& value, uint32_t fallback) {
  int64_t number;
  bool above;
  if (!IntegerOf(value, &number, &above) || above || number < 0 ||
      number > std::numeric_limits<uint32_t>::max())
    return fallback;
  return static_cast<uint32_t>(number);
}

int64_t ToInt64OrZero(const Json::Value& value) {
  int64_t number = 0;
  bool above;
  if (IntegerOf(value, &number, &above))
    return number;
  if (value.isString()) {
    const std::string text = value.asString();
    int64 read = 0;
    // The return value is not checked: for "12ab" the call leaves 12 in |read|, and that is the
    // answer wanted.
    base::StringToInt64Range(text.begin(), text.end(), &read);
    return read;
  }
  return 0;
}

bool ToBool(const Json::Value& value) {
  switch (value.type()) {
    case Json::booleanValue:
      return value.asBool();
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
      return value.asDouble() != 0;
    case Json::stringValue:
      // Only emptiness counts, so the texts "0" and "false" both read as true.
      return !value.asString().empty();
    default:
      return false;
  }
}

std::wstring ToText(const Json::Value& value) {
  return value.isString() ? Utf8ToWide(value.asString()) : std::wstring();
}

}  // namespace service_json
