// The media an RTSP server interleaves with its messages: RTP packets
// carrying ASF data from a Windows Media server, RDT packets from a
// RealMedia server, and the server's requests and responses between them,
// read by the player core's RTSP stream in reads of varying length.

#include <stddef.h>
#include <stdint.h>

#include "fuzz/fuzz_input.h"
#include "kestrel/media/net/net_text.h"
#include "kestrel/media/net/net_url.h"
#include "kestrel/media/net/real_stream.h"
#include "kestrel/media/net/rtsp_stream.h"
#include "kestrel/media/net/wms_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 512 * 1024)
    return 0;
  FuzzInput input(data, size);
  const uint8_t kind = input.Take<uint8_t>();
  const uint16_t packet_length = input.Take<uint16_t>();
  const uint16_t read_length = input.Take<uint16_t>();
  const std::string media = input.TakeRest();

  parsed_url* url = parse_url("rtsp://127.0.0.1/a");
  stream_options* options = new_stream_options();
  options->protocol = PROTOCOL_RTSP;
  net_stream* stream = new_net_stream(url, options);
  // No socket: everything read comes from the bytes given back.
  stream->connection->socket = -1;
  rtsp_record* record = rtsp_get_record(stream);
  net_set_text(&record->base_url, "rtsp://127.0.0.1:554/a");
  if (kind & 1) {
    record->server_kind = RTSP_KIND_REAL;
    record->read = real_read;
  } else {
    record->server_kind = RTSP_KIND_WMS;
    record->read = wms_read;
  }
  stream->control->packet_length = 1 + packet_length % 4096;
  stream->control->status = STREAM_STATUS_STREAMING;
  unread_data(stream, static_cast<int>(media.size()), media.data());

  static char buffer[70000];
  const int32_t length = 1 + read_length % 3000;
  for (int i = 0; i < 10000; ++i) {
    const int32_t n = stream->read(stream, buffer, length);
    if (n > length)
      __builtin_trap();
    if (n <= 0 && stream->control->pending_count == 0)
      break;
  }
  stream->control->status = STREAM_STATUS_START;
  stream->close(stream);
  free_stream_options(options);
  free_url(url);
  return 0;
}
