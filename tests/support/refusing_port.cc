#include "support/refusing_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace test_support {

RefusingPort::RefusingPort() {
  socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0)
    return;
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  // Without SO_REUSEADDR here, no other socket can share the port, even one
  // that sets it.
  if (bind(socket_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
      getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) ==
          0) {
    port_ = ntohs(address.sin_port);
  }
}

RefusingPort::~RefusingPort() {
  if (socket_ >= 0)
    close(socket_);
}

}  // namespace test_support
