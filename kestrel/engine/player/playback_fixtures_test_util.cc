/*
 * Generates a sine as 16-bit samples, puts a 44-byte WAVE header before them and writes the result
 * into one temporary folder shared by the whole test binary. MakeMp3File builds on MakeWaveFile,
 * which builds on SinePcm and MakeFile, and an empty path passed back means that a step failed.
 * Names are relative to the shared folder, so using one twice overwrites the earlier file.
 */
#include "kestrel/engine/player/playback_fixtures_test_util.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "support/temp_folder.h"

namespace playback_test {

namespace {

const test_support::TempFolder& FixtureFolder() {
  // A local static is built on first use, so no folder is made until a fixture needs one.
  static const test_support::TempFolder folder;
  return folder;
}

void PutLe(std::vector<uint8_t>* out, uint32_t value, int bytes) {
  // Lowest byte first, as WAVE files store numbers: 0x1234 in two bytes becomes 0x34, 0x12.
  for (int i = 0; i < bytes; ++i)
    out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<int16_t> SinePcm(int rate, int channels, int milliseconds) {
  // Widened before multiplying, since 44100 Hz for 60000 ms would overflow 32 bits. 300 ms at that
  // rate gives 13230 frames.
  const int64_t frames = int64_t{rate} * milliseconds / 1000;
  std::vector<int16_t> pcm;
  pcm.reserve(frames * channels);
  for (int64_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      // Each channel gets its own pitch, 440 Hz for the first and 880 Hz for the second, so they
      // can be told apart.
      const double hz = 440.0 * (c + 1);
      pcm.push_back(static_cast<int16_t>(
          lrint(12000 * sin(2 * M_PI * hz * static_cast<double>(i) / rate))));
    }
  }
  return pcm;
}

std::string MakeFile(const std::string& name,
                     const std::vector<uint8_t>& bytes) {
  const std::string path = FixtureFolder().Path(name);
  FILE* file = fopen(path.c_str(), "wb");
  if (!file)
    return std::string();
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);
  return path;
}

std::string MakeWaveFile(const std::string& name,
                         int rate,
                         int channels,
                         int milliseconds) {
  const std::vector<int16_t> pcm = SinePcm(rate, channels, milliseconds);
  const uint32_t data_size = static_cast<uint32_t>(pcm.size() * 2);
  std::vector<uint8_t> bytes;
  for (char c : std::string("RIFF"))
    bytes.push_back(c);
  // The RIFF size leaves out its own first 8 bytes: 44 header bytes less 8 are 36, plus the
  // samples.
  PutLe(&bytes, 36 + data_size, 4);
  for (char c : std::string("WAVEfmt "))
    bytes.push_back(c);
  PutLe(&bytes, 16, 4);
  PutLe(&bytes, 1, 2);
  PutLe(&bytes, channels, 2);
  PutLe(&bytes, rate, 4);
  PutLe(&bytes, rate * channels * 2, 4);
  PutLe(&bytes, channels * 2, 2);
  PutLe(&bytes, 16, 2);
  for (char c : std::string("data"))
    bytes.push_back(c);
  PutLe(&bytes, data_size, 4);
  for (int16_t sample : pcm)
    PutLe(&bytes, static_cast<uint16_t>(sample), 2);
  return MakeFile(name, bytes);
}

std::string MakeMp3File(const std::string& name,
                        int rate,
                        int channels,
                        int milliseconds,
                        int kbps) {
  const std::string wave =
      MakeWaveFile(name + ".source.wav", rate, channels, milliseconds);
  const std::string path = FixtureFolder().Path(name);
  const std::string command = "lame --silent -b " + std::to_string(kbps) +
                              " '" + wave + "' '" + path + "' 2>/dev/null";
  // An empty source path is tested first, so lame is not run without an input.
  if (wave.empty() || system(command.c_str()) != 0)
    return std::string();
  return path;
}

}  // namespace playback_test
