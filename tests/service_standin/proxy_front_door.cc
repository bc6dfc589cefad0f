/*
 * Runs an HTTP proxy on a loopback port that leads requests to local servers. One thread accepts,
 * and each connection gets a thread in Serve, which reads a request head, asks |route_| for the
 * local port of the host, and relays bytes until both sides are done. A CONNECT is tunnelled as it
 * is, or, for port 443 after TerminateTls, decrypted here and passed on as plain HTTP. |lock_|
 * guards the request log, the open sockets, the threads and |stopping_|. |tls_| is read without
 * it, so TerminateTls belongs before Start.
 */
#include "service_standin/proxy_front_door.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <utility>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

namespace service_standin {

namespace {

// A request head larger than this is refused.
const size_t kMaxHead = 64 * 1024;

// A send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a peer that has gone
// into an error return instead of a SIGPIPE that would end the process.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR)
      continue;
    if (sent <= 0)
      return false;
    data += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

bool WriteAll(int fd, const std::string& text) {
  return WriteAll(fd, text.data(), text.size());
}

// Reads (with |read|: bytes, 0 at the end, -1 on an error) until the end
// of the head; what came after it stays in |rest|.
typedef std::function<long(char* buffer, size_t size)> Reader;
// Fails when the input ends first or the size limit is reached.
bool ReadHead(const Reader& read, std::string* head, std::string* rest) {
  std::string bytes;
  char buffer[4096];
  while (bytes.size() < kMaxHead) {
    // The search covers all the bytes so far, because the blank line may be split between two
    // reads.
    size_t end = bytes.find("\r\n\r\n");
    if (end != std::string::npos) {
      *head = bytes.substr(0, end + 4);
      *rest = bytes.substr(end + 4);
      return true;
    }
    long got = read(buffer, sizeof(buffer));
    if (got <= 0)
      return false;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return false;
}

Reader SocketReader(int fd) {
  return [fd](char* buffer, size_t size) -> long {
    for (;;) {
      ssize_t got = recv(fd, buffer, size, 0);
      if (got < 0 && errno == EINTR)
        continue;
      return static_cast<long>(got);
    }
  };
}

// The parts of a request line.
struct RequestLine {
  std::string method, target, version;
};

// Cuts at the first and the last space, so a target that contains spaces stays whole. With fewer
// than two spaces the target and version stay empty, which Serve answers as a bad request.
RequestLine ParseRequestLine(const std::string& head) {
  RequestLine parts;
  std::string line = head.substr(0, head.find("\r\n"));
  size_t space1 = line.find(' ');
  size_t space2 = line.rfind(' ');
  parts.method = line.substr(0, space1);
  if (space1 < space2) {
    parts.target = line.substr(space1 + 1, space2 - space1 - 1);
    parts.version = line.substr(space2 + 1);
  }
  return parts;
}

// A query's second "?" (a browser leaves it so) escaped, as the server
// library takes only one.
std::string OneQuestionMark(const std::string& target) {
  size_t first = target.find('?');
  if (first == std::string::npos)
    return target;
  std::string out = target.substr(0, first + 1);
  for (size_t i = first + 1; i < target.size(); ++i) {
    if (target[i] == '?')
      out += "%3F";
    else
      out += target[i];
  }
  return out;
}

bool SslWriteAll(SSL* ssl, const char* data, size_t size) {
  while (size > 0) {
    int sent = SSL_write(ssl, data, static_cast<int>(size));
    if (sent <= 0)
      return false;
    data += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

// The decrypted request to |upstream| and its answer back over |ssl|,
// until the upstream ends its answer.
void RelayTls(SSL* ssl, int client, int upstream) {
  bool client_open = true;
  char buffer[16 * 1024];
  for (;;) {
    pollfd fds[2] = {{client, static_cast<short>(client_open ? POLLIN : 0), 0},
                     {upstream, POLLIN, 0}};
    // Bytes the TLS library has already decrypted do not show on the socket, so waiting in poll
    // while some are pending could hang. In that case poll is skipped, |revents| stays 0 and the
    // upstream gets its turn in a later round.
    if (!(client_open && SSL_pending(ssl) > 0) && poll(fds, 2, -1) < 0) {
      if (errno == EINTR)
        continue;
      return;
    }
    if (client_open &&
        (SSL_pending(ssl) > 0 || (fds[0].revents & (POLLIN | POLLHUP)))) {
      int got = SSL_read(ssl, buffer, sizeof(buffer));
      if (got > 0) {
        if (!WriteAll(upstream, buffer, static_cast<size_t>(got)))
          return;
      } else {
        // The client's end is passed on as a half close, so the upstream sees the end of the
        // request and can still finish its answer.
        client_open = false;
        shutdown(upstream, SHUT_WR);
      }
    }
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t got = recv(upstream, buffer, sizeof(buffer), 0);
      if (got < 0 && errno == EINTR)
        continue;
      // The end of the upstream's answer ends the relay, whether or not the client is still open.
      if (got <= 0 || !SslWriteAll(ssl, buffer, static_cast<size_t>(got)))
        return;
    }
  }
}

// "host:port" or "[v6]:port"; |default_port| when no port is given.
bool SplitHostPort(const std::string& text,
                   int default_port,
                   std::string* host,
                   int* port) {
  // In "[::1]" the last colon lies before the bracket and belongs to the address, so the default
  // port applies; in "[::1]:8080" it lies after it and gives 8080.
  size_t colon = text.rfind(':');
  size_t bracket = text.rfind(']');
  if (colon == std::string::npos ||
      (bracket != std::string::npos && colon < bracket)) {
    *host = text;
    *port = default_port;
  } else {
    *host = text.substr(0, colon);
    *port = atoi(text.c_str() + colon + 1);
  }
  if (host->size() >= 2 && host->front() == '[' && host->back() == ']')
    *host = host->substr(1, host->size() - 2);
  // A port that is not a number is read as 0 and so refused here.
  return !host->empty() && *port > 0 && *port < 65536;
}

// Returns a connected socket that the caller has to close, or -1.
int ConnectLoopback(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return -1;
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address))) {
    close(fd);
    return -1;
  }
  return fd;
}

// Copies both ways until both sides have finished sending (or one fails);
// an end of one direction is passed on as a half close.
void Relay(int a, int b) {
  bool open[2] = {true, true};  // a -> b, b -> a
  char buffer[16 * 1024];
  while (open[0] || open[1]) {
    pollfd fds[2] = {{a, static_cast<short>(open[0] ? POLLIN : 0), 0},
                     {b, static_cast<short>(open[1] ? POLLIN : 0), 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR)
        continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      // A direction that has ended is not read again, though poll may still report a hangup on its
      // socket.
      if (!open[i] || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      int from = i == 0 ? a : b;
      int to = i == 0 ? b : a;
      ssize_t got = recv(from, buffer, sizeof(buffer), 0);
      if (got < 0 && errno == EINTR)
        continue;
      if (got < 0)
        return;
      if (got == 0) {
        open[i] = false;
        // Only the sending side of |to| is closed, so the other direction runs on until its own
        // end.
        shutdown(to, SHUT_WR);
        continue;
      }
      if (!WriteAll(to, buffer, static_cast<size_t>(got)))
        return;
    }
  }
}

bool StartsWithNoCase(const std::string& line, const char* prefix) {
  return strncasecmp(line.c_str(), prefix, strlen(prefix)) == 0;
}

// The value of the head's field |name| ("host:"), empty without one.
std::string HeaderValue(const std::string& head, const char* name) {
  // |at| stands on the line break before a field, so the request line is skipped. The first
  // matching field wins, compared without regard to case.
  size_t at = head.find("\r\n");
  while (at != std::string::npos && at + 2 < head.size()) {
    size_t end = head.find("\r\n", at + 2);
    if (end == std::string::npos)
      break;
    std::string field = head.substr(at + 2, end - at - 2);
    if (StartsWithNoCase(field, name)) {
      size_t value = field.find_first_not_of(' ', strlen(name));
      return value == std::string::npos ? std::string() : field.substr(value);
    }
    at = end;
  }
  return std::string();
}

// The head of an absolute-form request in origin form, closing after the
// answer (the next request of the client comes on a new connection).
std::string OriginFormHead(const std::string& method,
                           const std::string& path,
                           const std::string& version,
                           const std::string& host_port,
                           const std::string& head) {
  std::string out = method + " " + path + " " + version + "\r\n";
  bool has_host = false;
  // The head comes from ReadHead and so holds at least one line break, which makes this search
  // succeed. It skips the old request line, which is replaced above.
  size_t at = head.find("\r\n") + 2;
  while (at < head.size()) {
    size_t end = head.find("\r\n", at);
    if (end == std::string::npos || end == at)
      break;
    std::string line = head.substr(at, end - at);
    at = end + 2;
    // These fields concern the connection between client and proxy. Passing them on would
    // contradict the "Connection: close" added at the end, which makes the upstream's close mark
    // the end of the answer.
    if (StartsWithNoCase(line, "proxy-connection:") ||
        StartsWithNoCase(line, "connection:") ||
        StartsWithNoCase(line, "keep-alive:")) {
      continue;
    }
    has_host = has_host || StartsWithNoCase(line, "host:");
    out += line + "\r\n";
  }
  // An old client may send no host field with an absolute target, so the authority from the target
  // fills it in.
  if (!has_host)
    out += "Host: " + host_port + "\r\n";
  return out + "Connection: close\r\n\r\n";
}

// The zero length tells the client not to wait for a body.
const char kBadGateway[] =
    "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n"
    "Connection: close\r\n\r\n";
const char kBadRequest[] =
    "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n"
    "Connection: close\r\n\r\n";

}  // namespace

ProxyFrontDoor::ProxyFrontDoor(Route route) : route_(std::move(route)) {}

// Stop joins the connection threads, so the TLS context is freed only after they have finished
// with it.
ProxyFrontDoor::~ProxyFrontDoor() {
  Stop();
  if (tls_)
    SSL_CTX_free(tls_);
}

// Takes the certificate and key as PEM text and sends the decrypted requests to |plain_port|. On
// failure it returns false and an earlier context stays in use.
bool ProxyFrontDoor::TerminateTls(const std::string& certificate_pem,
                                  const std::string& key_pem,
                                  int plain_port) {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  BIO* certificate_bio = BIO_new_mem_buf(
      certificate_pem.data(), static_cast<int>(certificate_pem.size()));
  BIO* key_bio =
      BIO_new_mem_buf(key_pem.data(), static_cast<int>(key_pem.size()));
  X509* certificate =
      certificate_bio
          ? PEM_read_bio_X509(certificate_bio, nullptr, nullptr, nullptr)
          : nullptr;
  EVP_PKEY* key =
      key_bio ? PEM_read_bio_PrivateKey(key_bio, nullptr, nullptr, nullptr)
              : nullptr;
  bool made = context && certificate && key &&
              SSL_CTX_use_certificate(context, certificate) == 1 &&
              SSL_CTX_use_PrivateKey(context, key) == 1;
  // The context holds its own references to the certificate and key, so the local ones are
  // released whether or not it worked. These calls accept null, which covers a step that failed
  // above.
  X509_free(certificate);
  EVP_PKEY_free(key);
  BIO_free(certificate_bio);
  BIO_free(key_bio);
  if (!made) {
    SSL_CTX_free(context);
    return false;
  }
  if (tls_)
    SSL_CTX_free(tls_);
  tls_ = context;
  tls_plain_port_ = plain_port;
  return true;
}

// On false the descriptors opened so far are left for Stop to close.
bool ProxyFrontDoor::Start() {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0 || pipe2(wake_, O_CLOEXEC))
    return false;
  sockaddr_in address = {};
  // The port stays 0, so the system picks a free one, and getsockname reads it back for |port_|.
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) ||
      listen(listener_, 64) ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size)) {
    return false;
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { Accept(); });
  return true;
}

