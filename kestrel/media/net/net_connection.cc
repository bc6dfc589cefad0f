/*
 * Opens TCP sockets with a bounded, abortable connect and moves bytes over them, directly or
 * through a SOCKS5 or HTTP CONNECT tunnel. connect_via_proxy reaches the proxy with connect_tcp
 * and passes the socket to one of the two handshakes, which returns that same socket or closes it.
 * read_data and recv_data drain the pushback bytes in conn_buffer before asking receive_data for
 * more, while the handshakes and read_line read the socket directly and never look at the
 * pushback. The atomic socket and aborted fields are what another thread uses to interrupt the
 * work, so a socket is published before its connect starts and unpublished before it is closed.
 */
#include "kestrel/media/net/net_connection.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/time.h>

#include <new>
#include <string>
#include <vector>

#include "kestrel/media/net/net_log.h"
#include "kestrel/media/net/net_stream.h"
#include "kestrel/media/net/net_text.h"
#include "kestrel/media/net/net_url.h"
#include "platform/winsock.h"

namespace {

// The connect time-out is cut into this many waits, with the abort flag checked before each. With
// 12 s, a wait lasts 2.4 s, which bounds how long a flag set without waking the socket goes
// unnoticed.
constexpr int kConnectWaits = 5;
constexpr int kSocksDefaultPort = 1080;
constexpr int kHttpProxyDefaultPort = 8080;
constexpr int kProxyLineCapacity = 1024;

// Read afresh for each wait in receive_data and accept_tcp, so a change applies from the next wait
// on.
std::atomic<int> g_receive_timeout_seconds{kReceiveTimeoutSeconds};

// Splits non-negative seconds into whole seconds and microseconds: 2.5 becomes 2 and 500000.
timeval ToTimeval(double seconds) {
  timeval value;
  value.tv_sec = static_cast<time_t>(seconds);
  value.tv_usec = static_cast<suseconds_t>(
      (seconds - static_cast<double>(value.tv_sec)) * 1000000.0);
  return value;
}

// Where QIRVO_CONNECT_TO sends |host|:|port|; false when no entry matches.
bool MapConnectTo(const char* host,
                  int port,
                  std::string* to_host,
                  int* to_port) {
  // The variable is read on each call. The outputs are written only on a match, so callers fill
  // them with the original host and port beforehand.
  const char* value = getenv("QIRVO_CONNECT_TO");
  if (!value)
    return false;
  const std::string text(value);
  size_t start = 0;
  // The comparison includes the end so that an empty text or a trailing comma yields one blank
  // entry, which is skipped. After the last entry, start is size + 1 and the loop ends.
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos)
      end = text.size();
    std::string entry = text.substr(start, end - start);
    start = end + 1;
    const size_t first = entry.find_first_not_of(" \t");
    if (first == std::string::npos)
      continue;
    entry = entry.substr(first, entry.find_last_not_of(" \t") - first + 1);
    std::vector<std::string> parts;
    size_t part_start = 0;
    // Splitting keeps empty parts, because they carry meaning: "a.test::b.test:8443" gives
    // "a.test", "", "b.test" and "8443", which matches a.test on any port. An entry with any
    // number of colons other than three is skipped.
    while (true) {
      const size_t colon = entry.find(':', part_start);
      if (colon == std::string::npos) {
        parts.push_back(entry.substr(part_start));
        break;
      }
      parts.push_back(entry.substr(part_start, colon - part_start));
      part_start = colon + 1;
    }
    if (parts.size() != 4)
      continue;
    if (!parts[0].empty() && strcasecmp(parts[0].c_str(), host) != 0)
      continue;
    if (!parts[1].empty() && atoi(parts[1].c_str()) != port)
      continue;
    *to_host = parts[2].empty() ? std::string(host) : parts[2];
    *to_port = parts[3].empty() ? port : atoi(parts[3].c_str());
    // The first matching entry wins, so the order in the variable matters. An empty target part
    // keeps the caller's host or port.
    return true;
  }
  return false;
}

