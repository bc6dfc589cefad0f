// The query string the HTTP client appends to a request's URL.

#ifndef HTTPCLIENT_CURLWRAPER_QUERY_STRING_H_
#define HTTPCLIENT_CURLWRAPER_QUERY_STRING_H_

#include <string>

#include "HttpClient/CURLWraper/http_request.h"

namespace Qirvo_Net {

// Byte by byte: ASCII letters and digits and "-_.~" stay, a blank becomes
// "+", every other byte "%XX" (upper-case hexadecimal).
std::string EscapeQueryValue(const std::string& value);

// |url| followed by "?" (or "&" when it already holds a "?") and the
// parameters as name=value joined by "&". Names are taken as they are;
// values are escaped.
std::string BuildQueryString(const HttpParams& params, const std::string& url);

}  // namespace Qirvo_Net

#endif  // HTTPCLIENT_CURLWRAPER_QUERY_STRING_H_
