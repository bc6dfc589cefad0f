// Instant media info over a file's bytes, as the player asks it before
// opening a file.

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "kestrel/engine/decoding/instant_media_info.h"
#include "kestrel/engine/modules/filter_module_loader.h"
#include "kestrel/media/memory_stream_test_util.h"
#include "platform/modules.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The core loads the codec module per question and frees it after; an
  // instrumented module unloaded mid-run takes its coverage counters with
  // it. One reference held for the whole run keeps it mapped.
  const std::wstring path = GetCoreModuleDirectory() + L"/decoder.dll";
  LoadLibraryW(path.c_str());
  return 0;
}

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
