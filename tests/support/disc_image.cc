/*
 * Writes a CUE sheet and a BIN file that agree on where the tracks lie. WriteDiscImage turns
 * running sector totals into index times, and DiscBytes computes the contents from the byte offset
 * alone, so a test can work out an expected range without reading the file.
 */
#include "support/disc_image.h"

#include <stdio.h>

#include "support/file_bytes.h"

namespace test_support {

namespace {

constexpr int64_t kSectorBytes = 2352;

}  // namespace

std::string DiscImage::TrackPath(int number) const {
  char name[32];
  snprintf(name, sizeof(name), "/Track%02d.cda", number);
  return cue_path + name;
}

std::vector<uint8_t> DiscBytes(int64_t offset, int64_t length) {
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  for (int64_t i = 0; i < length; ++i) {
    const int64_t at = offset + i;
    const uint32_t frame = static_cast<uint32_t>(at / 4);
    // At offset 1029 the frame is 257 (0x101) and the remainder 1, so the shift by 8 gives byte 1.
    bytes[static_cast<size_t>(i)] =
        static_cast<uint8_t>(frame >> (8 * (at % 4)));
  }
  return bytes;
}

DiscImage WriteDiscImage(const std::string& folder,
                         const std::vector<int>& track_sectors) {
  DiscImage image;
  image.cue_path = folder + "/disc.cue";
  image.bin_path = folder + "/disc.bin";
  std::string cue = "REM made for a test\r\nFILE \"disc.bin\" BINARY\r\n";
  for (size_t i = 0; i < track_sectors.size(); ++i) {
    image.track_starts.push_back(image.sectors);
    const int64_t at = image.sectors;
    char lines[128];
    // Index times are minute:second:frame at 75 sectors a second: sector 4650 becomes 01:02:00.
    snprintf(lines, sizeof(lines),
             "  TRACK %02d AUDIO\r\n    INDEX 01 %02d:%02d:%02d\r\n",
             static_cast<int>(i + 1), static_cast<int>(at / 4500),
             static_cast<int>(at / 75 % 60), static_cast<int>(at % 75));
    cue += lines;
    image.sectors += track_sectors[i];
  }
  WriteFileBytes(image.cue_path, cue);
  WriteFileBytes(image.bin_path, DiscBytes(0, image.sectors * kSectorBytes));
  return image;
}

}  // namespace test_support
