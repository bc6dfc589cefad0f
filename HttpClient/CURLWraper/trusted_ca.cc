/*
 * Reads both variables from the environment at each call, storing nothing between calls.
 */
#include "HttpClient/CURLWraper/trusted_ca.h"

#include <stdlib.h>

namespace Qirvo_Net {

const char kCaFileVariable[] = "QIRVO_CA_FILE";
const char kCaOnlyVariable[] = "QIRVO_CA_ONLY";

std::string CaFileFromEnvironment() {
  const char* value = getenv(kCaFileVariable);
  // getenv returns null for an unset variable, and a std::string must not be built from null.
  return value ? std::string(value) : std::string();
}

bool CaFileOnlyFromEnvironment() {
  const char* value = getenv(kCaOnlyVariable);
  return value && *value;
}

}  // namespace Qirvo_Net