// Sends all of |bytes| in one call; false when the call sent fewer.
bool SendAll(int socket, const void* bytes, int length) {
  // A failed send gives -1, which differs from |length| too, so errors and short sends look the
  // same here.
  return send_data(socket, static_cast<const char*>(bytes), length) == length;
}

// Receives exactly |length| bytes straight from |socket|.
bool ReceiveExactly(int socket, unsigned char* buffer, int length) {
  int got = 0;
  // TCP may deliver a reply in pieces, so this loops, asking only for the missing bytes and
  // leaving whatever follows the reply in the socket. The receive time-out applies to each piece,
  // not to the whole.
  while (got < length) {
    const int n = receive_data(reinterpret_cast<char*>(buffer) + got, socket,
                               length - got);
    if (n <= 0)
      return false;
    got += n;
  }
  return true;
}

// Takes up to |length| pushed-back bytes into |buffer|.
int TakePushback(conn_buffer* connection, int length, char* buffer) {
  // Taking 4 of 10 held bytes at offset 0 leaves 6 at offset 4. A zero or negative |length| takes
  // nothing.
  const int count =
      length < connection->pushback_count ? length : connection->pushback_count;
  if (count <= 0)
    return 0;
  memcpy(buffer, connection->buffer + connection->pushback_offset, count);
  connection->pushback_offset += count;
  connection->pushback_count -= count;
  if (connection->pushback_count == 0)
    connection->pushback_offset = 0;
  return count;
}

// Closes a socket connect_tcp left published, unpublishing it first: an
// abort must never shut down a number another open got since.
void ClosePublished(conn_buffer* connection, int s) {
  if (connection) {
    // A failed exchange overwrites its first argument with the value it found, so a copy is passed
    // and |s| stays right for closesocket. The exchange fails when connect_tcp has put an earlier
    // socket back, and that one then stays published.
    int published = s;
    connection->socket.compare_exchange_strong(published, -1);
  }
  closesocket(s);
}

}  // namespace

// Runs the exchange in order: offer of methods, password if the proxy picks it, then the request
// for the target. The host name is sent as text, so the proxy resolves it. |target_host| must not
// be null; connect_via_proxy checks that.
int socks5_handshake(conn_buffer* connection,
                     int s,
                     const char* target_host,
                     int target_port,
                     const char* user,
                     const char* password) {
  const size_t host_length = strlen(target_host);
  const size_t user_length = user ? strlen(user) : 0;
  const size_t password_length = password ? strlen(password) : 0;
  // Each length travels in one byte.
  if (host_length > 255 || user_length > 255 || password_length > 255) {
    ClosePublished(connection, s);
    return 0;
  }
  unsigned char reply[32];
  // Version 5, then two methods on offer: 0 for no authentication and 2 for user name and
  // password. A proxy that picks anything else is refused below.
  const unsigned char greeting[] = {5, 2, 0, 2};
  if (!SendAll(s, greeting, sizeof(greeting)) || !ReceiveExactly(s, reply, 2) ||
      reply[0] != 5 || (reply[1] != 0 && reply[1] != 2)) {
    ClosePublished(connection, s);
    return 0;
  }
  if (reply[1] == 2) {
    // A proxy asking for a password without one configured gets empty ones,
    // which it refuses in its reply.
    std::string request(1, '\x01');
    request.push_back(static_cast<char>(user_length));
    request.append(user ? user : "", user_length);
    request.push_back(static_cast<char>(password_length));
    request.append(password ? password : "", password_length);
    // The second reply byte is the status, where 0 means accepted.
    if (!SendAll(s, request.data(), static_cast<int>(request.size())) ||
        !ReceiveExactly(s, reply, 2) || reply[1] != 0) {
      ClosePublished(connection, s);
      return 0;
    }
  }
  // The explicit length is needed because the literal contains a zero byte, where a plain C string
  // would end. The bytes are version 5, command 1 (connect), a reserved 0 and address type 3 (host
  // name).
  std::string request("\x05\x01\x00\x03", 4);
  request.push_back(static_cast<char>(host_length));
  request.append(target_host, host_length);
  // The port goes high byte first: 443 is 0x01BB and is sent as 0x01, 0xBB.
  request.push_back(static_cast<char>((target_port >> 8) & 0xFF));
  request.push_back(static_cast<char>(target_port & 0xFF));
  if (!SendAll(s, request.data(), static_cast<int>(request.size())) ||
      !ReceiveExactly(s, reply, 4)) {
    ClosePublished(connection, s);
    return 0;
  }
  bool complete = true;
  // The address in the reply is not used, but must be read off the socket, or its bytes would
  // appear as the first data of the tunnel. Its size depends on the type: 4 + 2 port bytes for
  // IPv4, 16 + 2 for IPv6, and a length byte, the name and 2 for a host name. The longest is 1 +
  // 255 + 2 = 258 bytes, which fits.
  unsigned char address[260];
  if (reply[3] == 1) {
    complete = ReceiveExactly(s, address, 6);
  } else if (reply[3] == 3) {
    complete = ReceiveExactly(s, address, 1) &&
               ReceiveExactly(s, address + 1, address[0] + 2);
  } else if (reply[3] == 4) {
    complete = ReceiveExactly(s, address, 18);
  }
  if (!complete || reply[0] != 5 || reply[1] != 0) {
    ClosePublished(connection, s);
    return 0;
  }
  return s;
}