void ProxyFrontDoor::Stop() {
  if (acceptor_.joinable()) {
    // The byte wakes the accepting thread from its poll. It is joined first so that no new
    // connection can appear while the others are being ended.
    char byte = 0;
    (void)!write(wake_[1], &byte, 1);
    acceptor_.join();
  }
  std::vector<std::thread> connections;
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
    // The sockets are shut down, not closed: that wakes threads blocked in a read or poll, while
    // each thread stays the one to close its own.
    for (int fd : sockets_)
      shutdown(fd, SHUT_RDWR);
    connections.swap(connections_);
  }
  // Joined outside the lock, because Serve takes the lock before it finishes and would otherwise
  // wait for this thread forever.
  for (std::thread& connection : connections)
    connection.join();
  for (int* fd : {&listener_, &wake_[0], &wake_[1]}) {
    if (*fd >= 0)
      close(*fd);
    *fd = -1;
  }
}

std::vector<std::string> ProxyFrontDoor::Requests() {
  std::lock_guard<std::mutex> hold(lock_);
  return requests_;
}

void ProxyFrontDoor::Accept() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR)
      return;
    // The wake pipe is looked at before the listener, so a stop wins over a client that is
    // waiting.
    if (fds[1].revents)
      return;
    if (!(fds[0].revents & POLLIN))
      continue;
    int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
      continue;
    // The socket and its thread are recorded under one hold, so Stop sees both or neither. The new
    // thread can also not log or clean up before that is done.
    std::lock_guard<std::mutex> hold(lock_);
    if (stopping_) {
      close(client);
      return;
    }
    sockets_.push_back(client);
    connections_.emplace_back([this, client] { Serve(client); });
  }
}

