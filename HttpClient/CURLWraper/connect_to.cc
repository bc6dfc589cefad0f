/*
 * Splits a comma-separated text into trimmed entries, and does so for an environment variable read
 * afresh on each call.
 */
#include "HttpClient/CURLWraper/connect_to.h"

#include <stdlib.h>

namespace Qirvo_Net {

const char kConnectToVariable[] = "QIRVO_CONNECT_TO";

std::vector<std::string> ParseConnectTo(const std::string& text) {
  std::vector<std::string> entries;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos)
      end = text.size();
    size_t first = text.find_first_not_of(" \t", start);
    // A first non-blank at or past the comma means a blank entry: " a , ,b" gives "a" and "b".
    if (first != std::string::npos && first < end) {
      size_t last = text.find_last_not_of(" \t", end - 1);
      entries.push_back(text.substr(first, last - first + 1));
    }
    start = end + 1;
  }
  return entries;
}

std::vector<std::string> ConnectToFromEnvironment() {
  const char* value = getenv(kConnectToVariable);
  if (!value)
    return std::vector<std::string>();
  return ParseConnectTo(value);
}

}  // namespace Qirvo_Net
