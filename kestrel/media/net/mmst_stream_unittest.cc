/*
 * Plays sessions of the MMS-over-TCP stream against servers on the local machine and compares what
 * arrives with a generated ASF file. Each test describes the server's behaviour in an MmstScript,
 * starts an MmstServer with it and usually runs a full start, read and close through Fetch, then
 * checks the body, the final status and the log. The expected body is the file's header followed
 * by its data packets. One test drives the stream by hand to control the size of the reads.
 */
#include "kestrel/media/net/mmst_stream.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "kestrel/media/net/mms_test_util.h"
#include "kestrel/media/net/net_fetch_test_util.h"
#include "kestrel/media/net/net_peers_test_util.h"
#include "kestrel/media/net/net_text.h"
#include "support/refusing_port.h"
#include "support/temp_folder.h"

namespace {

using net_test::Contains;
using net_test::Fetched;
using net_test::MmsClientCommand;
using net_test::MmstScript;
using net_test::MmstServer;

// |text| as the 16-bit units the protocol sends, with the terminating 0.
std::string Units(const std::string& text) {
  // Built here and not with mmst_wide_text, so the expected payloads do not depend on the code
  // under test. There is no limit of 499 units.
  std::string units;
  for (char c : text) {
    units.push_back(c);
    units.push_back('\0');
  }
  return units + std::string(2, '\0');
}

// Mirrors the zero fill of a command's payload: 58 bytes become 64, 2 become 8, and an empty
// payload stays empty.
std::string PaddedTo8(std::string bytes) {
  bytes.resize((bytes.size() + 7) / 8 * 8, '\0');
  return bytes;
}

class MmstStreamTest : public testing::Test {
 protected:
  // A skip in SetUp also keeps the test's body from running, so the tests can rely on a complete
  // fixture.
  void SetUp() override {
    if (!net_test::MakeAsfFixture(folder_.path(), 3, 3200, &fixture_))
      GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
  }

  // The options stay the caller's to free. Null leaves the choice of options to the shared helper.
  Fetched Fetch(const MmstServer& server,
                const std::string& path = "/a.asf",
                stream_options* options = nullptr) {
    return net_test::Fetch(PROTOCOL_MMST, server.Url("mmst", path), options);
  }

