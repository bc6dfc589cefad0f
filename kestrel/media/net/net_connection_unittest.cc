/*
 * Checks connect_tcp, connect_via_proxy and the buffered stream reads against peers on loopback
 * ports. The direct tests cover failing and timed-out connects, pushed-back bytes, redirection
 * through an environment variable and waking a blocked receive from another thread. The proxy
 * tests tunnel to a scripted target that says hello, so receiving that text proves the whole path.
 * A failed connect_tcp gives -1, a failed connect_via_proxy 0.
 */
#include "kestrel/media/net/net_connection.h"

#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "gtest/gtest.h"
#include "kestrel/media/net/net_peers_test_util.h"
#include "kestrel/media/net/net_stream.h"
#include "platform/winsock.h"
#include "support/refusing_port.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace {

using net_test::ChildServer;
using net_test::ScriptedPeer;

// Owns a base stream for tests that call the socket functions themselves. The test stores its
// socket in the stream's connection; the destructor closes it before freeing the stream through
// which it is reached, and skips the -1 of a failed connect.
class NetStreamHolder {
 public:
  NetStreamHolder() : stream_(new_net_stream_base(nullptr, nullptr)) {}
  ~NetStreamHolder() {
    if (stream_->connection->socket > 0)
      closesocket(stream_->connection->socket);
    free_net_stream_base(stream_);
  }
  net_stream* get() { return stream_; }

 private:
  net_stream* stream_;
};

// An echo of "hello" for each connection, then close.
void SayHello(int s, int) {
  // Sent without waiting for client bytes. Returning lets ScriptedPeer close the socket, which
  // ends the loop in ReceiveAll.
  net_test::SendText(s, "hello");
}

// Collects bytes until receive_data gives 0 or less, so a close and an error end it alike; the
// caller still closes the socket.
std::string ReceiveAll(int s) {
  std::string received;
  char buffer[256];
  while (true) {
    const int n = receive_data(buffer, s, sizeof(buffer));
    if (n <= 0)
      break;
    received.append(buffer, n);
  }
  return received;
}

TEST(NetConnectionTest, ConnectFailuresEndWithoutWaiting) {
  const test_support::RefusingPort closed;
  const auto start = std::chrono::steady_clock::now();
  testing::internal::CaptureStderr();
  EXPECT_EQ(-1, connect_tcp("127.0.0.1", closed.port(), 12.0, nullptr));
  EXPECT_EQ(-1, connect_tcp("no-such-host.invalid", 80, 12.0, nullptr));
  // Ports are 16 bits wide, so 70000 is above the largest, 65535.
  EXPECT_EQ(-1, connect_tcp("127.0.0.1", 70000, 12.0, nullptr));
  const std::string log = testing::internal::GetCapturedStderr();
  // A wait would take a whole connect time-out; a loaded machine only adds
  // far less than that.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(12));
  EXPECT_NE(std::string::npos,
            log.find("Host [ no-such-host.invalid ] not found."));
  EXPECT_NE(std::string::npos, log.find("port number 70000 not valid"));
}

TEST(NetConnectionTest, SilentServerTimesOutAfterFiveWaits) {
  // A listener whose queue is full drops further connection requests.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address;
  memset(&address, 0, sizeof(address));
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address),
                    sizeof(address)));
  // Even with a backlog of 0 Linux queues a connection, so four fillers are more than it holds.
  ASSERT_EQ(0, listen(listener, 0));
  socklen_t length = sizeof(address);
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const int port = ntohs(address.sin_port);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    // Non-blocking, since a connect whose request is dropped would otherwise hold up the loop.
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    fillers.push_back(s);
  }
  testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  // The 1.0 s is split over five waits of 200 ms, so the connect takes about a second; a full
  // time-out per wait would take 5 s.
  EXPECT_EQ(-1, connect_tcp("127.0.0.1", port, 1.0, nullptr));
  const auto took = std::chrono::steady_clock::now() - start;
  const std::string log = testing::internal::GetCapturedStderr();
  // Five slices of the time-out, not five whole time-outs (5 s or more).
  EXPECT_GE(took, std::chrono::milliseconds(950));
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_NE(std::string::npos, log.find("....timeout!\n")) << log;
  for (int s : fillers)
    close(s);
  close(listener);
}