int ProxyFrontDoor::OpenUpstream(int port) {
  int upstream = ConnectLoopback(port);
  if (upstream < 0)
    return -1;
  std::lock_guard<std::mutex> hold(lock_);
  // Stop may have gone through |sockets_| before this one was added. Shutting it down here makes
  // the relay end at once, and it is still recorded and returned so that Serve closes it.
  if (stopping_)
    shutdown(upstream, SHUT_RDWR);
  sockets_.push_back(upstream);
  return upstream;
}

void ProxyFrontDoor::Serve(int client) {
  int upstream = -1;
  std::string head, rest;
  if (ReadHead(SocketReader(client), &head, &rest)) {
    RequestLine line = ParseRequestLine(head);
    {
      // Logged before the target is checked or routed, so refused requests appear too. Requests
      // inside a terminated TLS connection are not logged; only their CONNECT is.
      std::lock_guard<std::mutex> hold(lock_);
      requests_.push_back(line.method + " " + line.target);
    }
    const std::string kHttp = "http://";
    bool tunnel = line.method == "CONNECT";
    std::string authority, path = "/";
    if (tunnel) {
      authority = line.target;
    } else if (line.target.compare(0, kHttp.size(), kHttp) == 0) {
      size_t slash = line.target.find('/', kHttp.size());
      authority = line.target.substr(kHttp.size(), slash == std::string::npos
                                                       ? std::string::npos
                                                       : slash - kHttp.size());
      if (slash != std::string::npos)
        path = line.target.substr(slash);
    }
    std::string host;
    int port = 0;
    int local = 0;
    bool valid = !authority.empty() &&
                 SplitHostPort(authority, tunnel ? 443 : 80, &host, &port);
    // Called on connection threads without the lock, so |route_| has to bear concurrent calls. A
    // result of 0 or less means no route.
    if (valid)
      local = route_(host, port);
    if (!valid) {
      WriteAll(client, kBadRequest);
    } else if (tunnel && port == 443 && tls_) {
      if (WriteAll(client, "HTTP/1.1 200 Connection established\r\n\r\n"))
        upstream = ServeTls(client);
    } else if (local <= 0 || (upstream = OpenUpstream(local)) < 0) {
      WriteAll(client, kBadGateway);
    } else {
      // The upstream is connected by now, so the client hears of an established tunnel only when
      // there is one, and otherwise gets the 502.
      bool sent =
          tunnel
              ? WriteAll(client, "HTTP/1.1 200 Connection established\r\n\r\n")
              : WriteAll(upstream,
                         OriginFormHead(line.method, path, line.version,
                                        authority, head));
      // |rest| is what arrived together with the head, such as the start of a body, and has to
      // reach the upstream before the relay adds more.
      if (sent && WriteAll(upstream, rest))
        Relay(client, upstream);
    }
  }
  std::lock_guard<std::mutex> hold(lock_);
  for (int fd : {client, upstream}) {
    if (fd < 0)
      continue;
    // Removing and closing under one hold keeps Stop from shutting down a descriptor number that
    // has been closed and reused for something else.
    sockets_.erase(std::remove(sockets_.begin(), sockets_.end(), fd),
                   sockets_.end());
    close(fd);
  }
}

