// The Vorbis packet decoder as the decoder filter feeds it: the input is a
// run of packets, each a 16-bit little-endian length and its bytes; the
// first three are the headers, the rest audio.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "kestrel/media/vorbis_packet_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // On the heap as the decoder filter holds it: state libvorbis never set
  // up then holds garbage, not whatever the stack had.
  auto decoder = std::make_unique<VorbisPacketDecoder>();
  std::vector<int16_t> pcm;
  size_t at = 0;
  // Bounds the work of an input of many tiny packets.
  for (int packets = 0; packets < 5000 && size - at >= 2; ++packets) {
    const size_t length = data[at] | (data[at + 1] << 8);
    at += 2;
    if (length > size - at)
      break;
    pcm.clear();
    decoder->Decode(data + at, length, &pcm, nullptr);
    at += length;
    // A seek between packets, as after a flush.
    if (packets == 40)
      decoder->Restart();
  }
  return 0;
}
