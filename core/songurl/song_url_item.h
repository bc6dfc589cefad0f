// One playable URL of an online song, at one quality level. A song has at
// most one item per quality; the song URL center stores them.

#ifndef CORE_SONGURL_SONG_URL_ITEM_H_
#define CORE_SONGURL_SONG_URL_ITEM_H_

#include <stdint.h>

#include <string>

enum QualityType {
  kQualityUnknown = 0,
  kQualityCompressed = 1,  // 32 kbps
  kQualityStandard = 2,    // 128 kbps
  kQualityHigh = 3,        // 192 kbps
  kQualitySuperHigh = 4,   // 320 kbps
  kQualityLossless = 5,    // above 360 kbps
};

struct SongUrlItem {
  int32_t SongId = -1;
  int32_t Quality = kQualityUnknown;
  std::wstring Url;
  // Milliseconds.
  int32_t Duration = 0;
  // kbit/s.
  int32_t Bitrate = 0;
  std::wstring Format;
  // When the item was stored, seconds since 1970-01-01 UTC.
  int64_t UrlUpdateTime = 0;
};

#endif  // CORE_SONGURL_SONG_URL_ITEM_H_
