// A playlist metafile (ASX, RAM, SMIL or plain text) as the player core's
// network stream cache reads it, and the addresses it names.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "kestrel/media/net/net_text.h"
#include "kestrel/media/net/net_url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string c_text = text.substr(0, text.find('\0'));
  std::vector<std::string> list;
  extract_urls(&list, c_text.c_str());
  for (const std::string& address : list) {
    if (address.find("://") == std::string::npos || address.back() == '/')
      __builtin_trap();
    is_metafile(address.c_str());
    parsed_url* url = parse_url(address.c_str());
    if (!url)
      __builtin_trap();
    parsed_url* copy = parse_url("http://h/");
    copy_url(url, copy);
    free_url(copy);
    free_url(url);
  }
  char* escaped = url_escape(c_text.c_str());
  char* back = url_unescape(escaped);
  // Escaping leaves "%" alone, so only text without one comes back whole.
  if (c_text.find('%') == std::string::npos && strcmp(back, c_text.c_str()))
    __builtin_trap();
  free(escaped);
  free(back);
  unsigned char decoded[64];
  base64_decode(c_text.c_str(), decoded, sizeof(decoded));
  return 0;
}
