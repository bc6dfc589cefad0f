// One hit of a lyric search.

#ifndef CORE_LYRIC_LYRIC_SEARCH_ITEM_H_
#define CORE_LYRIC_LYRIC_SEARCH_ITEM_H_

#include <stdint.h>

#include <string>

struct LyricSearchItem {
  // The lyric id ("lrcID").
  int32_t id = 0;
  std::wstring title;
  std::wstring artist;
  // Word-timed.
  bool trc = false;
};

#endif  // CORE_LYRIC_LYRIC_SEARCH_ITEM_H_
