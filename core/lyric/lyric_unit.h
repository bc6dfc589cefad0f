// One timed piece of a lyric line: the whole line for a line-timed lyric,
// a word or syllable for a word-timed one.

#ifndef CORE_LYRIC_LYRIC_UNIT_H_
#define CORE_LYRIC_LYRIC_UNIT_H_

#include <stdint.h>

#include <string>

namespace qirvo {

struct LyricUnit {
  // Milliseconds after the line's start.
  int32_t offset = 0;
  int32_t duration = 0;
  // Created as 0; nobody reads it yet.
  int32_t flag = 0;
  std::wstring text;
};

}  // namespace qirvo

#endif  // CORE_LYRIC_LYRIC_UNIT_H_
