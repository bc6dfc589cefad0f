// The service list the program receives at start-up: any bytes as its
// answer, then every kind's base URL for a few caller numbers.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/at_exit.h"
#include "network/service_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A fresh list per input: a list takes only its first accepted answer.
  base::AtExitManager exit_manager;
  ServiceList* list = ServiceList::GetInstance();
  list->ParseServiceList(
      std::string(reinterpret_cast<const char*>(data), size));
  for (int kind = -1; kind <= kServiceKindCount; ++kind) {
    for (unsigned n : {0u, 1u, 7u, 0xffffffffu})
      list->GetServiceUrl(kind, n);
  }
  return 0;
}
