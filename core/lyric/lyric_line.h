// One timed line of a lyric and its units, in text order.

#ifndef CORE_LYRIC_LYRIC_LINE_H_
#define CORE_LYRIC_LYRIC_LINE_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "core/lyric/lyric_unit.h"

namespace qirvo {

class LyricLine {
 public:
  LyricLine();

  // Fills |text| from the units when it is empty and returns the line. It
  // writes the line: only for a lyric the caller parsed for itself.
  LyricLine& GetFullText();

  // Empty after parsing.
  std::wstring text;
  // Milliseconds in the song, before the lyric's offset.
  int32_t start = 0;
  int32_t duration = 0;
  std::vector<std::shared_ptr<LyricUnit>> units;
};

}  // namespace qirvo

#endif  // CORE_LYRIC_LYRIC_LINE_H_
