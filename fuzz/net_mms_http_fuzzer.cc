// What an MMS-over-HTTP server sends, as the player core's stream reads it:
// the describe answer's HTTP header and its chunks up to the ASF header,
// then header, data, metadata, clear and end chunks.

#include <stddef.h>
#include <stdint.h>

#include "kestrel/media/net/http_stream.h"
#include "kestrel/media/net/mmsh_stream.h"
#include "peer_bytes.h"
#include "stream_reads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PeerBytes peer(data, size);
  if (!peer.ok())
    return 0;
  parsed_url* url = parse_url("mmsh://fuzz.invalid/a.asf");
  stream_options* options = new_stream_options();
  options->protocol = PROTOCOL_MMSH;
  net_stream* stream = new_net_stream(url, options);
  stream->connection->socket = peer.Take();
  mmsh_record* record =
      static_cast<mmsh_record*>(stream->control->protocol_record);
  http_header* response = new_http_header();
  const bool answered = http_recv_header(stream, response) >= 0 &&
                        mmsh_parse_response(response, record) == 0;
  free_http_header(response);
  if (answered && mmsh_read_describe_chunks(stream) > 0) {
    stream->control->status = STREAM_STATUS_STREAMING;
    ReadStreamToEnd(stream);
  }
  stream->close(stream);
  free_stream_options(options);
  free_url(url);
  return 0;
}
