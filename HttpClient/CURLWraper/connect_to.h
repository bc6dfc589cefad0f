// Where the HTTP client connects instead of a URL's own host: the variable
// QIRVO_CONNECT_TO holds entries in libcurl's connect-to form,
// HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT, separated by commas. URLs and
// the Host header stay as they are, so a local stand-in of the web services
// answers for the real hosts.

#ifndef HTTPCLIENT_CURLWRAPER_CONNECT_TO_H_
#define HTTPCLIENT_CURLWRAPER_CONNECT_TO_H_

#include <string>
#include <vector>

namespace Qirvo_Net {

extern const char kConnectToVariable[];  // "QIRVO_CONNECT_TO"

// The entries of |text|, blanks around each removed, empty ones dropped.
std::vector<std::string> ParseConnectTo(const std::string& text);

// The entries of the variable now (empty when it is not set).
std::vector<std::string> ConnectToFromEnvironment();

}  // namespace Qirvo_Net

#endif  // HTTPCLIENT_CURLWRAPER_CONNECT_TO_H_
