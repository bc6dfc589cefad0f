#include "kestrel/media/net/net_peers_test_util.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/temp_folder.h"

namespace {

// Listens on |port| (no address reuse, as most servers bind) and answers
// each connection with "ours", so a client can tell whose socket it reached.
constexpr char kGreeter[] = R"(import socket, sys
s = socket.socket()
s.bind(('127.0.0.1', int(sys.argv[1])))
s.listen(4)
while True:
    c, _ = s.accept()
    c.sendall(b'ours')
    c.close()
)";

// A socket listening on |port|, or -1.
int ListenOn(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(s, 4) != 0) {
    close(s);
    return -1;
  }
  return s;
}

// What the listener on |port| sends first.
std::string Greeting(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  std::string got;
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
    got = net_test::ReceiveUntil(s, "ours");
  }
  close(s);
  return got;
}

// Another process can take the free port a server is given before the
// server binds it. The server that then fails to bind is started again on
// another port; the other process's listener is never taken for it.
TEST(ChildServerTest, AServerWhosePortWasTakenStartsOnAnother) {
  test_support::TempFolder folder;
  const std::string script = folder.Path("greeter.py");
  net_test::WriteFileBytes(script, kGreeter);
  std::vector<int> offered;
  int taken = -1;
  net_test::ChildServer server;
  ASSERT_TRUE(server.Start([&](int port) -> std::vector<std::string> {
    offered.push_back(port);
    if (offered.size() == 1)
      taken = ListenOn(port);
    return {"/usr/bin/python3", script, std::to_string(port)};
  }));
  ASSERT_LE(0, taken);
  ASSERT_EQ(2u, offered.size());
  EXPECT_EQ(offered[1], server.port());
  EXPECT_EQ("ours", Greeting(server.port()));
  close(taken);

  // One that never listens anywhere is given up after a few tries.
  net_test::ChildServer failing;
  offered.clear();
  EXPECT_FALSE(failing.Start([&](int port) -> std::vector<std::string> {
    offered.push_back(port);
    return {"/bin/false"};
  }));
  EXPECT_LT(1u, offered.size());
}

}  // namespace
