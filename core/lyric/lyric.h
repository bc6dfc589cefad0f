// The lyric of one song: header texts, a time offset and timed lines in file
// order. Effective times: a line shows at start - offset, a unit at its
// line's effective time + the unit's offset; a positive offset shows the
// lyric earlier.
//
// Shared by pointer. Once published only the offset changes (on the lyric
// manager's thread while displays read it), so it is atomic.

#ifndef CORE_LYRIC_LYRIC_H_
#define CORE_LYRIC_LYRIC_H_

#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/lyric/lyric_line.h"

namespace qirvo {

enum LyricKind {
  kLyricKindLrc = 0,  // one unit per line
  kLyricKindTrc = 1,  // one unit per word, for karaoke
};

class Lyric {
 public:
  Lyric();

  // The effective end: the last line in vector order (not the latest
  // start), its start plus duration, minus the offset; -offset without
  // lines. Clamped to the 32-bit range.
  int32_t GetEndTime() const;

  int32_t kind = kLyricKindTrc;
  std::wstring id;
  std::wstring hash;
  std::wstring sign;
  std::wstring title;
  std::wstring artist;
  std::wstring album;
  std::wstring maker;
  int32_t total = 0;
  std::atomic<int32_t> offset{0};
  std::vector<std::shared_ptr<LyricLine>> lines;
};

// |lyric|, or a new empty one when it is null.
std::shared_ptr<Lyric> EnsureLyric(std::shared_ptr<Lyric> lyric);

// Adds two millisecond values, clamped to the 32-bit range: offsets come
// from files and from the listener and must not wrap.
int32_t SaturatedAdd(int64_t a, int64_t b);

}  // namespace qirvo

#endif  // CORE_LYRIC_LYRIC_H_
