/*
 * Tests the FTP stream on three levels. The reply parsers get literal lines; whole transfers run
 * against a real vsftpd on the loopback address, which FtpServerTest starts over a temporary
 * folder; and ScriptedPeer threads play servers whose refusals and failures need exact replies.
 * The transfer tests go through Fetch, which returns the body, the file size and the captured log
 * for the checks.
 */
#include "kestrel/media/net/ftp_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <string>

#include "gtest/gtest.h"
#include "kestrel/media/net/net_fetch_test_util.h"
#include "kestrel/media/net/net_peers_test_util.h"
#include "kestrel/media/net/net_text.h"
#include "support/temp_folder.h"

namespace {

using net_test::ChildServer;
using net_test::ScriptedPeer;

using net_test::Contains;
using net_test::Fetched;
using net_test::RandomBytes;

Fetched Fetch(const std::string& address,
              stream_options* options = nullptr,
              const char* local_file = nullptr) {
  return net_test::Fetch(PROTOCOL_FTP, address, options, local_file);
}

TEST(FtpReplyTest, ReadsAddressesSizesAndCodes) {
  std::string host;
  int port = 0;
  EXPECT_TRUE(ftp_parse_pasv(
      "227 Entering Passive Mode (127,0,0,1,19,137).\r\n", &host, &port));
  EXPECT_EQ("127.0.0.1", host);
  EXPECT_EQ(5001, port);
  // The list counts even without parentheses; 4 * 256 + 5 is 1029.
  EXPECT_TRUE(ftp_parse_pasv("227 =10,1,2,3,4,5\r\n", &host, &port));
  EXPECT_EQ("10.1.2.3", host);
  EXPECT_EQ(1029, port);
  // Too few numbers, one above 255 and no comma at all each fail.
  EXPECT_FALSE(ftp_parse_pasv("227 Passive (1,2,3).\r\n", &host, &port));
  EXPECT_FALSE(ftp_parse_pasv("227 (1,2,3,4,5,999)\r\n", &host, &port));
  EXPECT_FALSE(ftp_parse_pasv("227 no numbers\r\n", &host, &port));

  // The second case has another delimiter and a blank before the parenthesis; the last two have a
  // letter in place of the port and a number above 65535.
  struct EpsvCase {
    const char* line;
    int port;
  } epsv[] = {{"229 Entering Extended Passive Mode (|||6446|)\r\n", 6446},
              {"229 (!!!21! )\r\n", 21},
              {"229 no parenthesis\r\n", -1},
              {"229 (|||x|)\r\n", -1},
              {"229 (|||99999|)\r\n", -1}};
  for (const EpsvCase& c : epsv) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.port, ftp_parse_epsv(c.line));
  }
  EXPECT_EQ(1048576, ftp_parse_size("213 1048576\r\n"));
  EXPECT_EQ(-1, ftp_parse_size("213 \r\n"));
  EXPECT_EQ(230, ftp_reply_code("230 Login successful.\r\n"));
  EXPECT_EQ(0, ftp_reply_code("23"));
  EXPECT_TRUE(ftp_reply_continues("220-Welcome\r\n"));
  EXPECT_FALSE(ftp_reply_continues("220 Welcome\r\n"));
}

// Runs a real server over a folder holding one file of random bytes, so a shifted or truncated
// body cannot pass for the right one.
class FtpServerTest : public testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test bodies from running as well, so a machine without vsftpd
    // reports skips and not failures.
    if (!net_test::HaveProgram("/usr/sbin/vsftpd")) {
      GTEST_SKIP() << "vsftpd is not installed "
                      "(scripts/install-deps.sh installs it)";
    }
    root_ = folder_.Path("ftp");
    mkdir(root_.c_str(), 0755);
    // chmod sets the mode regardless of the umask. A server process under another account needs
    // search permission on the folder above root_ as well.
    chmod(folder_.path().c_str(), 0755);
    song_ = RandomBytes(250000, 3);
    net_test::WriteFileBytes(root_ + "/song.bin", song_);
    ASSERT_TRUE(net_test::StartFtpServer(&server_, root_, folder_.path()));
  }
  std::string Url(const std::string& path) const {
    return "ftp://127.0.0.1:" + std::to_string(server_.port()) + path;
  }

  // Members are destroyed in reverse order, so server_ goes before the folder it serves from.
  test_support::TempFolder folder_;
  std::string root_;
  std::string song_;
  ChildServer server_;
};

