/*
 * Plays ASF files from a scripted local server through the client, then compares the delivered
 * bytes, the final status, the log and the requests the server recorded. A typical test fills an
 * RtspScript, builds an RtspServer from it, fetches, stops the server and only then reads its
 * records. Refusals are also tried against a real server of another kind and against bare scripted
 * peers. The last tests need no connection: they run the range, speed, header and payload-length
 * functions on tables of input.
 */
#include "kestrel/media/net/rtsp_stream.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "kestrel/media/net/asf_header.h"
#include "kestrel/media/net/net_fetch_test_util.h"
#include "kestrel/media/net/net_option_text.h"
#include "kestrel/media/net/net_peers_test_util.h"
#include "kestrel/media/net/net_text.h"
#include "kestrel/media/net/rtsp_peers_test_util.h"
#include "kestrel/media/net/wms_stream.h"
#include "support/refusing_port.h"
#include "support/temp_folder.h"

namespace {

using net_test::AsfFixture;
using net_test::Contains;
using net_test::Fetched;
using net_test::MediaEnd;
using net_test::RtspRequest;
using net_test::RtspScript;
using net_test::RtspServer;

// The tests do not hand this to the script, so it must equal the session id RtspServer gives out;
// later requests and replies are expected to repeat it.
constexpr char kSession[] = "8712648913123";

// A Windows Media description around |header|, with one audio stream.
std::string WmsDescription(const std::string& header) {
  // Base64 makes 4 characters of every 3 bytes begun. 100 bytes need 136 characters and a
  // terminator, and 33 * 4 + 8 = 140 leaves room for both; the rounding down of the division is
  // covered by the 8.
  std::vector<char> text(header.size() / 3 * 4 + 8);
  base64_encode(reinterpret_cast<const unsigned char*>(header.data()),
                header.size(), text.data(), text.size());
  // The encoded text is appended as a C string, so it has to end in a zero byte; the vector starts
  // out zeroed and is longer than the encoding.
  return std::string("a=pgmpu:data:application/vnd.ms.wms-hdr.asfv1;base64,") +
         text.data() +
         "\r\nm=audio 0 RTP/AVP 96\r\na=control:audio\r\n"
         "a=stream:1\r\n";
}

// |header| with its packet size replaced.
std::string WithPacketSize(std::string header, uint32_t size) {
  // The header must contain the file properties object, since the position found is used as it is.
  const size_t object = header.find(
      std::string(reinterpret_cast<const char*>(kAsfFilePropertiesObject), 16));
  // An ASF object starts with a 16-byte GUID and an 8-byte size, 24 bytes in all; the maximum
  // packet size lies 72 bytes into the data after them. It is stored low byte first: 2000000
  // (0x1E8480) becomes 80 84 1E 00. The minimum packet size just before it keeps its old value.
  for (int i = 0; i < 4; ++i)
    header[object + 24 + 72 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  return header;
}

// Reads a started stream to its end in reads of |step| bytes.
std::string ReadInSteps(net_stream* stream, int step) {
  std::string body;
  std::vector<char> buffer(static_cast<size_t>(step));
  while (true) {
    const int n = stream->read(stream, buffer.data(), step);
    // Both the end of the stream (0) and an error (negative) stop the loop, so callers tell them
    // apart by other means, such as the log.
    if (n <= 0)
      break;
    body.append(buffer.data(), static_cast<size_t>(n));
  }
  return body;
}

// Shares one generated ASF file among the tests of the suite, because making it is slow compared
// with a fetch, while the script is a fresh member for each test. A test changes the script before
// it builds its server.
class WmsStreamTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    fixture_ = new AsfFixture();
    folder_ = new test_support::TempFolder();
    // Over 400 packets: two keep-alives.
    if (!net_test::MakeAsfFixture(folder_->path(), 120, 1000, fixture_)) {
      // A null fixture is the sign that the file could not be made. SetUp looks for it and skips,
      // so the test bodies can use the pointer unchecked.
      delete fixture_;
      fixture_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    // Deleting a null fixture does nothing, so this also holds after a failed setup.
    delete fixture_;
    delete folder_;
  }
  void SetUp() override {
    // The skip returns from SetUp, and the test body is then not run.
    if (!fixture_)
      GTEST_SKIP() << "ffmpeg cannot make an ASF file";
    // The server kind is told from this name in the probe's answer. A test that wants a refusal
    // replaces it.
    script_.server_name = "WMServer/9.6.7600";
  }

  // The header and packets [first, last) as the client delivers them.
  static std::string Delivered(size_t first, size_t last) {
    // Only packets are gathered here; callers put the ASF header in front themselves. The range is
    // half open, so Delivered(0, 50) is the first 50 packets and Delivered(0, 0) is empty.
    std::string bytes;
    for (size_t i = first; i < last; ++i) {
      bytes += fixture_->packets[i];
      // Packets are sent without their padding and arrive with it.
      bytes.resize(bytes.size() + fixture_->packet_length -
                   fixture_->packets[i].size());
    }
    return bytes;
  }

  static AsfFixture* fixture_;
  static test_support::TempFolder* folder_;
  RtspScript script_;
};

AsfFixture* WmsStreamTest::fixture_ = nullptr;
test_support::TempFolder* WmsStreamTest::folder_ = nullptr;

TEST_F(WmsStreamTest, SessionDeliversTheServedFile) {
  // The server puts one request of its own among the media; the client's answer to it is checked
  // at the end of the test.
  script_.server_request_at = 57;
  script_.extended_packet_at = 3;
  RtspServer server(script_, fixture_, nullptr);
  const Fetched fetched =
      net_test::Fetch(PROTOCOL_RTSP, server.Url("/tone.asf"));
  server.Stop();
  ASSERT_EQ(1, fetched.started) << fetched.log;
  EXPECT_EQ(STREAM_STATUS_FINISHED, fetched.status);
  // Compared inside EXPECT_TRUE so that a mismatch prints the two sizes and not the binary bodies.
  EXPECT_TRUE(fetched.body == fixture_->expected)
      << fetched.body.size() << " of " << fixture_->expected.size();
  EXPECT_EQ(fixture_->file_size, fetched.file_size);
  EXPECT_TRUE(Contains(fetched.log, "End of file packet received"));

  // The probe has a connection of its own; the session starts over at 1.
  EXPECT_EQ(2, server.connections());
  const std::vector<RtspRequest>& requests = server.requests();
  std::vector<std::string> methods;
  for (const RtspRequest& request : requests)
    methods.push_back(request.method);
  // A keep-alive after every 200th packet.
  std::vector<std::string> expected = {"OPTIONS", "DESCRIBE", "SETUP",
                                       "SET_PARAMETER", "PLAY"};
  // Whole groups of 200 only: 450 packets give 2 keep-alives, and 399 would give 1. Asking for at
  // least 2 shows that the count starts again after the first one.
  const size_t keep_alives = fixture_->packets.size() / 200;
  ASSERT_GE(keep_alives, 2u);
  expected.insert(expected.end(), keep_alives, "GET_PARAMETER");
  expected.push_back("TEARDOWN");
  // This must stop the test on a mismatch, because the checks below pick requests by position: 1
  // is DESCRIBE, 2 SETUP, 3 SET_PARAMETER, 4 PLAY, 5 the first GET_PARAMETER, and the last is
  // TEARDOWN.
  ASSERT_EQ(expected, methods);
  const std::string base = server.Url("/tone.asf");
  EXPECT_EQ(1, requests[1].cseq);
  EXPECT_EQ(base, requests[1].target);
  // No answer has named a session yet when DESCRIBE is sent, so the field must be missing.
  EXPECT_EQ("", requests[1].Field("Session"));
  EXPECT_TRUE(Contains(requests[1].raw, "\r\nUser-Agent: WMPlayer/11.0"));
  // The description names the stream's control as "audio", which is joined to the base address
  // with a slash.
  EXPECT_EQ(base + "/audio", requests[2].target);
  EXPECT_EQ("RTP/AVP/TCP;unicast;interleaved=0-1;ssrc=75afe1e1;mode=PLAY",
            requests[2].Field("Transport"));
  EXPECT_EQ(kSession, requests[3].Field("Session"));
  EXPECT_EQ("npt=0.000-", requests[4].Field("Range"));
  EXPECT_EQ("1.000", requests[4].Field("Speed"));
  EXPECT_EQ("2147483647", requests[4].Field("Bandwidth"));
  EXPECT_EQ("AccelDuration = 18000;AccelBandwidth=2147483647",
            requests[4].Field("X-Accelerate-Streaming"));
  // The CSeq goes up by one per request on the session's connection: DESCRIBE 1, SETUP 2,
  // SET_PARAMETER 3, PLAY 4, so the first keep-alive carries 5. The OPTIONS probe is not counted.
  EXPECT_EQ(5, requests[5].cseq);
  EXPECT_EQ(kSession, requests.back().Field("Session"));
  EXPECT_EQ(base, requests.back().target);

  // The server's own request in the middle of the media is answered.
  ASSERT_EQ(1u, server.client_replies().size());
  // The reply repeats the number of the server's request, 101, and not the client's own count. The
  // whole text is compared, so the order of the fields matters too.
  EXPECT_EQ(std::string("RTSP/1.0 200 OK\r\nCseq: 101\r\nSession: ") +
                kSession + "\r\n\r\n",
            server.client_replies()[0]);
}

// An mms address already tells the server kind, so no OPTIONS probe is sent and a single
// connection is enough. The request still names the rtsp form of the address.
TEST_F(WmsStreamTest, MmsAddressGoesStraightToDescribe) {
  RtspServer server(script_, fixture_, nullptr);
  const std::string mms =
      "mms://127.0.0.1:" + std::to_string(server.port()) + "/tone.asf";
  const Fetched fetched = net_test::Fetch(PROTOCOL_MMS, mms);
  server.Stop();
  ASSERT_EQ(1, fetched.started) << fetched.log;
  EXPECT_TRUE(fetched.body == fixture_->expected);
  EXPECT_EQ(1, server.connections());
  ASSERT_FALSE(server.requests().empty());
  EXPECT_EQ("DESCRIBE", server.requests()[0].method);
  EXPECT_EQ(server.Url("/tone.asf"), server.requests()[0].target);
}

TEST_F(WmsStreamTest, GoesThroughProxies) {
  if (!net_test::HaveProgram("/usr/bin/microsocks") ||
      !net_test::HaveProgram("/usr/bin/tinyproxy")) {
    GTEST_SKIP() << "microsocks or tinyproxy is not installed";
  }
  test_support::TempFolder work;
  net_test::ChildServer socks;
  ASSERT_TRUE(net_test::StartSocksProxy(&socks, "", ""));
  net_test::ChildServer http_proxy;
  ASSERT_TRUE(net_test::StartHttpProxy(&http_proxy, work.path()));
  // Nothing accepts connections on this port while the object lives, so it stands for a proxy that
  // is down.
  const test_support::RefusingPort closed;
  // An empty address leaves that proxy option unset. In the last case the proxy cannot be reached,
  // and the fetch must still succeed by connecting to the server directly.
  struct Case {
    const char* name;
    std::string socks;
    std::string http;
  } cases[] = {
      {"socks5", "proxy://127.0.0.1:" + std::to_string(socks.port()), ""},
      {"http connect", "",
       "proxy://127.0.0.1:" + std::to_string(http_proxy.port())},
      {"proxy down: direct",
       "proxy://127.0.0.1:" + std::to_string(closed.port()), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stream_options* options = new_stream_options();
    if (!c.socks.empty())
      options->socks_proxy = net_strdup(c.socks.c_str());
    if (!c.http.empty())
      options->http_proxy = net_strdup(c.http.c_str());
    // A new server for each case, so requests and connections of one case do not count in the
    // next.
    RtspServer server(script_, fixture_, nullptr);
    const Fetched fetched =
        net_test::Fetch(PROTOCOL_RTSP, server.Url("/tone.asf"), options);
    server.Stop();
    free_stream_options(options);
    EXPECT_EQ(1, fetched.started) << fetched.log;
    EXPECT_TRUE(fetched.body == fixture_->expected);
  }
}

// The range asked for starts 3 s before the last packet kept, in whole
// seconds, and only when that packet lies past 9 s.
TEST_F(WmsStreamTest, ResumesThreeSecondsBeforeTheLastPacketKept) {
  // With 450 packets of 1000 bytes the long file would keep 150 whole packets and 500 bytes of the
  // next, the short one 22 packets. The torn packet checks that resuming goes by whole packets.
  const size_t header = fixture_->header.size();
  const size_t length = fixture_->packet_length;
  // 120 s of packets: a third of them, and half of the next one; and a
  // twentieth.
  const size_t third = fixture_->packets.size() / 3;
  const std::string long_file = folder_->Path("long.asf");
  net_test::WriteFileBytes(
      long_file,
      fixture_->expected.substr(0, header + (third + 1) * length - length / 2));
  const std::string short_file = folder_->Path("short.asf");
  net_test::WriteFileBytes(
      short_file, fixture_->expected.substr(
                      0, header + fixture_->packets.size() / 20 * length));
  for (const std::string& file : {long_file, short_file}) {
    SCOPED_TRACE(file);
    uint32_t last = 0;
    int64_t offset = 0;
    // Gives the timestamp of the last packet kept, in milliseconds, and the file offset to go on
    // from. The client's log and resume position are held against these values.
    asf_resume_info(file.c_str(), &last, &offset);
    const bool resumes = file == long_file;
    // The short file ends between 3 and 10 seconds. Going back 3 seconds would not fall below zero
    // there, so starting from the beginning has to come from the length rule and not from the
    // subtraction.
    ASSERT_EQ(resumes, last > 10000) << last;
    ASSERT_GT(last, 3000u);
    RtspServer server(script_, fixture_, nullptr);
    stream_options* options = new_stream_options();
    options->resume = 1;
    const Fetched fetched = net_test::Fetch(
        PROTOCOL_RTSP, server.Url("/tone.asf"), options, file.c_str());
    free_stream_options(options);
    server.Stop();
    ASSERT_EQ(1, fetched.started) << fetched.log;
    EXPECT_EQ(resumes ? 1 : 0, fetched.resumed);
    // The caller uses this position to place the new bytes in its file, so it must match the
    // offset found above, and be 0 when the download starts over.
    EXPECT_EQ(resumes ? offset : 0, fetched.resume_position);
    EXPECT_TRUE(Contains(fetched.log, resumes ? "wms resume: start ts: " +
                                                    std::to_string(last) + " ["
                                              : "just start from beginning"))
        << fetched.log;
    // Stays as it is when PLAY was never sent, so that the comparison below fails with a telling
    // text.
    std::string range = "no PLAY";
    for (const RtspRequest& request : server.requests()) {
      if (request.method == "PLAY")
        range = request.Field("Range");
    }
    // The division drops the fraction: a last timestamp of 39870 gives 36870 ms and so
    // "npt=36.000-". The request therefore reaches back 3 seconds or up to a second more, never
    // less.
    EXPECT_EQ(resumes ? "npt=" + std::to_string((last - 3000) / 1000) + ".000-"
                      : "npt=0.000-",
              range);
  }
}

// Drives the stream by hand instead of through Fetch, to choose the size of the reads.
TEST_F(WmsStreamTest, SmallReadsKeepTheRestPending) {
  RtspServer server(script_, fixture_, nullptr);
  const std::string url = server.Url("/tone.asf");
  parsed_url* parsed = parse_url(url.c_str());
  stream_options* options = new_stream_options();
  options->protocol = PROTOCOL_RTSP;
  net_stream* stream = new_net_stream(parsed, options);
  testing::internal::CaptureStderr();
  ASSERT_EQ(1, stream->start(stream));
  // A read of no bytes is an error and must not use up any data: the body read afterwards is still
  // expected to be complete.
  char byte;
  EXPECT_EQ(-1, stream->read(stream, &byte, 0));
  // Three such reads make 999 bytes, one short of a 1000-byte packet. What a read leaves of the
  // header or of a packet has to come out of the next read, or the bodies differ.
  const std::string body = ReadInSteps(stream, 333);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(Contains(log, "buffer_size must be bigger than 0"));
  EXPECT_TRUE(body == fixture_->expected);
  // The stream was made from the options and the address, so it is closed before either is freed.
  stream->close(stream);
  free_stream_options(options);
  free_url(parsed);
}

TEST_F(WmsStreamTest, DescriptionsOfServers) {
  // A control that is a full address is used unchanged, anything else is appended to the
  // presentation's address. The media still comes over the existing connection: the host
  // "elsewhere" only appears in the SETUP request.
  struct Case {
    const char* name;
    bool quote;
    std::string control;
    std::string target;
  } cases[] = {
      {"header in quotes", true, "audio", "/tone.asf/audio"},
      {"control is an address", false, "rtsp://elsewhere:554/x/audio",
       "rtsp://elsewhere:554/x/audio"},
      {"control is relative", false, "streamid=1", "/tone.asf/streamid=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script_.quote_header = c.quote;
    script_.audio_control = c.control;
    RtspServer server(script_, fixture_, nullptr);
    const Fetched fetched =
        net_test::Fetch(PROTOCOL_RTSP, server.Url("/tone.asf"));
    server.Stop();
    EXPECT_TRUE(fetched.body == fixture_->expected) << fetched.log;
    // An audio-only header: one SETUP.
    ASSERT_EQ(1, server.Count("SETUP"));
    // A target that starts with a slash is a path on this case's server, whose port is known only
    // now; otherwise it is compared as written.
    const std::string expected =
        c.target[0] == '/' ? server.Url(c.target) : c.target;
    // The probe is request 0 and DESCRIBE request 1, so the SETUP is request 2.
    EXPECT_EQ(expected, server.requests()[2].target);
  }
}

TEST_F(WmsStreamTest, EndingsOfTheMedia) {
  const size_t all = fixture_->packets.size();
  const std::string& header = fixture_->header;
  // The limit is the number of packets sent before the ending, and a pause_at of -1 means no
  // pause. After a new description the client delivers the header a second time in the middle of
  // the body. The short pause of 300 ms lies below the receive timeout and must leave no trace.
  struct Case {
    const char* name;
    MediaEnd end;
    size_t limit;
    int pause_at;
    int pause_ms;
    int32_t status;
    std::string body;
    const char* message;
  } cases[] = {
      {"end notice", MediaEnd::kEndNotice, all, -1, 0, STREAM_STATUS_FINISHED,
       header + Delivered(0, all), "finish rtsp streaming"},
      {"a new description after the notice", MediaEnd::kEndNoticeThenAnnounce,
       all, -1, 0, STREAM_STATUS_FINISHED,
       header + Delivered(0, all / 2) + header + Delivered(all / 2, all),
       "ANNOUNCE packet: streaming still continues!!"},
      {"server vanishes", MediaEnd::kVanish, 50, -1, 0, STREAM_STATUS_STREAMING,
       header + Delivered(0, 50), "met EOF when"},
      {"server vanishes before the first packet", MediaEnd::kVanish, 0, -1, 0,
       STREAM_STATUS_STREAMING, header, "met EOF when"},
      {"server goes silent", MediaEnd::kPause, 60, -1, 0,
       STREAM_STATUS_STREAMING, header + Delivered(0, 60),
       "timeout!! could not receive data"},
      {"short pause", MediaEnd::kEndNotice, all, 30, 300,
       STREAM_STATUS_FINISHED, header + Delivered(0, all), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A second once the server has fallen silent; before that, and in the
    // other cases, the whole default, since a loaded machine's stall (or the
    // short pause) is no silence. The guard undoes the server's shortening.
    net_test::ScopedReceiveTimeout wait(kReceiveTimeoutSeconds);
    script_.silent_receive_timeout = 1;
    script_.end = c.end;
    script_.packet_limit = c.limit;
    script_.pause_at = c.pause_at;
    script_.pause_ms = c.pause_ms;
    // Declared after the timeout guard and so destroyed before it: the server is gone by the time
    // the guard puts the old timeout back.
    RtspServer server(script_, fixture_, nullptr);
    const Fetched fetched =
        net_test::Fetch(PROTOCOL_RTSP, server.Url("/tone.asf"));
    server.Stop();
    EXPECT_EQ(1, fetched.started);
    // Only an end announced by the server counts as finished. When it vanishes or falls silent the
    // status stays at streaming, though the packets received so far are delivered; this is how a
    // caller knows the file is incomplete.
    EXPECT_EQ(c.status, fetched.status);
    EXPECT_TRUE(fetched.body == c.body)
        << fetched.body.size() << " of " << c.body.size() << "\n"
        << fetched.log;
    // A case without a message is judged by its status and body alone.
    if (c.message) {
      EXPECT_TRUE(Contains(fetched.log, c.message)) << fetched.log;
    }
    if (c.end == MediaEnd::kEndNoticeThenAnnounce) {
      // The announcement is answered, the stream set up and played again.
      ASSERT_EQ(1u, server.client_replies().size());
      EXPECT_TRUE(Contains(server.client_replies()[0], "Cseq: 102\r\n"));
      EXPECT_EQ(2, server.Count("SETUP"));
      EXPECT_EQ(2, server.Count("PLAY"));
    }
  }
}

TEST_F(WmsStreamTest, StartFailures) {
  const test_support::RefusingPort closed;
  // The status decides what the caller tries next. An mms address that gets no connection or no
  // answer ends as a wrong protocol, so that another protocol can be tried. Once the server has
  // answered, even with a useless description, the status stays at start and the failure is final
  // for this address.
  struct Case {
    const char* name;
    int protocol;
    std::string server_name;
    bool describe_silent;
    int describe_status;
    std::string description;
    bool refused;
    int32_t status;
    std::vector<const char*> messages;
  } cases[] = {
      {"other server type",
       PROTOCOL_RTSP,
       "SomeCaster/2.1",
       false,
       200,
       "",
       false,
       STREAM_STATUS_START,
       {"server type [SomeCaster/2.1] not supported"}},
      {"no server name",
       PROTOCOL_RTSP,
       "",
       false,
       200,
       "",
       false,
       STREAM_STATUS_START,
       {"server type [Unknown Server] not supported"}},
      {"no answer to describe",
       PROTOCOL_MMS,
       "",
       true,
       200,
       "",
       false,
       STREAM_STATUS_WRONG_PROTOCOL,
       {"server probably does not accept rtsp\nretry using mmst protocol"}},
      {"describe refused",
       PROTOCOL_RTSP,
       "WMServer/9.6",
       false,
       404,
       "",
       false,
       STREAM_STATUS_START,
       {"DESCRIBE request returned: 404 (Not Found)",
        "message from server --> no such presentation", "rtsp setup failed"}},
      {"garbage description",
       PROTOCOL_RTSP,
       "WMServer/9.6",
       false,
       200,
       "v=0\r\nthis is not a description\r\n\x01\x02\r\n",
       false,
       STREAM_STATUS_START,
       {"asf header smaller than asf_header_t", "rtsp setup failed"}},
      {"header without packets",
       PROTOCOL_MMS,
       "",
       false,
       200,
       "a=pgmpu:data:application/vnd.ms.wms-hdr.asfv1;base64," +
           std::string(200, 'A') + "\r\n",
       false,
       STREAM_STATUS_START,
       {"rtsp setup failed"}},
      {"packets larger than the receive buffer",
       PROTOCOL_MMS,
       "",
       false,
       200,
       WmsDescription(WithPacketSize(fixture_->header, 2000000)),
       false,
       STREAM_STATUS_START,
       {"asf packet size 2000000 is unusable", "rtsp setup failed"}},
      {"refused rtsp",
       PROTOCOL_RTSP,
       "",
       false,
       200,
       "",
       true,
       STREAM_STATUS_START,
       {"cannot establish rtsp connection"}},
      {"refused mms",
       PROTOCOL_MMS,
       "",
       false,
       200,
       "",
       true,
       STREAM_STATUS_WRONG_PROTOCOL,
       {"rtsp-wms connection not established"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The script is kept from one case to the next, so the fields that vary are set every time,
    // and before the server is built from it.
    script_.server_name = c.server_name;
    script_.describe_silent = c.describe_silent;
    script_.describe_status = c.describe_status;
    script_.description = c.description;
    RtspServer server(script_, fixture_, nullptr);
    // In the refused cases the scripted server runs but is not contacted; the address points at
    // the closed port.
    const int port = c.refused ? closed.port() : server.port();
    const std::string scheme = c.protocol == PROTOCOL_MMS ? "mms" : "rtsp";
    const Fetched fetched = net_test::Fetch(
        c.protocol,
        scheme + "://127.0.0.1:" + std::to_string(port) + "/tone.asf");
    server.Stop();
    EXPECT_EQ(-1, fetched.started);
    EXPECT_EQ(c.status, fetched.status);
    // The messages are looked for one by one, in no particular order, and other log lines may come
    // between them.
    for (const char* message : c.messages)
      EXPECT_TRUE(Contains(fetched.log, message)) << fetched.log;
    // Nothing was played, so nothing is torn down.
    EXPECT_EQ(0, server.Count("TEARDOWN"));
  }
}

TEST_F(WmsStreamTest, MalformedMediaEndsTheStream) {
  const std::string header = fixture_->header;
  // The frames hold zero bytes, so their strings are built with explicit lengths; otherwise they
  // would end after the "$". The size follows "$" and a channel byte, high byte first: 0x1000 is
  // 4096, less 12 bytes of RTP header and 4 of ASF header leaves 4080, more than the 1000-byte
  // packet. A size of 8 does not even cover those 16 header bytes.
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"not a frame", "XYZ12345", "wrong rdt/rtp magic : [0x58]"},
      {"length beyond the packet size",
       std::string("$\0\x10\0\x80\x60\0\x01", 8) + std::string(8, '\0') +
           std::string("\x40\0\0\0", 4) + std::string(100, 'a'),
       "packet_length(1000) is smaller than size(4080)"},
      {"length shorter than its headers",
       std::string("$\0\0\x08\x80\x60\0\x01", 8) + std::string(8, '\0') +
           std::string("\x40\0\0\0", 4),
       "interleaved packet of 8 bytes is shorter than its headers"},
      {"frame cut short", std::string("$\0\x01\0\x8f\x60", 6), "met EOF"},
      {"message with a lying length",
       "SET_PARAMETER * RTSP/1.0\r\nCSeq: 9\r\nContent-Length: "
       "99999999\r\n\r\n",
       "rtsp message body of 99999999 bytes is too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Packets 0 to 4 go out intact before the bad bytes, which is why exactly five are expected in
    // the body.
    script_.corrupt_at = 5;
    script_.corrupt_bytes = c.bytes;
    // The server hangs up afterwards, so a frame that is cut short meets the end of the connection
    // instead of waiting for the timeout.
    script_.end = MediaEnd::kVanish;
    RtspServer server(script_, fixture_, nullptr);
    const Fetched fetched =
        net_test::Fetch(PROTOCOL_RTSP, server.Url("/tone.asf"));
    server.Stop();
    // The start has succeeded by then. Bad media ends the stream later, through read, and none of
    // it reaches the body.
    EXPECT_EQ(1, fetched.started);
    EXPECT_TRUE(fetched.body == header + Delivered(0, 5));
    EXPECT_TRUE(Contains(fetched.log, c.message)) << fetched.log;
  }
}

// A real RTSP server of another kind: GStreamer's, through its Python
// binding. It listens on a port the system chooses and writes it to the
// descriptor it is given.
constexpr char kGstreamerServer[] = R"(import os
import sys
import gi
gi.require_version('Gst', '1.0')
gi.require_version('GstRtspServer', '1.0')
from gi.repository import Gst, GstRtspServer, GLib
Gst.init(None)
server = GstRtspServer.RTSPServer()
server.set_address('127.0.0.1')
server.set_service('0')
factory = GstRtspServer.RTSPMediaFactory()
factory.set_launch(
    '( audiotestsrc is-live=true ! audioconvert ! rtpL16pay name=pay0 )')
server.get_mount_points().add_factory('/tone', factory)
server.attach(None)
os.write(int(sys.argv[1]), b'%d\n' % server.get_bound_port())
GLib.MainLoop().run()
)";

TEST(RtspStreamTest, OtherServerKindsAreRefused) {
  // Tries the same imports the server script needs, so a missing binding skips the test instead of
  // failing it.
  if (!net_test::RunQuiet(
          {"/usr/bin/python3", "-c",
           "import gi; gi.require_version('GstRtspServer', "
           "'1.0'); from gi.repository import GstRtspServer"})) {
    GTEST_SKIP() << "GStreamer's RTSP server is not installed "
                    "(scripts/install-deps.sh installs it)";
  }
  test_support::TempFolder folder;
  const std::string script = folder.Path("server.py");
  net_test::WriteFileBytes(script, kGstreamerServer);
  net_test::ChildServer server;
  // The script writes its port only after the server is bound and attached, so a client that knows
  // the port can connect at once.
  ASSERT_TRUE(server.StartReporting({"/usr/bin/python3", script, "{fd}"}));
  const int port = server.port();
  // The probe refuses the server by its name. With an mms address there is no probe, and the same
  // server gets as far as DESCRIBE, whose answer holds no ASF header.
  struct Case {
    int protocol;
    const char* scheme;
    std::vector<const char*> messages;
  } cases[] = {
      {PROTOCOL_RTSP,
       "rtsp",
       {"server type [GStreamer RTSP server] not supported"}},
      // As a Windows Media server it describes no ASF header.
      {PROTOCOL_MMS,
       "mms",
       {"asf header smaller than asf_header_t", "rtsp setup failed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scheme);
    const Fetched fetched = net_test::Fetch(
        c.protocol, std::string(c.scheme) +
                        "://127.0.0.1:" + std::to_string(port) + "/tone");
    EXPECT_EQ(-1, fetched.started);
    // The server answered in both cases, so neither is reported as a wrong protocol.
    EXPECT_EQ(STREAM_STATUS_START, fetched.status);
    for (const char* message : c.messages)
      EXPECT_TRUE(Contains(fetched.log, message)) << fetched.log;
  }
}

// The answer never reaches the blank line that ends a header, so the client has to stop at a limit
// of its own instead of gathering fields without end.
TEST(RtspStreamTest, EndlessAnswerIsRefused) {
  net_test::ScriptedPeer peer([](int s, int) {
    net_test::ReceiveUntil(s, "\r\n\r\n");
    net_test::SendText(s, "RTSP/1.0 200 OK\r\n");
    // Each field is 11 + 1000 + 2 = 1013 bytes, so the hundred of them make about 101 kB.
    const std::string field = "X-Padding: " + std::string(1000, 'x') + "\r\n";
    for (int i = 0; i < 100; ++i)
      net_test::SendText(s, field);
  });
  const Fetched fetched = net_test::Fetch(
      PROTOCOL_RTSP, "rtsp://127.0.0.1:" + std::to_string(peer.port()) + "/a");
  EXPECT_EQ(-1, fetched.started);
  EXPECT_TRUE(Contains(fetched.log, "response RTSP header too long"))
      << fetched.log;
  EXPECT_TRUE(Contains(fetched.log, "rtsp connection failed"));
}

// Creating a stream does not connect it. Closing one that was not started must therefore not open
// a connection either, not even to send a TEARDOWN.
TEST(RtspStreamTest, ClosingAStreamThatNeverStartedSendsNothing) {
  net_test::ScriptedPeer peer([](int, int) {});
  const std::string url =
      "rtsp://127.0.0.1:" + std::to_string(peer.port()) + "/a";
  parsed_url* parsed = parse_url(url.c_str());
  stream_options* options = new_stream_options();
  options->protocol = PROTOCOL_RTSP;
  net_stream* stream = new_net_stream(parsed, options);
  ASSERT_NE(nullptr, stream);
  stream->close(stream);
  EXPECT_EQ(0, peer.connections());
  free_stream_options(options);
  free_url(parsed);
}

TEST(RtspStreamTest, RangeAndSpeedFields) {
  // Bad input does not stop the request; a usable field is sent in its place. A bad range is
  // dropped as a whole and becomes 0.000-, while a bad speed keeps its leading whole number: "3x"
  // gives 3.000, and ".5", which has none, gives 1.000. Times with unit letters are turned into
  // seconds, so 1h30m is 3600 + 1800 = 5400. Times with two colons go through unchanged, but a
  // single colon is refused.
  struct Case {
    const char* range;
    const char* speed;
    const char* range_field;
    const char* speed_field;
    const char* message;
  } cases[] = {
      {nullptr, nullptr, "Range: npt=0.000-", "Speed: 1.000", nullptr},
      {"12.5-", "2", "Range: npt=12.5-", "Speed: 2", nullptr},
      {"0:01:30-now", "1.5", "Range: npt=0:01:30-now", "Speed: 1.5", nullptr},
      {"1h30m-2h", nullptr, "Range: npt=5400-7200", "Speed: 1.000",
       "send \"Range: npt=5400-7200\" for Range"},
      {"90.25s-", nullptr, "Range: npt=90.25-", "Speed: 1.000",
       "send \"Range: npt=90.25-\" for Range"},
      {"1:2-", nullptr, "Range: npt=0.000-", "Speed: 1.000",
       "option \"-r 1:2-\" is invalid as a rtsp range request\n"
       ": there must be exactly 2 or 0colons\n"
       "send \"Range: npt=0.000-\" instead"},
      {"0:61:00-", nullptr, "Range: npt=0.000-", "Speed: 1.000",
       "value more than 59 in mmss"},
      {"1h1h-", nullptr, "Range: npt=0.000-", "Speed: 1.000",
       "hour already specified"},
      {"1h:2-", nullptr, "Range: npt=0.000-", "Speed: 1.000",
       "confusing time separator"},
      {"10", nullptr, "Range: npt=0.000-", "Speed: 1.000",
       "must use '-' to tell range"},
      {nullptr, "3x", "Range: npt=0.000-", "Speed: 3.000",
       "option \"-s 3x\" is invalid as a rtsp speed request\n"
       ": invalid character\nsend \"Speed: 3.000\" instead"},
      {nullptr, ".5", "Range: npt=0.000-", "Speed: 1.000",
       "'.' at the beginning of speed string"},
      {nullptr, "2.x", "Range: npt=0.000-", "Speed: 2.000",
       "invalid char after '.'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.range ? c.range : "-") + " " +
                 (c.speed ? c.speed : "-"));
    rtsp_header* request = new_rtsp_header();
    testing::internal::CaptureStderr();
    rtsp_add_range(request, c.range);
    rtsp_add_speed(request, c.speed);
    const std::string log = testing::internal::GetCapturedStderr();
    // Both calls add their field even when given null, and in the order of the calls; the two
    // indexes below rely on that.
    ASSERT_EQ(2, request->field_count);
    EXPECT_STREQ(c.range_field, request->fields[0]);
    EXPECT_STREQ(c.speed_field, request->fields[1]);
    if (c.message) {
      EXPECT_TRUE(Contains(log, c.message)) << log;
    } else {
      // Valid input that is sent as given, and the defaults for null, must not print anything.
      // Ranges turned into seconds are logged, although they are valid.
      EXPECT_EQ("", log);
    }
    free_rtsp_header(request);
  }
}

TEST(RtspHeaderTest, MessagesOfServers) {
  // A request of the server gets a code of its own in place of a status code. The code is stored
  // before the rest is checked: "RTSP/1.0 200 OK" without a line end fails with 200 already set.
  // Callers must therefore go by the result and not by the code alone. Bare line feeds are
  // accepted as line ends.
  struct Case {
    const char* name;
    std::string bytes;
    int result;
    int32_t code;
    const char* message;
  } cases[] = {
      {"response", "RTSP/1.0 200 OK\r\nCSeq: 3\r\n\r\n", 0, 200, nullptr},
      {"set parameter", "SET_PARAMETER rtsp://h/a RTSP/1.0\r\n\r\n", 0,
       RTSP_SERVER_SET_PARAMETER, nullptr},
      {"options", "OPTIONS * RTSP/1.0\n\n", 0, RTSP_SERVER_OPTIONS, nullptr},
      {"announce", "ANNOUNCE rtsp://h/a RTSP/1.0\r\n\r\n", 0,
       RTSP_SERVER_ANNOUNCE, nullptr},
      {"other request", "DESCRIBE rtsp://h/a RTSP/1.0\r\n\r\n", -1, -1,
       "Protocol not RTSP, server says 'DESCRIBE'"},
      {"no separator", "RTSP/1.0\r\n\r\n", -1, 0,
       "Malformed answer : No %20 separator"},
      {"no status code", "RTSP/1.0 OK\r\n\r\n", -1, 0,
       "Malformed answer : No rtsp status code!!"},
      {"no line end", "RTSP/1.0 200 OK", -1, 200,
       "Malformed answer : unable to get reason_phrase"},
      {"no blank line", "RTSP/1.0 200 OK\r\nCSeq: 1\r\n", -1, 200,
       "Header may be incomplete!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rtsp_header* header = new_rtsp_header();
    // Parsing works on the bytes gathered in the header, so they are appended first, as a receiver
    // would do.
    ASSERT_TRUE(rtsp_append_bytes(header, c.bytes.data(),
                                  static_cast<int32_t>(c.bytes.size())));
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.result, rtsp_parse_header(header));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.code, header->status_code);
    if (c.message) {
      EXPECT_TRUE(Contains(log, c.message)) << log;
    }
    free_rtsp_header(header);
  }
}

// Fields go out in the order they were added, and building the request supplies the line ends and
// the closing blank line.
TEST(RtspHeaderTest, RequestWireForm) {
  rtsp_header* request = new_rtsp_header();
  rtsp_set_request(request, "PLAY", "rtsp://h:554/a");
  rtsp_add_field(request, "Cseq: 4");
  rtsp_add_field(request, "Session: 77");
  ASSERT_NE(nullptr, rtsp_build_request(request));
  // The text is taken by its length, so the check does not depend on a terminator and would show
  // stray bytes at the end.
  EXPECT_EQ("PLAY rtsp://h:554/a RTSP/1.0\r\nCseq: 4\r\nSession: 77\r\n\r\n",
            std::string(request->buffer, request->buffer_length));
  free_rtsp_header(request);
}

TEST(WmsPayloadTest, AnnouncedHeadersShortenTheData) {
  // The fixed headers take 12 + 4 = 16 bytes. The low four bits of the RTP byte count extra 4-byte
  // entries: 0x82 adds 8, so 1024 leaves 1000. The bits 0x38 of the ASF byte add 4 bytes each, so
  // 1028 - 28 is 1000 again. With everything set it is 16 + 60 + 12 = 88.
  struct Case {
    uint32_t size;
    unsigned char rtp;
    unsigned char asf;
    int32_t length;
  } cases[] = {
      {1016, 0x80, 0x40, 1000}, {1024, 0x82, 0x40, 1000},
      {1028, 0x80, 0x38, 1000}, {16, 0x80, 0x40, 0},
      {15, 0x80, 0x40, -1},     {0xFFFFFF, 0x8F, 0xFF, 0xFFFFFF - 88},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // A size of 16 is a valid packet without data and gives 0, while 15 cannot hold the headers
    // and gives -1; callers need the sign to tell the two apart.
    EXPECT_EQ(c.length, wms_payload_length(c.size, c.rtp, c.asf));
  }
}

}  // namespace
