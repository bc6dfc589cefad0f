#include "HttpClient/CURLWraper/curl_library.h"

namespace Qirvo_Net {

namespace {

struct LoadedCurl {
  CurlLibrary table;
  bool usable = false;
};

LoadedCurl LoadCurl() {
  LoadedCurl loaded;
  CurlLibrary* table = &loaded.table;
  base::LibraryLookup library(CurlLibrary::kFileName);
  QIRVO_CURL_FUNCTIONS(BASE_LIBRARY_BIND)
  // Initialised once for the process and never cleaned up: transfers of
  // clients made later still need it, and the process's end frees it.
  loaded.usable =
      library.Keep() && table->curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
  return loaded;
}

}  // namespace

// static
const CurlLibrary* CurlLibrary::Get() {
  static const LoadedCurl loaded = LoadCurl();
  return loaded.usable ? &loaded.table : nullptr;
}

}  // namespace Qirvo_Net
