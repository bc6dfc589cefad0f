// The WAVE container as its splitter uses it: open, read every packet, then
// seek into the middle and read on.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "kestrel/media/memory_stream_test_util.h"
#include "kestrel/media/wave_container.h"

namespace {

// Stops a container that never ends its packets.
constexpr int kMaxReads = 20000;

void ReadPackets(WaveContainer* container, int limit) {
  for (int i = 0; i < limit; ++i) {
    PacketList packets;
    if (!container->NextPacket(&packets) || packets.empty())
      return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto* stream = new MemoryStream(std::vector<uint8_t>(data, data + size));
  WaveContainer container(nullptr, stream);
  stream->Release();
  if (!container.Open())
    return 0;
  std::vector<TrackRef> tracks;
  if (!container.GetTracks(&tracks) || tracks.empty())
    return 0;
  container.PrepareStreaming();
  ReadPackets(&container, kMaxReads);
  if (container.Seek(container.duration() / 2))
    ReadPackets(&container, 50);
  container.Seek(0);
  return 0;
}
