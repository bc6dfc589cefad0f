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
#include <utility>

namespace service_standin {

namespace {

// A request head larger than this is refused.
const size_t kMaxHead = 64 * 1024;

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

// Reads until the end of the head; what came after it stays in |rest|.
bool ReadHead(int fd, std::string* head, std::string* rest) {
  std::string bytes;
  char buffer[4096];
  while (bytes.size() < kMaxHead) {
    size_t end = bytes.find("\r\n\r\n");
    if (end != std::string::npos) {
      *head = bytes.substr(0, end + 4);
      *rest = bytes.substr(end + 4);
      return true;
    }
    ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return false;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return false;
}

// "host:port" or "[v6]:port"; |default_port| when no port is given.
bool SplitHostPort(const std::string& text,
                   int default_port,
                   std::string* host,
                   int* port) {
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
  return !host->empty() && *port > 0 && *port < 65536;
}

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

// The head of an absolute-form request in origin form, closing after the
// answer (the next request of the client comes on a new connection).
std::string OriginFormHead(const std::string& method,
                           const std::string& path,
                           const std::string& version,
                           const std::string& host_port,
                           const std::string& head) {
  std::string out = method + " " + path + " " + version + "\r\n";
  bool has_host = false;
  size_t at = head.find("\r\n") + 2;
  while (at < head.size()) {
    size_t end = head.find("\r\n", at);
    if (end == std::string::npos || end == at)
      break;
    std::string line = head.substr(at, end - at);
    at = end + 2;
    if (StartsWithNoCase(line, "proxy-connection:") ||
        StartsWithNoCase(line, "connection:") ||
        StartsWithNoCase(line, "keep-alive:")) {
      continue;
    }
    has_host = has_host || StartsWithNoCase(line, "host:");
    out += line + "\r\n";
  }
  if (!has_host)
    out += "Host: " + host_port + "\r\n";
  return out + "Connection: close\r\n\r\n";
}

const char kBadGateway[] =
    "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n"
    "Connection: close\r\n\r\n";
const char kBadRequest[] =
    "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n"
    "Connection: close\r\n\r\n";

}  // namespace

ProxyFrontDoor::ProxyFrontDoor(Route route) : route_(std::move(route)) {}

ProxyFrontDoor::~ProxyFrontDoor() {
  Stop();
}

bool ProxyFrontDoor::Start() {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0 || pipe2(wake_, O_CLOEXEC))
    return false;
  sockaddr_in address = {};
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
    char byte = 0;
    (void)!write(wake_[1], &byte, 1);
    acceptor_.join();
  }
  std::vector<std::thread> connections;
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
    for (int fd : sockets_)
      shutdown(fd, SHUT_RDWR);
    connections.swap(connections_);
  }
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
    if (fds[1].revents)
      return;
    if (!(fds[0].revents & POLLIN))
      continue;
    int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
      continue;
    std::lock_guard<std::mutex> hold(lock_);
    if (stopping_) {
      close(client);
      return;
    }
    sockets_.push_back(client);
    connections_.emplace_back([this, client] { Serve(client); });
  }
}

void ProxyFrontDoor::Serve(int client) {
  int upstream = -1;
  std::string head, rest;
  if (ReadHead(client, &head, &rest)) {
    std::string line = head.substr(0, head.find("\r\n"));
    size_t space1 = line.find(' ');
    size_t space2 = line.rfind(' ');
    std::string method = line.substr(0, space1);
    std::string target =
        space1 < space2 ? line.substr(space1 + 1, space2 - space1 - 1) : "";
    std::string version = space1 < space2 ? line.substr(space2 + 1) : "";
    {
      std::lock_guard<std::mutex> hold(lock_);
      requests_.push_back(method + " " + target);
    }
    const std::string kHttp = "http://";
    bool tunnel = method == "CONNECT";
    std::string authority, path = "/";
    if (tunnel) {
      authority = target;
    } else if (target.compare(0, kHttp.size(), kHttp) == 0) {
      size_t slash = target.find('/', kHttp.size());
      authority = target.substr(kHttp.size(), slash == std::string::npos
                                                  ? std::string::npos
                                                  : slash - kHttp.size());
      if (slash != std::string::npos)
        path = target.substr(slash);
    }
    std::string host;
    int port = 0;
    int local = 0;
    if (!authority.empty() &&
        SplitHostPort(authority, tunnel ? 443 : 80, &host, &port)) {
      local = route_(host, port);
    }
    if (authority.empty()) {
      WriteAll(client, kBadRequest);
    } else if (local <= 0 || (upstream = ConnectLoopback(local)) < 0) {
      WriteAll(client, kBadGateway);
    } else {
      {
        std::lock_guard<std::mutex> hold(lock_);
        if (stopping_)
          shutdown(upstream, SHUT_RDWR);
        sockets_.push_back(upstream);
      }
      bool sent =
          tunnel
              ? WriteAll(client, "HTTP/1.1 200 Connection established\r\n\r\n")
              : WriteAll(upstream, OriginFormHead(method, path, version,
                                                  authority, head));
      if (sent && WriteAll(upstream, rest))
        Relay(client, upstream);
    }
  }
  std::lock_guard<std::mutex> hold(lock_);
  for (int fd : {client, upstream}) {
    if (fd < 0)
      continue;
    sockets_.erase(std::remove(sockets_.begin(), sockets_.end(), fd),
                   sockets_.end());
    close(fd);
  }
}

}  // namespace service_standin
