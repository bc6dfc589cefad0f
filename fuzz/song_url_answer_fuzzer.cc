// The whole answers of both song-URL services: any bytes read as the common
// service's UTF-8 answer and as the radio service's GBK answer.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "core/songurl/song_url_requests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  GetQVSongUrlListResponse common;
  common.ParseBody(body);
  GetFMSongUrlListResponse radio;
  radio.ParseBody(body);
  for (const auto* list : {&common.urlList, &radio.urlList}) {
    for (const auto& item : *list) {
      if (!item)
        __builtin_trap();
    }
  }
  return 0;
}