TEST(NetConnectionTest, PushbackComesFirstAndShortReadsSayWhy) {
  // The peer stays silent until it reads "go", so the first receive below can only be served from
  // pushed-back bytes. After "abc" the handler returns and the socket is closed.
  ScriptedPeer peer([](int s, int) {
    net_test::ReceiveUntil(s, "go");
    net_test::SendText(s, "abc");
  });
  NetStreamHolder holder;
  net_stream* stream = holder.get();
  stream->connection->socket =
      connect_tcp("127.0.0.1", peer.port(), 12.0, stream->connection);
  ASSERT_GT(stream->connection->socket, 0);

  // Ten bytes held and nothing ready on the socket yet: they come at once.
  unread_data(stream, 10, "0123456789");
  char buffer[100];
  // recv_data returns what is there, 10 of the 100 bytes asked for, without waiting for more.
  EXPECT_EQ(10, recv_data(stream, 100, buffer));
  EXPECT_EQ("0123456789", std::string(buffer, 10));

  // Three bytes arrive, then the peer closes before the other five.
  send_data(stream->connection->socket, "go", 2);
  testing::internal::CaptureStderr();
  // Here read_data is all or nothing: 3 of 8 bytes before the close give 0, and the message names
  // the 8 requested, not the 5 missing.
  EXPECT_EQ(0, read_data(stream, 8, buffer));
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find(
                                   "met EOF when 8 bytes are to come"));
}

TEST(NetConnectionTest, UnreadBytesGoInFrontOfHeldOnes) {
  NetStreamHolder holder;
  net_stream* stream = holder.get();
  unread_data(stream, 3, "def");
  char buffer[8];
  ASSERT_EQ(1, read_data(stream, 1, buffer));
  // One byte was read, so "ef" is still held and "abc" goes before it. The 5 bytes asked for next
  // are exactly those held, so no connected socket is needed.
  unread_data(stream, 3, "abc");
  ASSERT_EQ(5, read_data(stream, 5, buffer));
  EXPECT_EQ("abcef", std::string(buffer, 5));
}

TEST(NetConnectionTest, ConnectToVariableRedirectsConnections) {
  ScriptedPeer peer(SayHello);
  // Entries are host:port:new host:new port, separated by commas. The first names another host and
  // must be passed over; the second matches despite the space after the comma.
  test_support::ScopedEnvironment route(
      "QIRVO_CONNECT_TO",
      "other.example:1:127.0.0.1:1, music.example:80:127.0.0.1:" +
          std::to_string(peer.port()));
  const int s = connect_tcp("music.example", 80, 12.0, nullptr);
  ASSERT_GT(s, 0);
  EXPECT_EQ("hello", ReceiveAll(s));
  closesocket(s);
}

TEST(NetConnectionTest, AbortWakesAWaitingReceive) {
  ScriptedPeer peer([](int s, int) { net_test::ReceiveUntil(s, "never"); });
  NetStreamHolder holder;
  net_stream* stream = holder.get();
  stream->connection->socket =
      connect_tcp("127.0.0.1", peer.port(), 12.0, stream->connection);
  // The 100 ms give the main thread time to enter recv_data before the abort.
  std::thread aborter([stream]() {
    usleep(100 * 1000);
    net_stream_abort(stream);
  });
  const auto start = std::chrono::steady_clock::now();
  char buffer[16];
  EXPECT_LE(recv_data(stream, sizeof(buffer), buffer), 0);
  // Not woken, the receive would end at its own time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            std::chrono::seconds(kReceiveTimeoutSeconds));
  // Must come before the holder frees the stream the thread uses. A fatal ASSERT above would
  // return past this join, and destroying a joinable std::thread ends the program.
  aborter.join();
  // The abort outlasts the receive: a new connect on the same connection fails although the peer
  // still listens.
  EXPECT_EQ(-1,
            connect_tcp("127.0.0.1", peer.port(), 12.0, stream->connection));
}