// Sends one CONNECT request and reads the answer through read_line, which takes single bytes, so
// that nothing after the empty line is consumed: those bytes already belong to the target.
int http_connect_handshake(conn_buffer* connection,
                           int s,
                           const char* target_host,
                           int target_port,
                           const char* user,
                           const char* password) {
  std::string authorization;
  if (user) {
    std::string credentials(user);
    if (password)
      credentials += std::string(":") + password;
    // Base64 turns each started group of 3 bytes into 4 characters. For 10 bytes this reserves 20,
    // of which 16 are used; the vector starts zeroed, so the text is terminated by what remains.
    std::vector<char> encoded(credentials.size() / 3 * 4 + 8);
    if (base64_encode(
            reinterpret_cast<const unsigned char*>(credentials.data()),
            credentials.size(), encoded.data(), encoded.size()) < 0) {
      print_message(MSGL_ERROR, "Base64 output overflow!!\n");
      ClosePublished(connection, s);
      return 0;
    }
    authorization =
        std::string("Proxy-Authorization: Basic ") + encoded.data() + "\r\n";
  }
  char request[2048];
  const int length = snprintf(
      request, sizeof(request),
      "CONNECT %s:%d HTTP/1.1\r\nAccept: */*\r\nContent-Type: text/html\r\n"
      "%sProxy-Connection: Keep-Alive\r\nContent-length: 0\r\n\r\n",
      target_host, target_port, authorization.c_str());
  // snprintf returns the length the full text would have, so a value at or above the buffer size
  // means it was cut, and a cut request is not sent.
  if (length <= 0 || length >= static_cast<int>(sizeof(request)) ||
      !SendAll(s, request, length)) {
    ClosePublished(connection, s);
    return 0;
  }
  char line[kProxyLineCapacity + 1];
  int major = 0;
  int minor = 0;
  int status = 0;
  // Any 2xx status counts as agreement: "HTTP/1.1 200 OK" yields 1, 1 and 200. A close before the
  // status line, or a line with fewer than three numbers, fails.
  if (read_line(s, line, sizeof(line)) <= 0 ||
      sscanf(line, "HTTP/%d.%d %d", &major, &minor, &status) != 3 ||
      status < 200 || status > 299) {
    ClosePublished(connection, s);
    return 0;
  }
  while (true) {
    // Header lines are read and dropped. A close here fails as well, since the answer is complete
    // only with its empty line.
    const int n = read_line(s, line, sizeof(line));
    if (n <= 0) {
      ClosePublished(connection, s);
      return 0;
    }
    if (line[0] == '\0')
      return s;  // The empty line ends the answer.
  }
}

void set_receive_timeout_for_testing(int seconds) {
  g_receive_timeout_seconds = seconds;
}

