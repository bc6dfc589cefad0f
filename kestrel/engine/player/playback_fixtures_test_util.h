// Small media files made at test time in a temporary folder that is removed
// when the test binary exits: WAVE files written here, MP3 files encoded
// from them with lame.

#ifndef KESTREL_ENGINE_PLAYER_PLAYBACK_FIXTURES_TEST_UTIL_H_
#define KESTREL_ENGINE_PLAYER_PLAYBACK_FIXTURES_TEST_UTIL_H_

#include <stdint.h>

#include <string>
#include <vector>

namespace playback_test {

// 16-bit PCM of a sine, interleaved.
std::vector<int16_t> SinePcm(int rate, int channels, int milliseconds);

// A 16-bit PCM WAVE file of a sine; its path.
std::string MakeWaveFile(const std::string& name,
                         int rate,
                         int channels,
                         int milliseconds);

// An MP3 file (CBR at |kbps|) of a sine; empty text when lame is missing.
std::string MakeMp3File(const std::string& name,
                        int rate,
                        int channels,
                        int milliseconds,
                        int kbps);

// A file holding |bytes|.
std::string MakeFile(const std::string& name,
                     const std::vector<uint8_t>& bytes);

}  // namespace playback_test

#endif  // KESTREL_ENGINE_PLAYER_PLAYBACK_FIXTURES_TEST_UTIL_H_