// Skips its tests unless both proxy programs are installed, though each test starts only one kind.
// A skip in SetUp keeps the test body from running.
class ProxyTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!net_test::HaveProgram("/usr/bin/microsocks") ||
        !net_test::HaveProgram("/usr/bin/tinyproxy")) {
      GTEST_SKIP() << "microsocks or tinyproxy is not installed "
                      "(scripts/install-deps.sh installs them)";
    }
  }
  test_support::TempFolder folder_;
};

TEST_F(ProxyTest, Socks5TunnelsWithAndWithoutAPassword) {
  ScriptedPeer target(SayHello);
  ChildServer open_proxy;
  ASSERT_TRUE(net_test::StartSocksProxy(&open_proxy, "", ""));
  ChildServer locked_proxy;
  ASSERT_TRUE(net_test::StartSocksProxy(&locked_proxy, "ann", "pw"));
  struct Case {
    const char* name;
    int proxy_port;
    const char* user;
    const char* password;
    bool connects;
  } cases[] = {
      {"no authentication", open_proxy.port(), nullptr, nullptr, true},
      {"password", locked_proxy.port(), "ann", "pw", true},
      {"wrong password", locked_proxy.port(), "ann", "nope", false},
      {"password missing", locked_proxy.port(), nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int s =
        connect_via_proxy(nullptr, "127.0.0.1", target.port(), "127.0.0.1",
                          c.proxy_port, c.user, c.password, PROXY_SOCKS5);
    if (!c.connects) {
      EXPECT_EQ(0, s);
      continue;
    }
    ASSERT_GT(s, 0);
    EXPECT_EQ("hello", ReceiveAll(s));
    closesocket(s);
  }
  // A target port of 0 fails even through the open proxy that served the first case.
  EXPECT_EQ(
      0, connect_via_proxy(nullptr, "127.0.0.1", 0, "127.0.0.1",
                           open_proxy.port(), nullptr, nullptr, PROXY_SOCKS5));
  EXPECT_EQ(0,
            connect_via_proxy(nullptr, "127.0.0.1", target.port(), "127.0.0.1",
                              open_proxy.port(), nullptr, nullptr, 3));
}

TEST_F(ProxyTest, HttpConnectTunnelsAndRefusalsFail) {
  ScriptedPeer target(SayHello);
  ChildServer proxy;
  ASSERT_TRUE(net_test::StartHttpProxy(&proxy, folder_.path()));
  const int s =
      connect_via_proxy(nullptr, "127.0.0.1", target.port(), "127.0.0.1",
                        proxy.port(), nullptr, nullptr, PROXY_HTTP_CONNECT);
  ASSERT_GT(s, 0);
  EXPECT_EQ("hello", ReceiveAll(s));
  closesocket(s);

  std::string request;
  // The request string is declared before the peer and so outlives its thread. It is stored before
  // the reply goes out, so it is complete once connect_via_proxy has seen the refusal.
  ScriptedPeer refusing([&request](int c, int) {
    request = net_test::ReceiveUntil(c, "\r\n\r\n");
    net_test::SendText(c, "HTTP/1.1 407 Proxy Authentication Required\r\n\r\n");
  });
  EXPECT_EQ(
      0, connect_via_proxy(nullptr, "music.example", 80, "127.0.0.1",
                           refusing.port(), "ann", "pw", PROXY_HTTP_CONNECT));
  // The host name goes to the proxy unresolved, and the credentials travel with the first request,
  // before any 407 has asked for them.
  EXPECT_EQ(
      "CONNECT music.example:80 HTTP/1.1\r\nAccept: */*\r\nContent-Type: "
      "text/html\r\nProxy-Authorization: Basic YW5uOnB3\r\nProxy-Connection: "
      "Keep-Alive\r\nContent-length: 0\r\n\r\n",
      request);
}

}  // namespace
