// Speaking to this process's own message socket as another process of the
// user would: for the tests and the fuzz harness that feed its server bytes.

#ifndef PLATFORM_USER_OWN_SOCKET_TEST_UTIL_H_
#define PLATFORM_USER_OWN_SOCKET_TEST_UTIL_H_

#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>

#include "platform/user/ipc_server.h"

namespace platform {
namespace user {

// A blocking connection to the process's own socket; -1 when there is none.
inline int ConnectToOwnSocket() {
  const std::string path = IpcServer::OwnSocketPath();
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof(address.sun_path))
    return -1;
  memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address),
                         sizeof(address)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace user
}  // namespace platform

#endif  // PLATFORM_USER_OWN_SOCKET_TEST_UTIL_H_
