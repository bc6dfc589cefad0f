/*
 * Computes effective times in 64 bits and clamps only the result, so extreme values from a file
 * cannot wrap.
 */
#include "core/lyric/lyric.h"

#include <limits>

namespace qirvo {

Lyric::Lyric() = default;

int32_t Lyric::GetEndTime() const {
  // Widened first: negating the smallest 32-bit value would overflow.
  const int64_t shift = offset.load();
  if (lines.empty())
    return SaturatedAdd(0, -shift);
  const LyricLine& last = *lines.back();
  // Start 1000, duration 10000 and offset 1500 give 9500.
  return SaturatedAdd(static_cast<int64_t>(last.start) + last.duration, -shift);
}

std::shared_ptr<Lyric> EnsureLyric(std::shared_ptr<Lyric> lyric) {
  if (lyric)
    return lyric;
  return std::make_shared<Lyric>();
}

int32_t SaturatedAdd(int64_t a, int64_t b) {
  const int64_t sum = a + b;
  if (sum > std::numeric_limits<int32_t>::max())
    return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min())
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

}  // namespace qirvo
