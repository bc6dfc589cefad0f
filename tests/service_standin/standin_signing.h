// The web services' check of a request signature, written from the protocol
// alone so that it can judge the client's signing independently: every
// parameter but "sign" (the first value of a repeated name), sorted by name,
// joined as name=value with "&", the family's key appended; families with
// the escape flag escape that whole text over its GBK bytes; the signature
// is the lower-case hexadecimal MD5 of the result's UTF-8 bytes.

#ifndef SERVICE_STANDIN_STANDIN_SIGNING_H_
#define SERVICE_STANDIN_STANDIN_SIGNING_H_

#include <string>
#include <utility>
#include <vector>

namespace service_standin {

typedef std::vector<std::pair<std::string, std::string>> QueryParams;

// The seven signing families (0 = user accounts ... 6 = statistics).
const int kSigningFamilyCount = 7;

// What the service expects as "sign" for |params| (UTF-8 values as they
// arrived, "sign" itself ignored); empty for an unknown family.
std::string ExpectedSignature(const QueryParams& params, int family);

// True when |params| carries a "sign" equal to ExpectedSignature.
bool VerifySignature(const QueryParams& params, int family);

// The query of a request target ("/path?a=1&b=2") as decoded pairs, in the
// order sent ("+" is a blank, %XX a byte).
QueryParams DecodeQuery(const std::string& target);

// Conversions the services apply to GBK texts; invalid bytes are dropped.
std::string Utf8ToGbk(const std::string& text);
std::string GbkToUtf8Standin(const std::string& text);

}  // namespace service_standin

#endif  // SERVICE_STANDIN_STANDIN_SIGNING_H_
