// MP3 files made at test time from generated audio (sox and lame), once per
// test binary, in a temporary folder removed at exit.

#ifndef KESTREL_MEDIA_MP3_FIXTURES_TEST_UTIL_H_
#define KESTREL_MEDIA_MP3_FIXTURES_TEST_UTIL_H_

#include <stdint.h>

#include <string>
#include <vector>

enum class Mp3Kind {
  kCbr,       // 3 s, 44.1 kHz stereo, 128 kbit/s, with an "Info" frame.
  kCbrNoTag,  // The same without the "Info" frame.
  kVbr,       // 3 s, 44.1 kHz stereo, VBR with a "Xing" frame.
  kMono22,    // 3 s, 22.05 kHz mono (MPEG-2 Layer III), 32 kbit/s.
  kStereo22,  // 3 s, 22.05 kHz stereo (MPEG-2 Layer III), VBR.
};

// Path of the file; an empty string when the tools are missing.
std::string Mp3FixturePath(Mp3Kind kind);
std::vector<uint8_t> Mp3FixtureBytes(Mp3Kind kind);

// Offsets and lengths of the frames of a clean MPEG audio byte run starting
// at `offset` (walks headers only; stops at the first invalid one).
std::vector<std::pair<size_t, size_t>> WalkFrames(
    const std::vector<uint8_t>& bytes,
    size_t offset);

// An ID3v2.3 tag of `body` bytes (header included in the result).
std::vector<uint8_t> MakeId3Tag(size_t body);

#endif  // KESTREL_MEDIA_MP3_FIXTURES_TEST_UTIL_H_