server_info* new_server_info() {
  // The parentheses zero all fields, so the host pointers start null and free_server_info works on
  // a struct that was never filled. Null is also the result when memory runs out.
  return new (std::nothrow) server_info();
}

void free_server_info(server_info* server) {
  if (!server)
    return;
  // connect_host is not freed, as it points at one of these two strings.
  free(server->server_host);
  free(server->proxy_host);
  delete server;
}

conn_buffer* new_conn_buffer(int32_t size) {
  conn_buffer* connection = new (std::nothrow) conn_buffer();
  if (!connection)
    return nullptr;
  // The receive and wait functions turn away negative sockets but not 0, so the zeroed field is
  // not enough to mark "none" for them.
  connection->socket = -1;
  connection->buffer = static_cast<char*>(net_calloc(size));
  if (!connection->buffer) {
    delete connection;
    return nullptr;
  }
  connection->buffer_size = size;
  return connection;
}

void free_conn_buffer(conn_buffer* connection) {
  if (!connection)
    return;
  // The socket is not closed here; the caller has to do that before the number is lost with the
  // struct.
  free(connection->buffer);
  delete connection;
}

void set_serverinfo(server_info* server,
                    int32_t proxy_port,
                    const char* host,
                    int32_t port,
                    const char* proxy_host,
                    int32_t default_port) {
  if (!server) {
    print_message(MSGL_ERROR, "set_serverinfo: argument NULL\n");
    return;
  }
  net_set_text(&server->server_host, host);
  // Port 0 stands for "not given" and takes the default, for example 80 from
  // set_http_proxy_serverinfo.
  server->server_port = port ? port : default_port;
  if (proxy_host) {
    net_set_text(&server->proxy_host, proxy_host);
    server->proxy_port = proxy_port;
    // Taken after net_set_text, which gets the field's address and may change the pointer. Code
    // that replaces a host string later must also set connect_host again.
    server->connect_host = server->proxy_host;
    server->connect_port = server->proxy_port;
  } else {
    net_set_text(&server->proxy_host, nullptr);
    // Clearing the proxy lets a struct that once used one be set again for a direct connection.
    server->proxy_port = 0;
    server->connect_host = server->server_host;
    server->connect_port = server->server_port;
  }
}

void set_http_proxy_serverinfo(server_info* server,
                               const char* host,
                               int32_t port,
                               const char* proxy) {
  if (!proxy) {
    set_serverinfo(server, 0, host, port, nullptr, 80);
    return;
  }
  std::string proxy_host;
  int proxy_port = 0;
  bool port_given = false;
  if (parsed_url* url = parse_url(proxy)) {
    // The cache hands the configured address over as a URL.
    proxy_host = url->host ? url->host : "";
    proxy_port = url->port;
    port_given = url->rest && url->host && strchr(url->rest, ':') != nullptr;
    free_url(url);
  } else {
    // Text that does not parse as a URL is read as "host[:port]": "box:3128" gives "box" and 3128.
    const char* colon = strchr(proxy, ':');
    port_given = colon != nullptr;
    proxy_host = colon ? std::string(proxy, colon - proxy) : proxy;
    proxy_port = colon ? atoi(colon + 1) : 0;
  }
  if (!port_given) {
    print_message(MSGL_NORMAL, "proxy port not specified, assuming %d\n",
                  kHttpProxyDefaultPort);
  }
  // The port value decides, not port_given, which only controls the message. Text such as
  // "box:abc" converts to 0 and so gets 8080 too.
  if (proxy_port == 0)
    proxy_port = kHttpProxyDefaultPort;
  set_serverinfo(server, proxy_port, host, port, proxy_host.c_str(), 80);
}

