// A ripped audio disc made for a test: a BIN file of raw CD-DA sectors and
// the CUE sheet naming it, which the platform layer serves as a CD drive.
// Every 4-byte sample frame of the BIN holds its own index (little-endian),
// so a byte read from the wrong place never matches.

#ifndef TESTS_SUPPORT_DISC_IMAGE_H_
#define TESTS_SUPPORT_DISC_IMAGE_H_

#include <stdint.h>

#include <string>
#include <vector>

namespace test_support {

struct DiscImage {
  std::string cue_path;
  std::string bin_path;
  // Sectors from the start of the BIN where each track's INDEX 01 lies.
  std::vector<int64_t> track_starts;
  int64_t sectors = 0;

  // The path of track |number| (from 1) as the layer names it.
  std::string TrackPath(int number) const;
};

// Tracks of |track_sectors| sectors each, one after the other. The CUE
// file is "disc.cue" in |folder|, the BIN "disc.bin".
DiscImage WriteDiscImage(const std::string& folder,
                         const std::vector<int>& track_sectors);

// The BIN's bytes [offset, offset + length).
std::vector<uint8_t> DiscBytes(int64_t offset, int64_t length);

}  // namespace test_support

#endif  // TESTS_SUPPORT_DISC_IMAGE_H_
