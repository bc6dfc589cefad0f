// The URL escapes the program applies to outside text (titles, names, search
// words) before putting it in a request.

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "base/utf_string_conversions.h"
#include "common/url_escape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  PercentEscapeNonAlnum(text);
  UrlEscapeString(text);
  ToUtf8UrlEscaped(UTF8ToWide(text));

  // The buffer form: exactly the capacity documented as always enough, and
  // a short one, which must be honoured.
  const std::string c_text = text.substr(0, text.find('\0'));
  const size_t capacity = 3 * c_text.size() + 1;
  std::vector<char> output(capacity);
  size_t written = UrlEscape(c_text.c_str(), output.data(), capacity);
  if (written >= capacity || output[written] != '\0')
    __builtin_trap();
  if (c_text.size() > 1) {
    const size_t short_capacity = c_text.size() / 2;
    std::vector<char> small(short_capacity);
    if (UrlEscape(c_text.c_str(), small.data(), short_capacity) >=
        short_capacity) {
      __builtin_trap();
    }
  }
  return 0;
}
