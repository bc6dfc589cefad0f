/*
 * Makes test tones in two ways: one builds a whole WAVE file in memory and writes it in one go,
 * the other has command-line tools make the files and reads the result back. Neither removes what
 * it leaves on disk.
 */
#include "support/tone_file.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "support/file_bytes.h"

namespace test_support {

bool WriteTone(const std::string& path, double seconds, double frequency) {
  const uint32_t rate = 44100;
  // The fraction of a frame is dropped. A frame is four bytes, two channels of two, so one second
  // is 44100 frames and 176400 bytes.
  const uint32_t frames = static_cast<uint32_t>(rate * seconds);
  const uint32_t data_size = frames * 4;
  std::string bytes = "RIFF";
  // Shifting puts the low byte first, as RIFF wants, whatever the host's own byte order.
  auto put32 = [&bytes](uint32_t v) {
    for (int i = 0; i < 4; ++i)
      bytes.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto put16 = [&bytes](uint16_t v) {
    bytes.push_back(static_cast<char>(v));
    bytes.push_back(static_cast<char>(v >> 8));
  };
  // The size counts what follows this field: 36 bytes of headers, then the samples (176436 for one
  // second).
  put32(36 + data_size);
  bytes += "WAVEfmt ";
  put32(16);
  put16(1);
  put16(2);
  put32(rate);
  put32(rate * 4);
  put16(4);
  put16(16);
  bytes += "data";
  put32(data_size);
  for (uint32_t i = 0; i < frames; ++i) {
    const int16_t sample =
        static_cast<int16_t>(12000 * sin(2 * M_PI * frequency * i / rate));
    put16(static_cast<uint16_t>(sample));
    put16(static_cast<uint16_t>(sample));
  }
  FILE* file = fopen(path.c_str(), "wb");
  if (!file)
    return false;
  const bool written =
      fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The close comes first so that it also runs after a short write; buffered bytes may fail only
  // there.
  return fclose(file) == 0 && written;
}

std::string Mp3ToneBytes(const std::string& folder,
                         const std::string& name,
                         int seconds) {
  const std::string wav = folder + "/" + name + ".wav";
  const std::string mp3 = folder + "/" + name + ".mp3";
  const std::string make = "sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth " +
                           std::to_string(seconds) +
                           " sine 440 vol 0.5 && lame --silent -b 128 '" + wav +
                           "' '" + mp3 + "'";
  // The shell runs lame only if sox succeeded, so a failure of either gives a non-zero status.
  if (system(make.c_str()) != 0)
    return std::string();
  return ReadFileString(mp3);
}

}  // namespace test_support
