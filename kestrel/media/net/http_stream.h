// The HTTP stream of the network stream engine: one HTTP/1.0 GET per
// connection, Basic authorisation, redirects reported to the caller, byte
// ranges and resuming into a partial local file; the body is what reads
// return.

#ifndef KESTREL_MEDIA_NET_HTTP_STREAM_H_
#define KESTREL_MEDIA_NET_HTTP_STREAM_H_

#include <stdint.h>

#include "kestrel/media/net/http_header.h"
#include "kestrel/media/net/net_stream.h"

struct http_record {
  int64_t content_length;
  int64_t bytes_received;
};

net_stream* new_http_stream(parsed_url* url, stream_options* options);

// Turns |stream|, whose response header has been read on its connection,
// into an HTTP stream whose reads return the body; the caller has freed its
// own protocol record. False when out of memory.
bool http_take_over(net_stream* stream, int64_t content_length);

// Basic authorisation with the address's user and password, else the
// options' defaults, when there is a user: false when it does not fit.
bool http_add_credentials(http_header* request,
                          const parsed_url* url,
                          const stream_options* options);

// Reads a response into |header| and parses it: its status code, or -1.
int http_recv_header(net_stream* stream, http_header* header);
// Logs and sends the serialised request: the send's result.
int http_send_header(net_stream* stream, http_header* header);
// The decision on a parsed response: 1 to go on, 0 on failure (the status
// of the stream's control block says why).
int http_handle_status(http_header* response, net_stream* stream);
// "Content-Length" as a non-negative number, 0 when absent or invalid.
int64_t http_content_length(http_header* response);

#endif  // KESTREL_MEDIA_NET_HTTP_STREAM_H_
