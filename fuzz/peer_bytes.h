// A connected socket that yields a fuzz input as everything a peer sent,
// then its end: lets a target run protocol code that reads from a socket.
// What the code sends back fails at once instead of filling a buffer, or,
// for code that stops when a send fails, is taken and dropped (a socket
// buffer's worth).

#ifndef FUZZ_PEER_BYTES_H_
#define FUZZ_PEER_BYTES_H_

#include <stddef.h>
#include <stdint.h>
#include <sys/socket.h>
#include <unistd.h>

class PeerBytes {
 public:
  // A socket buffer holds this much without a reader.
  static constexpr size_t kMaxSize = 64 * 1024;

  enum class Sends { kFail, kTaken };

  PeerBytes(const uint8_t* data, size_t size, Sends sends = Sends::kFail) {
    if (size > kMaxSize || socketpair(AF_UNIX, SOCK_STREAM, 0, ends_) != 0) {
      ends_[0] = ends_[1] = -1;
      return;
    }
    size_t sent = 0;
    while (sent < size) {
      const ssize_t n = send(ends_[1], data + sent, size - sent, MSG_NOSIGNAL);
      if (n <= 0)
        break;
      sent += static_cast<size_t>(n);
    }
    shutdown(ends_[1], sends == Sends::kFail ? SHUT_RDWR : SHUT_WR);
  }
  ~PeerBytes() {
    if (ends_[1] >= 0)
      close(ends_[1]);
  }
  PeerBytes(const PeerBytes&) = delete;
  PeerBytes& operator=(const PeerBytes&) = delete;

  bool ok() const { return ends_[0] >= 0; }
  // The reading end; whoever takes it closes it.
  int Take() {
    const int s = ends_[0];
    ends_[0] = -1;
    return s;
  }

 private:
  int ends_[2];
};

#endif  // FUZZ_PEER_BYTES_H_
