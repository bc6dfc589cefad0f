// The transfer library, loaded and initialised by the first transfer (on a
// transfer thread), so that the program's start never maps it nor the
// dozens of libraries it brings along (TLS, IDN, HTTP/2, Kerberos, LDAP).
// Its header gives the types and constants; every function is called
// through this table.

#ifndef HTTPCLIENT_CURLWRAPER_CURL_LIBRARY_H_
#define HTTPCLIENT_CURLWRAPER_CURL_LIBRARY_H_

// The header's type-checking wrappers are macros named like the functions;
// they would stand in for the table's members (also where a file batched
// before this one included the header first).
#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>
#undef curl_easy_setopt
#undef curl_easy_getinfo

#include "base/library_table.h"

#define QIRVO_CURL_FUNCTIONS(X) \
  X(curl_global_init)           \
  X(curl_easy_init)             \
  X(curl_easy_setopt)           \
  X(curl_easy_perform)          \
  X(curl_easy_getinfo)          \
  X(curl_easy_cleanup)          \
  X(curl_slist_append)          \
  X(curl_slist_free_all)        \
  X(curl_mime_init)             \
  X(curl_mime_addpart)          \
  X(curl_mime_name)             \
  X(curl_mime_data)             \
  X(curl_mime_type)             \
  X(curl_mime_filedata)         \
  X(curl_mime_filename)         \
  X(curl_mime_free)

namespace Qirvo_Net {

struct CurlLibrary {
  // The library's file, by its ABI name.
  static constexpr char kFileName[] = "libcurl-gnutls.so.4";

  // Loaded and globally initialised on the first call, from any thread, and
  // kept for the rest of the process; null when it cannot be had.
  static const CurlLibrary* Get();

  QIRVO_CURL_FUNCTIONS(BASE_LIBRARY_FUNCTION)
};

}  // namespace Qirvo_Net

#endif  // HTTPCLIENT_CURLWRAPER_CURL_LIBRARY_H_
