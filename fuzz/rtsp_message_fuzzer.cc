// A message an RTSP server sends (a response, or a request of its own), as
// the player core's RTSP stream parses it and takes its fields.

#include <stddef.h>
#include <stdint.h>

#include "kestrel/media/net/net_url.h"
#include "kestrel/media/net/rtsp_header.h"
#include "kestrel/media/net/rtsp_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20)
    return 0;
  rtsp_header* header = new_rtsp_header();
  if (!rtsp_append_bytes(header, reinterpret_cast<const char*>(data),
                         static_cast<int32_t>(size))) {
    free_rtsp_header(header);
    return 0;
  }
  if (rtsp_header_complete(header) && rtsp_parse_header(header) == 0) {
    if (header->body_length < 0 || header->body + header->body_length !=
                                       header->buffer + header->buffer_length) {
      __builtin_trap();
    }
    for (const char* value = rtsp_get_field(header, "Session"); value;
         value = rtsp_next_field(header)) {
    }
    if (rtsp_content_length(header) < 0)
      __builtin_trap();
    parsed_url* url = parse_url("rtsp://127.0.0.1/a.rm");
    stream_options* options = new_stream_options();
    options->protocol = PROTOCOL_RTSP;
    net_stream* stream = new_net_stream(url, options);
    rtsp_process_fields(rtsp_get_record(stream), header);
    stream->close(stream);
    free_stream_options(options);
    free_url(url);
  }
  free_rtsp_header(header);
  return 0;
}