  test_support::TempFolder folder_;
  net_test::AsfFixture fixture_;
};

TEST_F(MmstStreamTest, SessionReadsLikeTheServedFile) {
  MmstScript script;
  // This one setting yields two pings, one among the header packets and one among the data
  // packets; both pongs appear in the table below.
  script.ping_after = 1;
  MmstServer server(fixture_, script);
  // The escaped space shows that the path is decoded before it is sent.
  const Fetched fetched = Fetch(server, "/media/a%20b.asf");
  ASSERT_EQ(1, fetched.started) << fetched.log;
  EXPECT_EQ(STREAM_STATUS_FINISHED, fetched.status);
  EXPECT_EQ(fixture_.expected.size(), fetched.body.size());
  // Compared inside EXPECT_TRUE so that a mismatch does not print the whole binary body; the size
  // check above gives the readable hint.
  EXPECT_TRUE(fetched.body == fixture_.expected);
  EXPECT_EQ(fixture_.file_size, fetched.file_size);

  const std::vector<MmsClientCommand> commands = server.commands();
  struct Expected {
    int command;
    uint32_t prefix1;
    uint32_t prefix2;
    std::string payload;
  };
  std::string read_header(40, '\0');
  read_header[32] = 2;
  std::string start_playing(24, '\0');
  // Overwrites the 8 bytes from offset 8 with 0xFF; the string stays 24 bytes long.
  start_playing.replace(8, 8, 8, '\xff');
  start_playing[20] = 4;
  // The position in this table is also the expected sequence number, so the order matters and the
  // pongs count. The Host text ends with the bare address, without the port.
  const Expected expected[] = {
      {0x01, 0, 0x0004000B,
       Units("\x1c\x03NSPlayer/7.0.0.1956; "
             "{33715801-BAB3-9D85-24E9-03B90328270A}; Host: 127.0.0.1")},
      {0x02, 0, 0,
       std::string(8, '\0') +
           Units(std::string("\x02\x00\\\\192.168.0.1\\TCP\\1037", 24))},
      {0x05, 0, 0, std::string(8, '\0') + Units("media/a b.asf")},
      {0x15, 1, 0, read_header},
      // The ping between the header packets.
      {0x1B, 0, 0, ""},
      // One audio stream, number 1, switched on.
      {0x33, 1, 0x0001FFFF, std::string(2, '\0')},
      {0x07, 1, 0, start_playing},
      // The ping between the data packets.
      {0x1B, 0, 0, ""},
  };
  // Has to stop the test on a mismatch, since the loop indexes the table by the number of received
  // commands.
  ASSERT_EQ(std::size(expected), commands.size());
  for (size_t i = 0; i < commands.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(commands[i].framing_ok);
    EXPECT_EQ(3u, commands[i].direction);
    EXPECT_EQ(static_cast<int32_t>(i), commands[i].sequence);
    EXPECT_EQ(expected[i].command, commands[i].command);
    EXPECT_EQ(expected[i].prefix1, commands[i].prefix1);
    EXPECT_EQ(expected[i].prefix2, commands[i].prefix2);
    EXPECT_TRUE(PaddedTo8(expected[i].payload) == commands[i].payload);
  }
  // The transport text keeps its fixed size: 58 bytes before padding.
  EXPECT_EQ(64u, commands[1].payload.size());
}

// A buffer of 100 bytes is smaller than a packet, so the stream has to go through its own buffer
// and keep the rest pending. The larger reads of a caller with room for a packet skip that path.
TEST_F(MmstStreamTest, SmallReadsTakeEachPacketOverSeveralReads) {
  MmstServer server(fixture_, MmstScript());
  const std::string address = server.Url("mmst", "/a.asf");
  parsed_url* url = parse_url(address.c_str());
  stream_options* options = new_stream_options();
  options->protocol = PROTOCOL_MMST;
  net_stream* stream = new_net_stream(url, options);
  // Captured from before the start to after the last read, so that a failing status check can show
  // the whole session's log.
  testing::internal::CaptureStderr();
  ASSERT_EQ(1, stream->start(stream));
  EXPECT_EQ(static_cast<int32_t>(fixture_.packet_length),
            stream->control->packet_length);
  std::string body;
  char buffer[100];
  int n = 0;
  while ((n = stream->read(stream, buffer, sizeof(buffer))) > 0) {
    // Only the end cuts a read short.
    EXPECT_TRUE(n == 100 || body.size() + n == fixture_.expected.size());
    body.append(buffer, n);
  }
  // The loop also ends on -1; this tells the proper end from a failure.
  EXPECT_EQ(0, n);
  // After the end every read gives 0.
  EXPECT_EQ(0, stream->read(stream, buffer, sizeof(buffer)));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(STREAM_STATUS_FINISHED, stream->control->status) << log;
  EXPECT_TRUE(body == fixture_.expected);
  // Closed first, because the stream was created from the options and the URL freed after it.
  stream->close(stream);
  free_stream_options(options);
  free_url(url);
}

TEST_F(MmstStreamTest, ServerPausingOrVanishingMidStream) {
  // What a client has received when the server breaks off after the packet with index 1: the
  // header and packets 0 and 1.
  const size_t two_packets =
      fixture_.header.size() + 2 * fixture_.packet_length;
  struct Case {
    const char* name;
    int pause_ms;
    // The receive time-out once the server falls silent for good.
    int silent_timeout;
    int vanish_after;
    bool whole;
    const char* message;
  } cases[] = {
      {"pause shorter than the receive time-out", 300, 0, -1, true, nullptr},
      {"pause longer than the receive time-out", 0, 1, -1, false,
       "timeout!! could not receive data"},
      {"vanishing between packets", 0, 0, 1, false,
       "could not receive packet pre header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole default until the server falls silent, since a loaded
    // machine's stall (or the short pause) is no silence; the guard undoes
    // the server's shortening.
    net_test::ScopedReceiveTimeout timeout(kReceiveTimeoutSeconds);
    MmstScript script;
    // The pause is switched on for the two silent cases and stays at -1, which is off, for the
    // vanishing server, whose break comes from vanish_after.
    script.pause_after = c.pause_ms > 0 || c.silent_timeout > 0 ? 1 : -1;
    script.pause_ms = c.pause_ms;
    script.silent_receive_timeout = c.silent_timeout;
    script.vanish_after = c.vanish_after;
    MmstServer server(fixture_, script);
    const Fetched fetched = Fetch(server);
    ASSERT_EQ(1, fetched.started) << fetched.log;
    if (c.whole) {
      EXPECT_EQ(STREAM_STATUS_FINISHED, fetched.status);
      EXPECT_TRUE(fetched.body == fixture_.expected);
    } else {
      // The packets before the break arrive; the read then fails.
      EXPECT_EQ(STREAM_STATUS_STREAMING, fetched.status);
      // An exact match also shows that nothing of a later packet is handed out before the read
      // fails.
      EXPECT_TRUE(fetched.body == fixture_.expected.substr(0, two_packets));
      EXPECT_TRUE(Contains(fetched.log, c.message)) << fetched.log;
    }
  }
}

TEST_F(MmstStreamTest, MalformedPacketsEndTheSessionCleanly) {
  std::string pre_header;
  net_test::AppendLe32(&pre_header, 0);
  // Builds the 8-byte pre-header of a packet: four zero bytes, the type, a zero byte and a 16-bit
  // length that counts these 8 bytes too.
  const auto packet_header = [](int type, uint32_t length) {
    std::string bytes(4, '\0');
    bytes.push_back(static_cast<char>(type));
    bytes.push_back('\0');
    net_test::AppendLe16(&bytes, length);
    return bytes;
  };
  // Builds the first 12 bytes of a command message with a valid signature and any claimed length,
  // followed by 64 filler bytes. A claim of 400 makes the reader want 404 more bytes, so it runs
  // out.
  const auto command_with_length = [](uint32_t length) {
    std::string bytes;
    net_test::AppendLe32(&bytes, 1);
    net_test::AppendLe32(&bytes, 0xB00BFACE);
    net_test::AppendLe32(&bytes, length);
    return bytes + std::string(64, 'x');
  };
  // Each case aims at one check in the reader. A length of 1008 promises 1000 bytes and 20 come;
  // the packet length plus 9 leaves a payload one byte too long; a length of 4 gives a payload of
  // -4. The command lengths 2000000 and 8 lie outside the accepted 24 to 1024000, and a cut at 10
  // bytes leaves 2 of the 4 length bytes.
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"payload shorter than its length says",
       packet_header(4, 1008) + std::string(20, 'p'),
       "couldn't read from netwrok failed"},
      {"payload longer than the packet length",
       packet_header(4, fixture_.packet_length + 9) + std::string(9000, 'p'),
       "invalid data packet size"},
      {"length below the pre-header's own", packet_header(4, 4),
       "invalid data packet size"},
      {"pre-header cut short", std::string(5, '\0'),
       "could not receive packet pre header"},
      {"command beyond the size limit", command_with_length(2000000),
       "2000000: invalid packet size"},
      {"command too short for its number", command_with_length(8),
       "8: invalid packet size"},
      {"command length cut short", command_with_length(64).substr(0, 10),
       "command packet length read failed"},
      {"command body cut short", command_with_length(400),
       "command data read failed"},
      {"neither packet nor command", packet_header(9, 100) + "garbage",
       "missing command signiture!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MmstScript script;
    // These bytes take the place of the data packets, after a normal negotiation, so the start
    // still succeeds.
    script.raw_stream = c.bytes;
    MmstServer server(fixture_, script);
    const Fetched fetched = Fetch(server);
    ASSERT_EQ(1, fetched.started) << fetched.log;
    // The status changes to finished when the server's end command arrives, which none of these
    // cases sends.
    EXPECT_EQ(STREAM_STATUS_STREAMING, fetched.status);
    // The header was pending before the bad bytes were read, so it still arrives, and no part of
    // the broken packet follows it.
    EXPECT_TRUE(fetched.body == fixture_.header);
    EXPECT_TRUE(Contains(fetched.log, c.message)) << fetched.log;
  }
}

TEST_F(MmstStreamTest, FailedStartsLeaveTheHintForMmsOverHttp) {
  // Waits for the "MMS " tag that each command message carries, then answers as a web server
  // would. Bytes 4 to 7 of that answer are "/1.0" and not the signature, so the wait for a reply
  // fails.
  net_test::ScriptedPeer web_server([](int s, int) {
    net_test::ReceiveUntil(s, "MMS ");
    net_test::SendText(s, "HTTP/1.0 400 Bad Request\r\n\r\n");
  });
  // The ASF Header Object is 30 bytes long before its first inner object, so this overwrites the
  // GUID of that object and the file properties cannot be found.
  std::string no_file_properties = fixture_.header;
  no_file_properties.replace(30, 16, 16, 'z');
  // Longer than the limit of 8192 but with the two closing bytes of a complete header, so it is
  // the size that makes it fail.
  std::string too_long(9000, 'h');
  too_long.replace(too_long.size() - 2, 2, "\x01\x01");
  // Has to outlive the loop, since the first case connects to its port.
  const test_support::RefusingPort closed;
  struct Case {
    const char* name;
    MmstScript script;
    std::string address;  // Empty: the scripted server.
    const char* message;
    // A second where the server falls silent; elsewhere the whole default,
    // since a loaded machine's stall is no silence.
    int receive_timeout;
  } cases[] = {
      {"nobody listening", MmstScript(),
       "mmst://127.0.0.1:" + std::to_string(closed.port()) + "/a",
       "mmst connection not established", kReceiveTimeoutSeconds},
      {"connect never answered", MmstScript(), "",
       "mmst message could not received", 1},
      {"an HTTP server", MmstScript(),
       "mmst://127.0.0.1:" + std::to_string(web_server.port()) + "/a",
       "mmst message could not received", 1},
      {"header beyond its size limit", MmstScript(), "", "invalid header size",
       kReceiveTimeoutSeconds},
      {"header without file properties", MmstScript(), "",
       "cannot receive packet length", kReceiveTimeoutSeconds},
  };
  // The indices refer to the order of the cases above: 1 never answers the connect, 3 sends the
  // long header, 4 the one without file properties.
  cases[1].script.answer_connect = false;
  cases[3].script.header = too_long;
  cases[4].script.header = no_file_properties;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net_test::ScopedReceiveTimeout timeout(c.receive_timeout);
    // Started for each case, also for those that bring an address of their own and never contact
    // it.
    MmstServer server(fixture_, c.script);
    const std::string address =
        c.address.empty() ? server.Url("mmst", "/a") : c.address;
    const Fetched fetched = net_test::Fetch(PROTOCOL_MMST, address);
    EXPECT_EQ(0, fetched.started);
    EXPECT_EQ(STREAM_STATUS_WRONG_PROTOCOL, fetched.status);
    EXPECT_TRUE(Contains(fetched.log, c.message)) << fetched.log;
    // Reads as an implication: if the expected message speaks of mmst, the log must also hold the
    // hint to try mmsh. The two header cases fail with other messages, and nothing about the hint
    // is asked of them.
    EXPECT_TRUE(Contains(fetched.log,
                         "server probably does not accept mmst\n"
                         "retry using mmsh protocol\n") ||
                !Contains(c.message, "mmst"))
        << fetched.log;
  }
}

