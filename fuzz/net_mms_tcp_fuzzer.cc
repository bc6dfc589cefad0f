// What an MMS-over-TCP server sends, as the player core's stream reads it:
// command messages, ASF header packets and data packets, from the connect
// command to the end of the stream.

#include <stddef.h>
#include <stdint.h>

#include "kestrel/media/net/mmst_stream.h"
#include "peer_bytes.h"
#include "stream_reads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PeerBytes peer(data, size);
  if (!peer.ok())
    return 0;
  parsed_url* url = parse_url("mmst://fuzz.invalid/a.asf");
  stream_options* options = new_stream_options();
  options->protocol = PROTOCOL_MMST;
  net_stream* stream = new_net_stream(url, options);
  stream->connection->socket = peer.Take();
  if (mmst_negotiate(stream) > 0)
    ReadStreamToEnd(stream);
  stream->close(stream);
  free_stream_options(options);
  free_url(url);
  return 0;
}