// Returns the upstream socket, or -1, even when the relay failed, so that Serve can remove it from
// |sockets_| and close it.
int ProxyFrontDoor::ServeTls(int client) {
  int upstream = -1;
  SSL* ssl = SSL_new(tls_);
  if (!ssl)
    return -1;
  SSL_set_fd(ssl, client);
  std::string head, rest;
  Reader read = [ssl](char* buffer, size_t size) -> long {
    // SSL_read gives 0 or less at the end or on an error, and ReadHead stops on both.
    return SSL_read(ssl, buffer, static_cast<int>(size));
  };
  if (SSL_accept(ssl) == 1 && ReadHead(read, &head, &rest)) {
    RequestLine line = ParseRequestLine(head);
    const std::string authority = HeaderValue(head, "host:");
    upstream = OpenUpstream(tls_plain_port_);
    if (upstream >= 0 &&
        WriteAll(upstream,
                 OriginFormHead(line.method, OneQuestionMark(line.target),
                                line.version, authority, head)) &&
        WriteAll(upstream, rest)) {
      RelayTls(ssl, client, upstream);
    }
    SSL_shutdown(ssl);
  }
  // SSL_set_fd does not hand over the socket, so |client| stays open here and Serve closes it.
  SSL_free(ssl);
  return upstream;
}

}  // namespace service_standin