TEST_F(MmstStreamTest, GoesThroughProxies) {
  if (!net_test::HaveProgram("/usr/bin/microsocks") ||
      !net_test::HaveProgram("/usr/bin/tinyproxy")) {
    GTEST_SKIP() << "microsocks or tinyproxy is not installed";
  }
  net_test::ChildServer socks;
  // Empty strings are passed for both of the helper's last arguments; a proxy that does not start
  // ends the test here.
  ASSERT_TRUE(net_test::StartSocksProxy(&socks, "", ""));
  net_test::ChildServer http_proxy;
  ASSERT_TRUE(net_test::StartHttpProxy(&http_proxy, folder_.path()));
  MmstServer server(fixture_, MmstScript());
  struct Case {
    const char* name;
    std::string socks;
    std::string http;
  } cases[] = {
      {"socks5", "proxy://127.0.0.1:" + std::to_string(socks.port()), ""},
      {"http connect", "",
       "proxy://127.0.0.1:" + std::to_string(http_proxy.port())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so one proxy's setting does not carry over to the next.
    stream_options* options = new_stream_options();
    if (!c.socks.empty())
      options->socks_proxy = net_strdup(c.socks.c_str());
    if (!c.http.empty())
      options->http_proxy = net_strdup(c.http.c_str());
    const Fetched fetched = Fetch(server, "/a.asf", options);
    // Freed before the assertion, which leaves the test on failure.
    free_stream_options(options);
    ASSERT_EQ(1, fetched.started) << fetched.log;
    // The proxy affects how the socket is connected, not what is sent over it, so the body has to
    // equal that of a direct session.
    EXPECT_TRUE(fetched.body == fixture_.expected);
  }
}

}  // namespace