TEST_F(FtpServerTest, RetrievesInPassiveAndActiveMode) {
  for (int active : {0, 1}) {
    SCOPED_TRACE(active ? "active" : "passive");
    stream_options* options = new_stream_options();
    options->active_ftp = active;
    const Fetched fetched = Fetch(Url("/song.bin"), options);
    free_stream_options(options);
    ASSERT_EQ(1, fetched.started) << fetched.log;
    EXPECT_EQ(static_cast<int64_t>(song_.size()), fetched.file_size);
    EXPECT_TRUE(fetched.body == song_);
  }
  // A refused SIZE alone would not stop the start; the refused RETR does, and the server's 550
  // must reach the log.
  const Fetched missing = Fetch(Url("/none.bin"));
  EXPECT_EQ(0, missing.started);
  EXPECT_TRUE(Contains(missing.log, "550")) << missing.log;
}

TEST_F(FtpServerTest, RestartsAtARangeOrAPartialFile) {
  stream_options* options = new_stream_options();
  options->byte_range = net_strdup("1000-1100");
  const Fetched ranged = Fetch(Url("/song.bin"), options);
  free_stream_options(options);
  ASSERT_EQ(1, ranged.started) << ranged.log;
  // 100 bytes and not 101: the stream treats the end of the range as exclusive.
  EXPECT_TRUE(ranged.body == song_.substr(1000, 100));

  const std::string partial = folder_.Path("partial.bin");
  // The length of this file, 5000, becomes the restart offset, and the body holds just the bytes
  // still missing.
  net_test::WriteFileBytes(partial, song_.substr(0, 5000));
  options = new_stream_options();
  options->resume = 1;
  const Fetched resumed = Fetch(Url("/song.bin"), options, partial.c_str());
  free_stream_options(options);
  ASSERT_EQ(1, resumed.started) << resumed.log;
  EXPECT_EQ(1, resumed.resumed);
  EXPECT_TRUE(resumed.body == song_.substr(5000));
}

// Reads one command line (up to its line feed).
std::string ReadCommand(int s) {
  std::string line;
  char c = 0;
  // One byte at a time, so that nothing after the line feed is taken from the next command. An
  // empty result means that the connection ended before another command came.
  while (recv(s, &c, 1, 0) == 1) {
    line.push_back(c);
    if (c == '\n')
      break;
  }
  return line;
}

