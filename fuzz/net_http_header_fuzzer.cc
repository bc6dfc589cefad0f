// A web server's reply header as the player core's network streams read it:
// the status line, the fields, the body that came with them and the
// decision the stream takes on them.

#include <stddef.h>
#include <stdint.h>

#include "kestrel/media/net/http_header.h"
#include "kestrel/media/net/http_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20)
    return 0;
  http_header* header = new_http_header();
  if (!http_append_bytes(header, reinterpret_cast<const char*>(data),
                         static_cast<int32_t>(size))) {
    free_http_header(header);
    return 0;
  }
  if (http_header_complete(header) && http_parse_header(header) == 0) {
    if (header->body_length < 0 || header->body + header->body_length !=
                                       header->buffer + header->buffer_length) {
      __builtin_trap();
    }
    for (const char* value = http_get_field(header, "Pragma"); value;
         value = http_next_field(header)) {
    }
    if (http_content_length(header) < 0)
      __builtin_trap();
    parsed_url* url = parse_url("http://127.0.0.1/a.mp3");
    stream_options* options = new_stream_options();
    options->protocol = PROTOCOL_HTTP;
    options->resume = size & 1;
    net_stream* stream = new_net_stream(url, options);
    http_handle_status(header, stream);
    stream->close(stream);
    free_stream_options(options);
    free_url(url);
  }
  free_http_header(header);
  return 0;
}
