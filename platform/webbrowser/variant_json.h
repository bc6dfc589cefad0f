// Values between a page's script (JSON) and IDispatch calls (VARIANTs).

#ifndef PLATFORM_WEBBROWSER_VARIANT_JSON_H_
#define PLATFORM_WEBBROWSER_VARIANT_JSON_H_

#include <json/json.h>

#include <string>

#include "platform/oleauto.h"

namespace webbrowser {

std::string WideToUtf8(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& text);

// A script value as a VARIANT (the caller clears it): texts are VT_BSTR,
// whole numbers within 32 bits VT_I4, other numbers VT_R8, booleans
// VT_BOOL, null and undefined VT_EMPTY; objects and arrays, which no
// caller here takes, VT_NULL.
void JsonToVariant(const Json::Value& value, VARIANT* variant);
// A VARIANT as a script value (a reference is followed); kinds without a
// script form are null.
Json::Value VariantToJson(const VARIANT& variant);

// Compact JSON text, and its reading; false for text that is not JSON.
std::string WriteJson(const Json::Value& value);
bool ReadJson(const std::string& text, Json::Value* value);

}  // namespace webbrowser

#endif  // PLATFORM_WEBBROWSER_VARIANT_JSON_H_
