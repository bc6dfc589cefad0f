// The song-URL answers of the web services: any bytes as JSON, read as one
// song's URL lists and as the list of songs the answers carry.

#include <stddef.h>
#include <stdint.h>

#include <json/json.h>

#include <memory>
#include <string>

#include "core/songurl/json_helper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  if (!reader->parse(text, text + size, &root, &errors))
    return 0;
  JsonHelper::SongUrlList out;
  JsonHelper::ParseSongUrlLists(1, root, &out);
  JsonHelper::ToInt64(root);
  if (root.isObject() && root["data"].isArray()) {
    for (const Json::Value& song : root["data"])
      JsonHelper::ParseSongUrlLists(2, song, &out);
  }
  for (const auto& item : out) {
    if (item->Quality < 2 || item->Quality > 5)
      __builtin_trap();
  }
  return 0;
}
