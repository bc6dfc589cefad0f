// The tag reading of the song list over any file's bytes: the tag library
// opens the bytes as a file would be opened and the tags are taken from it.
//
// The library walks an MP4 sample-to-group box ("sbgp") for as many entries
// as the box claims, past its end: a count of billions in a file of 1.5 KB
// takes it minutes. The program reads tags in helper processes that are
// killed past a time limit on a file, so such an input costs the program
// that file's tags only; here it would stop the fuzzer. Inputs with a count
// the input could not hold are left to that limit and skipped.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "core/songcenter/media_info_tag_reader.h"

namespace {

// Boxes of a version byte, 3 flag bytes, a 4-byte grouping type, (in
// version 1) a 4-byte parameter, a 4-byte entry count and 8-byte entries.
const char* const kCountedBoxes[] = {"sbgp"};
const size_t kEntrySize = 8;

uint32_t BigEndian32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) << 24 |
         static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

// Whether a counted box anywhere in the input claims more entries than the
// input holds bytes after the count.
bool ClaimsEntriesPastTheInput(const uint8_t* data, size_t size) {
  for (const char* type : kCountedBoxes) {
    for (size_t at = 0; at + 5 <= size; ++at) {
      if (memcmp(data + at, type, 4) != 0)
        continue;
      const size_t count_at = at + (data[at + 4] == 1 ? 16 : 12);
      if (count_at + 4 > size)
        continue;
      const uint64_t count = BigEndian32(data + count_at);
      if (count * kEntrySize > size - (count_at + 4))
        return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (ClaimsEntriesPastTheInput(data, size))
    return 0;
  FileTags tags;
  MediaInfoTagReader::ReadTagsFromMemory(data, size, &tags);
  return 0;
}
