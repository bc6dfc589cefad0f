// What a SOCKS5 or HTTP proxy answers when a network stream asks it for a
// tunnel: the first byte picks the proxy kind (bit 0) and whether the
// stream brings a user and password (bit 1), the rest is the answer.

#include <stddef.h>
#include <stdint.h>
#include <unistd.h>

#include "kestrel/media/net/net_connection.h"
#include "peer_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  PeerBytes peer(data + 1, size - 1, PeerBytes::Sends::kTaken);
  if (!peer.ok())
    return 0;
  const int socket = peer.Take();
  const bool credentials = data[0] & 2;
  const char* user = credentials ? "user" : nullptr;
  const char* password = credentials ? "secret" : nullptr;
  const int tunnel =
      data[0] & 1 ? http_connect_handshake(nullptr, socket, "media.invalid",
                                           554, user, password)
                  : socks5_handshake(nullptr, socket, "media.invalid", 554,
                                     user, password);
  // A refused tunnel is closed by the handshake.
  if (tunnel > 0)
    close(tunnel);
  else if (tunnel != 0)
    __builtin_trap();
  return 0;
}
