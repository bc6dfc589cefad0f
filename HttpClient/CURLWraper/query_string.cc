/*
 * Turns a request's parameters into the query part of its URL. Escaping works on bytes, so a UTF-8
 * character outside ASCII becomes one "%XX" group per byte.
 */
#include "HttpClient/CURLWraper/query_string.h"

namespace Qirvo_Net {

namespace {

bool IsKept(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~';
}

}  // namespace

std::string EscapeQueryValue(const std::string& value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(value.size() * 3);
  // The unsigned type keeps bytes from 0x80 up positive, so both kHex indexes stay within 0 to 15:
  // 0xE4 gives "%E4".
  for (unsigned char c : value) {
    if (IsKept(c)) {
      escaped.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      escaped.push_back('+');
    } else {
      escaped.push_back('%');
      escaped.push_back(kHex[c >> 4]);
      escaped.push_back(kHex[c & 0xf]);
    }
  }
  return escaped;
}

std::string BuildQueryString(const HttpParams& params, const std::string& url) {
  std::string result = url;
  // With no parameters the separator goes unused and the URL comes back unchanged.
  const char* separator = url.find('?') == std::string::npos ? "?" : "&";
  for (const auto& param : params) {
    result += separator;
    result += param.first;
    result += '=';
    result += EscapeQueryValue(param.second);
    separator = "&";
  }
  return result;
}

}  // namespace Qirvo_Net
