// Where a player's sound begins: its first sample a person hears. A start
// may fade in (the player core's begins at a tenth of full scale and
// reaches it over 600 ms), so a loud mark would time the fade, not the
// start; silence and dither stay far below this one.

#ifndef BENCH_SUPPORT_AUDIBLE_H_
#define BENCH_SUPPORT_AUDIBLE_H_

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace bench {

// Samples (of 32767) past this are heard: about -40 dBFS.
constexpr int kAudibleSample = 330;

inline bool Audible(int16_t sample) {
  return sample > kAudibleSample || sample < -kAudibleSample;
}

// Whether the 16-bit WAV capture at |path| holds an audible sample past its
// header.
inline bool CaptureHoldsSound(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file)
    return false;
  std::vector<unsigned char> bytes(1 << 16);
  bool heard = false;
  size_t skip = 44;
  size_t read;
  while (!heard && (read = fread(bytes.data(), 1, bytes.size(), file)) > 1) {
    for (size_t i = skip; i + 1 < read && !heard; i += 2)
      heard = Audible(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
    skip = 0;
  }
  fclose(file);
  return heard;
}

}  // namespace bench

#endif  // BENCH_SUPPORT_AUDIBLE_H_