int connect_tcp(const char* host,
                int port,
                double timeout_seconds,
                conn_buffer* connection) {
  if (port > 65535) {
    print_message(MSGL_ERROR, "port number %d not valid\n", port);
    return -1;
  }
  if (!host || (connection && connection->aborted))
    return -1;
  std::string to_host(host);
  int to_port = port;
  // The mapping changes only where the socket goes; the messages below still name the caller's
  // host and port.
  MapConnectTo(host, port, &to_host, &to_port);
  addrinfo hints;
  memset(&hints, 0, sizeof(hints));
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* addresses = nullptr;
  const std::string port_text = std::to_string(to_port);
  // The lookup runs before the waits begin, so |timeout_seconds| does not cover it.
  const int lookup =
      getaddrinfo(to_host.c_str(), port_text.c_str(), &hints, &addresses);
  if (lookup != 0 || !addresses) {
    print_message(MSGL_ERROR, "Host [ %s ] not found. (%s)\n", host,
                  gai_strerror(lookup));
    if (addresses)
      freeaddrinfo(addresses);
    return -1;
  }
  const int s = socket(addresses->ai_family, addresses->ai_socktype,
                       addresses->ai_protocol);
  if (s < 0) {
    freeaddrinfo(addresses);
    return -1;
  }
  int previous = -1;
  // Publishing before connect lets another thread reach the attempt while it is pending. The
  // socket found there is kept, to be put back later.
  if (connection)
    previous = connection->socket.exchange(s);
  // The earlier socket is restored before |s| is closed, because the system may hand out the
  // closed number again at once.
  auto fail = [&]() {
    if (connection)
      connection->socket = previous;
    closesocket(s);
    freeaddrinfo(addresses);
    return -1;
  };
  // Non-blocking mode makes connect return immediately, leaving the waiting to select, where it
  // can be bounded and interrupted.
  ULONG on = 1;
  if (ioctlsocket(s, FIONBIO, &on) != 0)
    return fail();
  if (connect(s, addresses->ai_addr, addresses->ai_addrlen) != 0 &&
      WSAGetLastError() != WSAEWOULDBLOCK) {
    print_system_error("connect() failed");
    return fail();
  }
  const double slice = timeout_seconds / kConnectWaits;
  int waits = 0;
  while (true) {
    if (connection && connection->aborted)
      return fail();
    fd_set writable;
    // select overwrites the set and may change the time value, so both are built anew in each
    // round.
    FD_ZERO(&writable);
    FD_SET(s, &writable);
    timeval wait = ToTimeval(slice);
    const int ready = select(s + 1, nullptr, &writable, nullptr, &wait);
    if (ready < 0) {
      print_message(MSGL_ERROR, "select() failed\n");
      return fail();
    }
    if (ready > 0)
      break;
    // The fifth empty wait gives up, after four printed dots.
    if (++waits >= kConnectWaits) {
      print_message(MSGL_ERROR, "timeout!\n");
      return fail();
    }
    print_message(MSGL_NORMAL, ".");
  }
  // A refused or aborted attempt also wakes the wait; only a clean one is a
  // connection.
  int error = 0;
  socklen_t error_length = sizeof(error);
  if (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &error_length) != 0 ||
      error != 0 || (connection && connection->aborted)) {
    print_message(MSGL_ERROR, "connect to %s:%d failed: %s\n", host, port,
                  strerror(error));
    return fail();
  }
  // Back to blocking mode, on which SendAll depends: it makes a single send call and treats a
  // short count as failure.
  ULONG off = 0;
  if (ioctlsocket(s, FIONBIO, &off) != 0)
    return fail();
  print_message(MSGL_NORMAL, "  connected!\n");
  // A connection without a socket keeps the new one published, so an abort
  // reaches whatever the caller waits for next on it (a proxy's answer, the
  // first reply); one that has its socket (an FTP control connection
  // opening its data connection) gets it back.
  if (connection && previous > 0)
    connection->socket = previous;
  freeaddrinfo(addresses);
  return s;
}

// A closed peer also makes a socket readable, so a positive result can be followed by a receive of
// 0 bytes. A time-out of 0 only polls.
int stream_check_data(double timeout_seconds, int socket) {
  if (socket < 0)
    return -1;
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(socket, &readable);
  timeval wait = ToTimeval(timeout_seconds);
  const int ready = select(socket + 1, &readable, nullptr, nullptr, &wait);
  if (ready == SOCKET_ERROR) {
    print_system_error("stream_check_data: select() failed");
    return -1;
  }
  return ready;
}

