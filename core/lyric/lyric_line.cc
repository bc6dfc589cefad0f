/*
 * Joins a line's units into its full text and keeps that for later calls.
 */
#include "core/lyric/lyric_line.h"

namespace qirvo {

LyricLine::LyricLine() = default;

LyricLine& LyricLine::GetFullText() {
  if (!text.empty())
    return *this;
  for (const std::shared_ptr<LyricUnit>& unit : units)
    text += unit->text;
  return *this;
}

}  // namespace qirvo
