// Instant media info over a file's bytes, as the player asks it before
// opening a file.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "kestrel/engine/decoding/instant_media_info.h"
#include "kestrel/media/memory_stream_test_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto* stream = new MemoryStream(std::vector<uint8_t>(data, data + size));
  int64_t duration = 0;
  INT bitrate = 0, tracks = 0, rate = 0, channels = 0, bits = 0;
  INT offset = 0, length = 0;
  GetInstantMediaInfoFromSource(stream, &duration, &bitrate, nullptr, &tracks,
                                &rate, &channels, &bits, &offset, &length);
  stream->Release();
  return 0;
}