int sock_check_data(net_stream* stream, double timeout_seconds) {
  // select cannot see pushed-back bytes. Without this check a caller could wait for the network
  // while data is already at hand.
  if (stream->connection->pushback_count > 0)
    return 1;
  return stream_check_data(timeout_seconds, stream->connection->socket);
}

int receive_data(char* buffer, int socket, int size) {
  if (socket < 0)
    return -1;
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(socket, &readable);
  timeval wait = ToTimeval(g_receive_timeout_seconds);
  const int ready = select(socket + 1, &readable, nullptr, nullptr, &wait);
  if (ready == SOCKET_ERROR) {
    print_system_error("select() failed");
    return -1;
  }
  // A time-out is reported as -1, because 0 already means that the peer closed.
  if (ready == 0) {
    print_message(MSGL_ERROR, "timeout!! could not receive data\n");
    return -1;
  }
  const int n = static_cast<int>(recv(socket, buffer, size, 0));
  if (n < 0) {
    print_system_error("recv() failed");
    return -1;
  }
  return n;
}

int send_data(int socket, const char* bytes, int length) {
  // MSG_NOSIGNAL turns a write to a closed peer into an error result instead of a signal that
  // would end the process. The count returned may be below |length|.
  return static_cast<int>(send(socket, bytes, length, MSG_NOSIGNAL));
}

// Blocks until |length| bytes are there. An error gives -1, even if pushed-back bytes were taken.
// At end of stream the result is the pushed-back count alone: with 10 wanted, 3 pushed back and 4
// received before the close, it is 3.
int read_data(net_stream* stream, int length, char* buffer) {
  conn_buffer* connection = stream->connection;
  const int from_pushback = TakePushback(connection, length, buffer);
  int got = from_pushback;
  while (got < length) {
    const int n = receive_data(buffer + got, connection->socket, length - got);
    if (n < 0)
      return -1;
    if (n == 0) {
      print_message(MSGL_NORMAL, "met EOF when %d bytes are to come\n",
                    length - from_pushback);
      return from_pushback;
    }
    got += n;
  }
  return length;
}

int recv_data(net_stream* stream, int length, char* buffer) {
  conn_buffer* connection = stream->connection;
  const int from_pushback = TakePushback(connection, length, buffer);
  // With some bytes in hand the socket is only polled, so the caller never waits for more than it
  // already has. For 100 wanted, 20 held and 50 ready, the result is 70; with nothing ready it is
  // 20. With none held, receive_data waits up to its time-out.
  if (from_pushback == length ||
      (from_pushback > 0 && stream_check_data(0, connection->socket) <= 0)) {
    return from_pushback;
  }
  const int n = receive_data(buffer + from_pushback, connection->socket,
                             length - from_pushback);
  if (n < 0)
    return -1;
  return from_pushback + n;
}

// Puts bytes back in front of those still held, so the next read returns them first. With "DEF"
// held, giving back "BC" leaves "BCDEF" at offset 0.
void unread_data(net_stream* stream, int length, const char* bytes) {
  conn_buffer* connection = stream->connection;
  if (length <= 0)
    return;
  // The held count is compared, not the offset, since the move below reclaims the space before it.
  // When the bytes do not fit, none are stored and the held ones stay as they were.
  if (connection->pushback_count + length > connection->buffer_size) {
    print_message(MSGL_ERROR, "unread_data: pushback buffer full\n");
    return;
  }
  // Held bytes move to the start first, so the new ones fit in front.
  memmove(connection->buffer + length,
          connection->buffer + connection->pushback_offset,
          connection->pushback_count);
  // |bytes| must not point into the connection's own buffer: the move above has already shifted
  // its contents.
  memcpy(connection->buffer, bytes, length);
  connection->pushback_offset = 0;
  connection->pushback_count += length;
}

