// An extra certificate authority the HTTP client trusts: the variable
// QIRVO_CA_FILE names a PEM file of certificates checked besides the
// system's, so a local stand-in of the web services can answer for the
// outside HTTPS hosts while every certificate is still checked.
// QIRVO_CA_ONLY, when set and not empty, makes that file's certificates the
// only ones: the system's folder of authorities, a few hundred files read
// for every connection, is then left unread (a third of a second of CPU a
// connection under the sanitizers, where every TLS host is the stand-in).

#ifndef HTTPCLIENT_CURLWRAPER_TRUSTED_CA_H_
#define HTTPCLIENT_CURLWRAPER_TRUSTED_CA_H_

#include <string>

namespace Qirvo_Net {

extern const char kCaFileVariable[];  // "QIRVO_CA_FILE"
extern const char kCaOnlyVariable[];  // "QIRVO_CA_ONLY"

// The file the variable names now (empty when it is not set or empty).
std::string CaFileFromEnvironment();
// Whether QIRVO_CA_ONLY is set and not empty now.
bool CaFileOnlyFromEnvironment();

}  // namespace Qirvo_Net

#endif  // HTTPCLIENT_CURLWRAPER_TRUSTED_CA_H_