// A server that greets in several lines, lets the user in without a
// password, refuses PASV and SIZE, and sends the file over the PORT
// connection the client asks for.
TEST(FtpScriptedTest, FallsBackToActiveModeWithoutSizeSupport) {
  // Declared before the peer, whose thread writes to it through a reference, so it outlives that
  // thread.
  std::string commands;
  auto peer = std::make_unique<ScriptedPeer>([&commands](int s, int) {
    net_test::SendText(s,
                       "220-Welcome\r\nsecond line without a code\r\n"
                       "220 Ready\r\n");
    std::string data_host;
    int data_port = 0;
    while (true) {
      const std::string line = ReadCommand(s);
      if (line.empty())
        return;
      commands += line;
      const std::string verb = line.substr(0, 4);
      if (verb == "USER") {
        net_test::SendText(s, "230 Welcome in\r\n");
      } else if (verb == "PASV" || verb == "SIZE") {
        net_test::SendText(s, "502 Not here\r\n");
      } else if (verb == "PORT") {
        int h[6] = {};
        sscanf(line.c_str() + 5, "%d,%d,%d,%d,%d,%d", &h[0], &h[1], &h[2],
               &h[3], &h[4], &h[5]);
        data_host = std::to_string(h[0]) + "." + std::to_string(h[1]) + "." +
                    std::to_string(h[2]) + "." + std::to_string(h[3]);
        // Undoes the client's split of the port: 195,80 becomes 50000.
        data_port = h[4] * 256 + h[5];
        net_test::SendText(s, "200 PORT ok\r\n");
      } else if (verb == "TYPE") {
        net_test::SendText(s, "200 Binary\r\n");
      } else if (verb == "RETR") {
        net_test::SendText(s, "150 Here it comes\r\n");
        const int data = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(data_port));
        inet_pton(AF_INET, data_host.c_str(), &address.sin_addr);
        if (connect(data, reinterpret_cast<sockaddr*>(&address),
                    sizeof(address)) == 0) {
          net_test::SendText(data, "the file's bytes");
        }
        // Closing the data connection is what tells the client that the file is complete.
        close(data);
        net_test::SendText(s, "226 Done\r\n");
      } else if (verb == "QUIT") {
        net_test::SendText(s, "221 Bye\r\n");
        return;
      }
    }
  });
  const Fetched fetched =
      Fetch("ftp://127.0.0.1:" + std::to_string(peer->port()) + "/dir/a.mp3");
  // The peer has read every command once its thread is done.
  peer.reset();
  ASSERT_EQ(1, fetched.started) << fetched.log;
  EXPECT_EQ(0, fetched.file_size);
  EXPECT_EQ("the file's bytes", fetched.body);
  const size_t port_at = commands.find("PORT 127,0,0,1,");
  ASSERT_NE(std::string::npos, port_at) << commands;
  int h[6] = {};
  sscanf(commands.c_str() + port_at + 5, "%d,%d,%d,%d,%d,%d", &h[0], &h[1],
         &h[2], &h[3], &h[4], &h[5]);
  const int active_port = h[4] * 256 + h[5];
  EXPECT_GE(active_port, 49152);
  EXPECT_LE(active_port, 65534);
  // The port is random, so the line is cut from what the client sent, line feed included, and put
  // into the expected dialogue. That dialogue has no PASS, because USER was answered with 230, and
  // no REST, because neither a range nor a resume was asked for.
  const std::string port_line =
      commands.substr(port_at, commands.find('\n', port_at) - port_at + 1);
  EXPECT_EQ("USER anonymous\nPASV\n" + port_line +
                "TYPE I\nSIZE /dir/a.mp3\nRETR /dir/a.mp3\nQUIT\n",
            commands);
}

TEST(FtpScriptedTest, LoginFailureAndSilentGreetingFailTheStart) {
  ScriptedPeer refusing([](int s, int) {
    net_test::SendText(s, "220 Ready\r\n");
    ReadCommand(s);
    net_test::SendText(s, "331 Password please\r\n");
    ReadCommand(s);
    net_test::SendText(s, "530 Login incorrect\r\n");
    // Waits for another line or the client's close, so this side does not hang up first.
    ReadCommand(s);
  });
  const Fetched refused =
      Fetch("ftp://u:p@127.0.0.1:" + std::to_string(refusing.port()) + "/a");
  EXPECT_EQ(0, refused.started);
  EXPECT_TRUE(Contains(refused.log, "FTP login failed: 530 Login incorrect"))
      << refused.log;

  // Hangs up without a greeting: the first receive fails, and the start with it.
  ScriptedPeer closing([](int, int) {});
  const Fetched closed =
      Fetch("ftp://127.0.0.1:" + std::to_string(closing.port()) + "/a");
  EXPECT_EQ(0, closed.started);
  EXPECT_TRUE(Contains(closed.log, "xrecv error")) << closed.log;
}

}  // namespace
