// The MP3 container and decoder as the splitter and the decoder filter use
// them: open, read every packet and decode its payload, then seek into the
// middle and read on.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "kestrel/media/memory_stream_test_util.h"
#include "kestrel/media/mpeg123_container.h"
#include "kestrel/media/mpg123_feed_decoder.h"

namespace {

// Stops a container that never ends its packets.
constexpr int kMaxReads = 20000;

void DecodePackets(MPEG123Container* container,
                   Mpg123FeedDecoder* decoder,
                   int limit) {
  for (int i = 0; i < limit; ++i) {
    PacketList packets;
    if (!container->NextPacket(&packets) || packets.empty())
      return;
    for (const PacketRef& packet : packets) {
      if (packet->discontinuity())
        decoder->set_reset_pending();
      decoder->Decode(packet->payload().data(), packet->payload().size(),
                      [](const uint8_t*, size_t) {});
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte picks how strictly the start is checked, as a splitter
  // does for a detected or a forced type.
  if (size < 1)
    return 0;
  const bool strict = data[0] & 1;
  const bool growing = data[0] & 2;
  auto* stream =
      new MemoryStream(std::vector<uint8_t>(data + 1, data + size), growing);
  MPEG123Container container(nullptr, stream);
  stream->Release();
  container.set_require_frame_at_start(strict);
  if (!container.Open())
    return 0;
  std::vector<TrackRef> tracks;
  if (!container.GetTracks(&tracks) || tracks.empty())
    return 0;
  Mpg123FeedDecoder decoder;
  if (!decoder.SetUp())
    return 0;
  container.PrepareStreaming();
  DecodePackets(&container, &decoder, kMaxReads);
  container.ContinueIndexing();
  if (container.Seek(container.duration() / 2)) {
    decoder.set_reset_pending();
    DecodePackets(&container, &decoder, 50);
  }
  container.Seek(0);
  return 0;
}
