// The MMS-over-TCP stream of the network stream engine: the Windows Media
// command protocol on one connection (port 1755 by default). It asks for
// the file, receives its ASF header, enables the chosen streams and then
// reads ASF data packets, answering the server's pings. Reads return the
// header followed by every data packet padded with zero bytes to the packet
// length, so the stream reads like an ASF file.

#ifndef KESTREL_MEDIA_NET_MMST_STREAM_H_
#define KESTREL_MEDIA_NET_MMST_STREAM_H_

#include <stdint.h>

#include <string>

#include "kestrel/media/net/asf_header.h"
#include "kestrel/media/net/net_stream.h"

constexpr int kMmstDefaultPort = 1755;
constexpr int kMmstCommandHeaderSize = 48;
constexpr uint32_t kMmstSessionId = 0xB00BFACE;
// Larger server messages are refused rather than allocated.
constexpr int32_t kMmstMaxMessageSize = 1024000;
constexpr int32_t kMmstMaxHeaderSize = 8192;

// Client commands.
enum {
  MMST_CONNECT = 0x01,
  MMST_TRANSPORT = 0x02,
  MMST_OPEN_FILE = 0x05,
  MMST_START_PLAYING = 0x07,
  MMST_READ_HEADER = 0x15,
  MMST_PONG = 0x1B,
  MMST_STREAM_SWITCH = 0x33,
};
// Server commands.
enum {
  MMST_SERVER_PING = 0x1B,
  MMST_SERVER_END = 0x1E,
  MMST_SERVER_IGNORED_05 = 0x05,
  MMST_SERVER_IGNORED_21 = 0x21,
};
// Packet types of the pre-header.
enum { MMST_HEADER_PACKET = 2, MMST_DATA_PACKET = 4 };

struct mmst_record {
  int32_t sequence;
  int32_t stream_count;
  asf_info* asf;
  // A read that failed leaves the connection at an unknown place.
  int32_t failed;
};

net_stream* new_mmst_stream(parsed_url* url, stream_options* options);

// A command message: the 48-byte header with |sequence|, the payload
// zero-filled to a multiple of 8. |direction| goes in the upper 16 bits of
// the message identifier (3 from client to server, 4 back).
std::string mmst_command_message(int32_t sequence,
                                 int command,
                                 uint32_t prefix1,
                                 uint32_t prefix2,
                                 const std::string& payload,
                                 uint32_t direction = 3);
// |text| as 16-bit little-endian units, each byte the low byte of its unit,
// at most 499 units, with a terminating 0 unit.
std::string mmst_wide_text(const std::string& text);

// The exchange on the stream's connected socket, from the connect command
// to the start of play: 1, or 0 with status 6. The start calls it after
// connecting.
int32_t mmst_negotiate(net_stream* stream);

#endif  // KESTREL_MEDIA_NET_MMST_STREAM_H_
