// An extra certificate authority the HTTP client trusts: the variable
// QIRVO_CA_FILE names a PEM file of certificates checked besides the
// system's, so a local stand-in of the web services can answer for the
// outside HTTPS hosts while every certificate is still checked.

#ifndef HTTPCLIENT_CURLWRAPER_TRUSTED_CA_H_
#define HTTPCLIENT_CURLWRAPER_TRUSTED_CA_H_

#include <string>

namespace Qirvo_Net {

extern const char kCaFileVariable[];  // "QIRVO_CA_FILE"

// The file the variable names now (empty when it is not set or empty).
std::string CaFileFromEnvironment();

}  // namespace Qirvo_Net

#endif  // HTTPCLIENT_CURLWRAPER_TRUSTED_CA_H_
