// The Matroska container as its splitter uses it, over the source filter's
// reader: open, read the tracks and the cues, read every packet, then seek
// into the middle and read on.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "kestrel/media/matroska_container.h"
#include "kestrel/media/media_source.h"
#include "kestrel/media/memory_stream_test_util.h"

namespace {

// Stops a container that never ends its packets.
constexpr int kMaxReads = 20000;

void ReadPackets(MatroskaContainer* container, int limit) {
  for (int i = 0; i < limit; ++i) {
    PacketList packets;
    if (!container->NextPacket(&packets) || packets.empty())
      return;
  }
}

void Exercise(IAsyncReader* reader) {
  MatroskaContainer container(nullptr, reader);
  if (!container.Open())
    return;
  std::vector<TrackRef> tracks;
  if (!container.GetTracks(&tracks))
    return;
  container.PrepareStreaming();
  ReadPackets(&container, kMaxReads);
  if (container.Seek(container.duration() / 2))
    ReadPackets(&container, 50);
  container.Seek(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto* stream = new MemoryStream(std::vector<uint8_t>(data, data + size));
  IBaseFilter* source = nullptr;
  CreateStreamMediaSource(stream, &source);
  stream->Release();
  if (!source)
    return 0;
  IAsyncReader* reader = nullptr;
  IEnumPins* pins = nullptr;
  IPin* pin = nullptr;
  if (SUCCEEDED(source->EnumPins(&pins))) {
    if (pins->Next(1, &pin, nullptr) == S_OK) {
      pin->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&reader));
      pin->Release();
    }
    pins->Release();
  }
  if (reader) {
    Exercise(reader);
    reader->Release();
  }
  source->Release();
  return 0;
}
