// The socket layer of the network stream engine: TCP connections and
// receives with bounded waits, a pushback buffer that lets protocol code
// read ahead and give bytes back, and tunnels through SOCKS5 or HTTP
// CONNECT proxies. Nothing here retries.
//
// QIRVO_CONNECT_TO (HOST:PORT:ADDRESS:PORT entries, comma-separated) sends
// connections for HOST:PORT to ADDRESS:PORT, as the program's HTTP client
// does; an empty HOST or PORT matches any.

#ifndef KESTREL_MEDIA_NET_NET_CONNECTION_H_
#define KESTREL_MEDIA_NET_NET_CONNECTION_H_

#include <stdint.h>

#include <atomic>

struct net_stream;

struct server_info {
  const char* connect_host;  // Points at one of the two hosts below.
  int32_t connect_port;
  char* server_host;
  int32_t server_port;
  char* proxy_host;
  int32_t proxy_port;
};

struct conn_buffer {
  // The socket in use or being connected (0 or less: none). Written by the
  // stream's thread, read by another that aborts it.
  std::atomic<int32_t> socket;
  char* buffer;
  int32_t buffer_size;
  int32_t pushback_count;
  int32_t pushback_offset;
  // Set by an abort from another thread; every later wait fails at once.
  std::atomic<bool> aborted;
};

enum { PROXY_SOCKS5 = 1, PROXY_HTTP_CONNECT = 2 };

constexpr double kConnectTimeoutSeconds = 12.0;
constexpr int kReceiveTimeoutSeconds = 15;

server_info* new_server_info();
void free_server_info(server_info* server);
conn_buffer* new_conn_buffer(int32_t size);
void free_conn_buffer(conn_buffer* connection);

void set_serverinfo(server_info* server,
                    int32_t proxy_port,
                    const char* host,
                    int32_t port,
                    const char* proxy_host,
                    int32_t default_port);
// |proxy| is "host[:port]" or a URL "scheme://host[:port]..." (the cache
// hands the configured address over as "proxy://ADDRESS").
void set_http_proxy_serverinfo(server_info* server,
                               const char* host,
                               int32_t port,
                               const char* proxy);

// A connected blocking socket, or -1. |connection| (may be null) publishes
// the socket while it connects, so another thread can abort the attempt,
// and keeps it published after unless it had a socket before.
int connect_tcp(const char* host,
                int port,
                double timeout_seconds,
                conn_buffer* connection);
// Waits at most |timeout_seconds| for readability: the ready count, 0 on
// time-out, -1 on error.
int stream_check_data(double timeout_seconds, int socket);
int sock_check_data(net_stream* stream, double timeout_seconds);
// One receive after at most 15 s of waiting: its result (0 = closed), -1.
int receive_data(char* buffer, int socket, int size);
int send_data(int socket, const char* bytes, int length);
// Exactly |length| bytes, pushed-back ones first (see the cases inside).
int read_data(net_stream* stream, int length, char* buffer);
// What is available, at most |length|.
int recv_data(net_stream* stream, int length, char* buffer);
void unread_data(net_stream* stream, int length, const char* bytes);

// A tunnel to target through the proxy, or 0 (see the cases inside).
int connect_via_proxy(conn_buffer* connection,
                      const char* target_host,
                      int target_port,
                      const char* proxy_host,
                      int proxy_port,
                      const char* proxy_user,
                      const char* proxy_password,
                      int kind);

// The two tunnels' exchanges on |s|, connected to the proxy (and published
// in |connection| when one is given): |s| once the proxy agreed, else 0
// with |s| unpublished and closed. A user and password may be null.
int socks5_handshake(conn_buffer* connection,
                     int s,
                     const char* target_host,
                     int target_port,
                     const char* user,
                     const char* password);
int http_connect_handshake(conn_buffer* connection,
                           int s,
                           const char* target_host,
                           int target_port,
                           const char* user,
                           const char* password);

int listen_tcp(int family, int port);
// Waits at most the receive time-out for a caller.
int accept_tcp(int listening_socket);

// A line ending in CR LF, at most |capacity| - 1 bytes, terminated without
// its end: the bytes consumed (2 for an empty line), 0 when the peer closed
// before the first byte, -1 on error.
int read_line(int socket, char* line, int capacity);

// Replaces the 15 s receive time-out, so tests of silent peers stay short.
void set_receive_timeout_for_testing(int seconds);

#endif  // KESTREL_MEDIA_NET_NET_CONNECTION_H_
