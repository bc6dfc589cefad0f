// A sine tone written as a WAVE file, for tests and benchmarks that play
// a file they made.

#ifndef TESTS_SUPPORT_TONE_FILE_H_
#define TESTS_SUPPORT_TONE_FILE_H_

#include <string>

namespace test_support {

// |seconds| of a |frequency| Hz tone, 16-bit stereo at 44.1 kHz, as WAVE.
bool WriteTone(const std::string& path,
               double seconds = 1,
               double frequency = 440);

// The bytes of |seconds| of a 440 Hz tone as MPEG audio at 128 kbps, as the
// web services serve a song (made with sox and lame in |folder|, as
// |name|.wav and |name|.mp3); empty when they could not be made.
std::string Mp3ToneBytes(const std::string& folder,
                         const std::string& name,
                         int seconds);

}  // namespace test_support

#endif  // TESTS_SUPPORT_TONE_FILE_H_
