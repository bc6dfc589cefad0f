// The network stream engine's common stream: the options a caller sets, the
// control block every protocol updates, and the choice of protocol. A stream
// is used by one thread at a time; only its socket may be shut from another
// thread to wake that one (net_stream_abort).

#ifndef KESTREL_MEDIA_NET_NET_STREAM_H_
#define KESTREL_MEDIA_NET_NET_STREAM_H_

#include <stdint.h>

#include "kestrel/media/net/net_connection.h"
#include "kestrel/media/net/net_url.h"

// Stream status values.
enum {
  STREAM_STATUS_START = 0,
  STREAM_STATUS_STREAMING = 1,
  STREAM_STATUS_FINISHED = 2,
  STREAM_STATUS_HEADER_CHANGED = 3,
  STREAM_STATUS_RANGE_REFUSED = 5,
  STREAM_STATUS_WRONG_PROTOCOL = 6,
  STREAM_STATUS_REDIRECT = 7,
};

constexpr int32_t kStreamBufferSize = 1024000;

// All zero unless set; texts owned.
struct stream_options {
  int32_t protocol;
  int32_t bandwidth;
  char* speed;
  char* time_range;
  char* byte_range;
  int32_t resume;
  char* http_proxy;
  char* socks_proxy;
  int32_t active_ftp;
  char* default_user;
  char* default_password;
};

struct stream_ctrl {
  int32_t protocol_kind;
  int32_t packet_length;
  int64_t file_size;
  int32_t total_packets;
  int32_t packet_counter;
  char* buffer;
  int32_t buffer_size;
  int32_t pending_count;
  int32_t pending_offset;
  int32_t bandwidth;
  int32_t status;
  char* redirect_location;
  void* protocol_record;
};

struct resume_info {
  int32_t resumed;
  int64_t position;
};

struct net_stream {
  server_info* server;
  conn_buffer* connection;
  stream_ctrl* control;
  resume_info* resume;
  char* local_file;
  stream_options* options;  // Not owned.
  parsed_url* url;          // Not owned.
  int32_t (*start)(net_stream* stream);
  int32_t (*read)(net_stream* stream, char* buffer, int32_t length);
  void (*close)(net_stream* stream);
};

stream_options* new_stream_options();
void free_stream_options(stream_options* options);

// The base every protocol's constructor builds on; null when out of memory.
net_stream* new_net_stream_base(parsed_url* url, stream_options* options);
// Frees what the base allocated (the socket is the protocol's to close).
void free_net_stream_base(net_stream* stream);
// The implementation for options->protocol; null for an unsupported one.
net_stream* new_net_stream(parsed_url* url, stream_options* options);

// Wakes the thread using |stream| from another thread: its current socket
// is shut down, so a pending wait or receive fails at once. The socket is
// closed later by the stream's close operation, on the owning thread.
void net_stream_abort(net_stream* stream);

// Connects to the server's connect host: through the SOCKS proxy when one is
// set and answers, else directly. The socket, or <= 0 on failure.
int net_connect_socks_or_direct(net_stream* stream);
// Tunnels to the server host through the SOCKS proxy, else through the HTTP
// proxy with CONNECT, when one is set and answers; else connects directly to
// the connect host. The socket, or <= 0 on failure.
int net_connect_tunnel_or_direct(net_stream* stream);
// Closes the stream's socket and drops the bytes held back from it, as they
// belong to the connection that is gone.
void net_close_socket(net_stream* stream);

// A read that serves the bytes left pending in the receive buffer first,
// then the rest from |read_more| (the bytes it gave, or -1). When
// |read_more| fails after pending bytes were served, those still count and
// |*failed| makes the next read fail, as the connection is then at an unknown
// place.
int32_t net_read_pending_first(net_stream* stream,
                               char* buffer,
                               int32_t length,
                               int32_t* failed,
                               int (*read_more)(net_stream* stream,
                                                char* buffer,
                                                int length));

// Checks a byte range "first-last" (either side may be empty, digits only);
// null when valid, else the reason. |digits_message| is the protocol's text
// for a non-digit.
const char* check_byte_range(const char* range, const char* digits_message);

// The size of the file at |path|, or -1 ("get_filesize %s: stat() error").
int64_t get_filesize(const char* path);

#endif  // KESTREL_MEDIA_NET_NET_STREAM_H_
