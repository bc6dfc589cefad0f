// The web services' answers that have no target of their own: any bytes as
// the upgrade answer and the search suggestions (JSON), and the lyric
// search and artist picture search answers (XML).

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "core/lyric/lyric_requests.h"
#include "core/musiclib/search_input_associate.h"
#include "core/photo/photo_requests.h"
#include "core/upgrade/upgrade_check_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  UpgradCheckResponse upgrade;
  upgrade.ParseBody(text);
  SearchInputAssociateResponse suggestions;
  suggestions.ParseBody(text);
  LyricSearchResponse lyrics;
  lyrics.ParseBody(text);
  PhotoSearchResponse pictures;
  pictures.ParseBody(text);
  return 0;
}
