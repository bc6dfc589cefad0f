// Reading the song-URL answers of the web services: arrays of URL items
// into SongUrlItem records with their quality, and numbers that the
// services send sometimes as numbers and sometimes as texts. Any JSON value
// is accepted; what is missing or of the wrong kind reads as empty or -1.

#ifndef CORE_SONGURL_JSON_HELPER_H_
#define CORE_SONGURL_JSON_HELPER_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/songurl/song_url_item.h"

namespace Json {
class Value;
}  // namespace Json

class JsonHelper {
 public:
  typedef std::vector<std::shared_ptr<SongUrlItem>> SongUrlList;
  typedef std::function<bool(const std::shared_ptr<SongUrlItem>&)> Filter;

  // An integer's value, a text's leading number (blanks and a sign
  // allowed), -1 for anything else.
  static int64_t ToInt64(const Json::Value& value);

  // Appends an item for each element of |array| that |filter| accepts.
  static void ParseSongUrlItem(const Json::Value& array,
                               int32_t songId,
                               SongUrlList* out,
                               const Filter& filter);

  // The URL lists of one song: every "audition_list" item, then the
  // "url_list" items of the qualities no audition item had, then the
  // "ll_list" items.
  static void ParseSongUrlLists(int32_t songId,
                                const Json::Value& song,
                                SongUrlList* out);

  // The quality an item of server type |type| and bit rate |bitrate| has.
  static int32_t QualityOf(int64_t type, int32_t bitrate);
};

#endif  // CORE_SONGURL_JSON_HELPER_H_
