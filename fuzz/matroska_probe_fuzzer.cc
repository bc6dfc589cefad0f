// The splitter's look at a file's first bytes before it loads the Matroska
// module: it must read none past what it was given and agree with a plain
// search for the EBML header's ID.

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "kestrel/media/matroska_module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kEbmlId[] = {0x1A, 0x45, 0xDF, 0xA3};
  // Exactly as many bytes as the splitter reads, on the heap, so a read
  // past them is caught.
  const size_t probed = std::min(size, kMatroskaProbeBytes);
  std::vector<uint8_t> head(data, data + probed);
  const bool worth = MayBeMatroska(head.data(), head.size());
  const bool found = std::search(head.begin(), head.end(), std::begin(kEbmlId),
                                 std::end(kEbmlId)) != head.end();
  if (worth != found)
    abort();
  return 0;
}
