#include "HttpClient/CURLWraper/trusted_ca.h"

#include <stdlib.h>

namespace Qirvo_Net {

const char kCaFileVariable[] = "QIRVO_CA_FILE";

std::string CaFileFromEnvironment() {
  const char* value = getenv(kCaFileVariable);
  return value ? std::string(value) : std::string();
}

}  // namespace Qirvo_Net
