/*
 * Converts values between a page's JSON and automation VARIANTs, together with the wide and UTF-8
 * text both sides need. The two VARIANT functions pass strings through the two text helpers, while
 * WriteJson and ReadJson turn whole JSON values into text and back. No state is kept between
 * calls, so they may be made in any order.
 */
#include "variant_json.h"

#include <limits.h>
#include <math.h>

#include <memory>

#include "platform/kernel.h"

namespace webbrowser {

std::string WideToUtf8(const std::wstring& text) {
  if (text.empty())
    return std::string();
  // The first call has no output buffer and only measures. The length is passed explicitly, so
  // embedded NULs survive and the size counts no terminator.
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(),
                                 static_cast<int>(text.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string out(size > 0 ? size : 0, '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                        &out[0], size, nullptr, nullptr);
  }
  return out;
}

std::wstring Utf8ToWide(const std::string& text) {
  if (text.empty())
    return std::wstring();
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(),
                                 static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(size > 0 ? size : 0, L'\0');
  if (size > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                        &out[0], size);
  }
  return out;
}

void JsonToVariant(const Json::Value& value, VARIANT* variant) {
  // Sets VT_EMPTY, which a null value keeps because no branch below matches it. Earlier contents
  // are not released, so the VARIANT passed in must own nothing.
  VariantInit(variant);
  if (value.isString()) {
    std::wstring text = Utf8ToWide(value.asString());
    variant->vt = VT_BSTR;
    variant->bstrVal =
        SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  } else if (value.isBool()) {
    variant->vt = VT_BOOL;
    variant->boolVal = value.asBool() ? VARIANT_TRUE : VARIANT_FALSE;
  } else if (value.isNumeric()) {
    double number = value.asDouble();
    // 3.0 becomes VT_I4 3, while 2.5 and 2147483648 become VT_R8. The range test has to come
    // before the cast, which is undefined for a double that LONG cannot hold.
    if (number == floor(number) && number >= INT_MIN && number <= INT_MAX) {
      variant->vt = VT_I4;
      variant->lVal = static_cast<LONG>(number);
    } else {
      variant->vt = VT_R8;
      variant->dblVal = number;
    }
  } else if (value.isObject() || value.isArray()) {
    variant->vt = VT_NULL;
  }
}

Json::Value VariantToJson(const VARIANT& variant) {
  const VARIANT* v = &variant;
  // One level of reference is followed. A reference to a specific kind, such as VT_BYREF | VT_I4,
  // matches no case below and gives null.
  if (v->vt == (VT_BYREF | VT_VARIANT) && v->byref)
    v = static_cast<const VARIANT*>(v->byref);
  switch (v->vt) {
    case VT_BSTR:
      // A null BSTR is a valid empty string, so it gives "" and not null.
      return v->bstrVal ? WideToUtf8(std::wstring(v->bstrVal,
                                                  SysStringLen(v->bstrVal)))
                        : std::string();
    case VT_I4:
      return Json::Value(static_cast<int>(v->lVal));
    case VT_INT:
      return Json::Value(static_cast<int>(v->intVal));
    case VT_R8:
      return Json::Value(v->dblVal);
    case VT_BOOL:
      return Json::Value(v->boolVal != VARIANT_FALSE);
    default:
      return Json::Value();
  }
}

std::string WriteJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

bool ReadJson(const std::string& text, Json::Value* value) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  try {
    return reader->parse(text.data(), text.data() + text.size(), value,
                         &errors);
  } catch (const std::exception&) {
    return false;  // Nested deeper than the reader allows.
  }
}

}  // namespace webbrowser
