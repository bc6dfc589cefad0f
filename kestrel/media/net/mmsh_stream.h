// The MMS-over-HTTP stream of the network stream engine: a first GET
// fetches the ASF header and the client id, a second connection asks for
// the stream with the chosen audio and video streams, and the media
// arrives as framed chunks. An answer that is not ASF at all turns the
// stream into a plain HTTP stream on the same connection. Reads return the
// header chunks unchanged and every data packet padded with zero bytes to
// the packet length.

#ifndef KESTREL_MEDIA_NET_MMSH_STREAM_H_
#define KESTREL_MEDIA_NET_MMSH_STREAM_H_

#include <stdint.h>

#include "kestrel/media/net/asf_header.h"
#include "kestrel/media/net/http_header.h"
#include "kestrel/media/net/net_stream.h"

// Chunk types.
enum {
  MMSH_HEADER = 0x4824,        // $H
  MMSH_DATA = 0x4424,          // $D
  MMSH_DATA_CHANGED = 0x44A4,  // A data packet too.
  MMSH_METADATA = 0x4D24,      // $M
  MMSH_CLEAR = 0x4324,         // $C: a new header follows.
  MMSH_END = 0x4524,           // $E
};

// Stream kinds of a response.
enum { MMSH_NOT_ASF = 0, MMSH_SEEKABLE_ASF = 1, MMSH_LIVE_ASF = 2 };

constexpr int32_t kMmshKeepAliveEvery = 200;
constexpr double kMmshKeepAliveConnectSeconds = 4.0;
// The collected header never grows beyond this.
constexpr int32_t kMmshMaxHeaderSize = 1024000;

struct mmsh_record {
  int32_t stream_kind;
  int32_t packet_length;
  int32_t keepalive_socket;  // 0 = none.
  uint32_t client_id;
  int32_t playlist_gen_id;
  int32_t resume_time_ms;
  asf_info* asf;  // Its header is the one being collected.
  // A read that failed leaves the connection at an unknown place.
  int32_t failed;
};

net_stream* new_mmsh_stream(parsed_url* url, stream_options* options);

// Reads "Content-Type" and every "Pragma" field of a parsed response into
// |record|: 0, or -1 when the response did not parse.
int mmsh_parse_response(http_header* response, mmsh_record* record);

// The chunks of the describe answer on the stream's connected socket, up
// to the end of the ASF header, which is parsed: 1 with the header in the
// record, 0 when the answer is not framed ASF (the 8 bytes read stay
// pushed back), -1 on failure. The start calls it after the describe
// response's header.
int mmsh_read_describe_chunks(net_stream* stream);

#endif  // KESTREL_MEDIA_NET_MMSH_STREAM_H_
