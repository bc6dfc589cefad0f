#include "platform/richedit/icu_library.h"

#include <stdio.h>

#include <string>

namespace platform {
namespace richedit {

namespace {

// The library of the release whose header we were built with.
#define PLATFORM_ICU_FILE(major) "libicuuc.so." PLATFORM_ICU_NAME(major)
constexpr char kFileName[] = PLATFORM_ICU_FILE(U_ICU_VERSION_MAJOR_NUM);

}  // namespace

const IcuLibrary* Icu() {
  static const IcuLibrary* const loaded = []() -> const IcuLibrary* {
    auto* table = new IcuLibrary;
    std::string error;
    if (!BindLibrary(kFileName, &error, [&](LibraryBinder& library) {
          PLATFORM_ICU_FUNCTIONS(PLATFORM_ICU_BIND)
        })) {
      fprintf(stderr, "platform: text breaks without ICU: %s\n", error.c_str());
      delete table;
      return nullptr;
    }
    return table;
  }();
  return loaded;
}

}  // namespace richedit
}  // namespace platform