// Success is a result above 0. Bad arguments and a refusal by the proxy give 0, while a failure to
// reach the proxy gives -1, so callers have to treat both as failure.
int connect_via_proxy(conn_buffer* connection,
                      const char* target_host,
                      int target_port,
                      const char* proxy_host,
                      int proxy_port,
                      const char* proxy_user,
                      const char* proxy_password,
                      int kind) {
  if (!proxy_host || !target_host || target_port <= 0)
    return 0;
  if (kind != PROXY_SOCKS5 && kind != PROXY_HTTP_CONNECT)
    return 0;
  const int default_port =
      kind == PROXY_SOCKS5 ? kSocksDefaultPort : kHttpProxyDefaultPort;
  // Proxy port 0 selects the usual one for the kind, 1080 or 8080. connect_tcp publishes the
  // socket, so an abort also reaches the handshake that follows.
  const int s = connect_tcp(proxy_host, proxy_port ? proxy_port : default_port,
                            kConnectTimeoutSeconds, connection);
  if (s < 0)
    return s;
  return kind == PROXY_SOCKS5
             ? socks5_handshake(connection, s, target_host, target_port,
                                proxy_user, proxy_password)
             : http_connect_handshake(connection, s, target_host, target_port,
                                      proxy_user, proxy_password);
}

int listen_tcp(int family, int port) {
  if (port > 65535) {
    print_message(MSGL_ERROR, "internal: invalid port number\n");
    return -1;
  }
  addrinfo hints;
  memset(&hints, 0, sizeof(hints));
  hints.ai_family = family;
  hints.ai_socktype = SOCK_STREAM;
  // With a null host, AI_PASSIVE yields the wildcard address, so callers are accepted on all local
  // interfaces. Port 0 lets the system choose a free port.
  hints.ai_flags = AI_PASSIVE;
  addrinfo* addresses = nullptr;
  const std::string port_text = std::to_string(port);
  if (getaddrinfo(nullptr, port_text.c_str(), &hints, &addresses) != 0 ||
      !addresses) {
    print_system_error("getaddrinfo() failed");
    return -1;
  }
  const int s = socket(addresses->ai_family, addresses->ai_socktype,
                       addresses->ai_protocol);
  if (s < 0) {
    print_system_error("socket() failed");
    freeaddrinfo(addresses);
    return -1;
  }
  if (bind(s, addresses->ai_addr, addresses->ai_addrlen) != 0) {
    print_system_error("bind() failed");
    closesocket(s);
    freeaddrinfo(addresses);
    return -1;
  }
  freeaddrinfo(addresses);
  // The backlog of 1 suits a listener that expects a single caller.
  if (listen(s, 1) != 0) {
    print_system_error("listen() failed");
    closesocket(s);
    return -1;
  }
  return s;
}

int accept_tcp(int listening_socket) {
  // Without a caller in time nothing is accepted: accept would block.
  if (stream_check_data(g_receive_timeout_seconds, listening_socket) <= 0)
    return -1;
  // The listening socket stays open and remains the caller's to close.
  const int s = accept(listening_socket, nullptr, nullptr);
  if (s < 0) {
    print_system_error("accept() failed");
    return -1;
  }
  return s;
}

int read_line(int socket, char* line, int capacity) {
  int length = 0;
  line[0] = '\0';
  while (length < capacity - 1) {
    char c = 0;
    // One byte per call keeps everything after the line in the socket for the next reader. The
    // time-out therefore applies to each byte, not to the line.
    const int n = receive_data(&c, socket, 1);
    if (n < 0)
      return -1;
    // Only a close before the first byte is a clean end; a line cut short is an error.
    if (n == 0)
      return length == 0 ? 0 : -1;
    // CR must be followed at once by LF, or the line fails. An LF without a CR before it is stored
    // as an ordinary character.
    if (c == '\r') {
      const int next = receive_data(&c, socket, 1);
      if (next <= 0 || c != '\n')
        return -1;
      line[length] = '\0';
      // The count includes the two end bytes, so "OK" gives 4 and an empty line gives 2, distinct
      // from the 0 of a closed peer.
      return length + 2;
    }
    line[length++] = c;
    line[length] = '\0';
  }
  // The buffer filled before an end was found. The bytes read are gone from the socket, so the
  // caller cannot retry the line with a larger buffer.
  return -1;
}
