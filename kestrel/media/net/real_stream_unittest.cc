#include "kestrel/media/net/real_stream.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "kestrel/media/net/asm_rule.h"
#include "kestrel/media/net/net_fetch_test_util.h"
#include "kestrel/media/net/net_text.h"
#include "kestrel/media/net/rmff_header.h"
#include "kestrel/media/net/rtsp_peers_test_util.h"
#include "kestrel/media/net/rtsp_stream.h"
#include "support/temp_folder.h"

namespace {

using net_test::Contains;
using net_test::Fetched;
using net_test::MediaEnd;
using net_test::RmFixture;
using net_test::RtspRequest;
using net_test::RtspScript;
using net_test::RtspServer;

std::string Base64(const std::string& bytes) {
  std::vector<char> text(bytes.size() / 3 * 4 + 8);
  base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                bytes.size(), text.data(), text.size());
  return text.data();
}

// The length of the RealMedia header at the start of |bytes|: the data
// offset its properties give plus the data chunk header.
size_t HeaderLength(const std::string& bytes) {
  if (bytes.size() < 64 || bytes.compare(18, 4, "PROP") != 0)
    return 0;
  uint32_t offset = 0;
  for (int i = 0; i < 4; ++i)
    offset = (offset << 8) | static_cast<unsigned char>(bytes[60 + i]);
  if (offset + 18 > bytes.size() || bytes.compare(offset, 4, "DATA") != 0)
    return 0;
  return offset + 18;
}

class RealStreamTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    fixture_ = new RmFixture();
    folder_ = new test_support::TempFolder();
    if (!net_test::MakeRmFixture(folder_->path(), 3, fixture_)) {
      delete fixture_;
      fixture_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete fixture_;
    delete folder_;
  }
  void SetUp() override {
    if (!fixture_)
      GTEST_SKIP() << "ffmpeg cannot make a RealMedia file";
    script_.server_name = "Helix Mobile Server Version 14.3 (linux)";
    script_.send_challenge = true;
  }

  // The packets [0, count) as the file holds them.
  static std::string Packets(size_t count) {
    std::string bytes;
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
      const size_t length = 12 + fixture_->packets[i].payload.size();
      bytes += fixture_->packet_bytes.substr(at, length);
      at += length;
    }
    return bytes;
  }

  static RmFixture* fixture_;
  static test_support::TempFolder* folder_;
  RtspScript script_;
};

RmFixture* RealStreamTest::fixture_ = nullptr;
test_support::TempFolder* RealStreamTest::folder_ = nullptr;

TEST_F(RealStreamTest, SessionDeliversARealMediaFile) {
  script_.server_request_at = 20;
  RtspServer server(script_, nullptr, fixture_);
  const Fetched fetched =
      net_test::Fetch(PROTOCOL_RTSP, server.Url("/tone.rm"));
  server.Stop();
  ASSERT_EQ(1, fetched.started) << fetched.log;
  EXPECT_EQ(STREAM_STATUS_FINISHED, fetched.status);
  EXPECT_TRUE(Contains(fetched.log, "got end of stream packet"));

  // A file header built from the description, then the served packets.
  const size_t header = HeaderLength(fetched.body);
  ASSERT_GT(header, 0u);
  EXPECT_TRUE(fetched.body.substr(header) == fixture_->packet_bytes);
  RmFixture delivered;
  ASSERT_TRUE(net_test::ParseRmFile(fetched.body, &delivered));
  ASSERT_EQ(fixture_->streams.size(), delivered.streams.size());
  const net_test::RmStream& want = fixture_->streams[0];
  const net_test::RmStream& got = delivered.streams[0];
  EXPECT_EQ(want.number, got.number);
  EXPECT_EQ(want.max_bit_rate, got.max_bit_rate);
  EXPECT_EQ(want.max_packet_size, got.max_packet_size);
  EXPECT_EQ(want.preroll, got.preroll);
  EXPECT_EQ(want.duration, got.duration);
  EXPECT_EQ(want.name, got.name);
  EXPECT_EQ(want.mime, got.mime);
  EXPECT_TRUE(want.type_specific == got.type_specific);
  EXPECT_TRUE(delivered.packet_bytes == fixture_->packet_bytes);

  // The probe connection carries the whole session.
  EXPECT_EQ(1, server.connections());
  const std::vector<RtspRequest>& requests = server.requests();
  std::vector<std::string> methods;
  for (const RtspRequest& request : requests)
    methods.push_back(request.method);
  const std::vector<std::string> expected = {
      "OPTIONS", "DESCRIBE", "SETUP", "SET_PARAMETER", "PLAY", "TEARDOWN"};
  ASSERT_EQ(expected, methods);
  const std::string port = std::to_string(server.port());
  EXPECT_EQ("OPTIONS rtsp://127.0.0.1:" + port +
                " RTSP/1.0\r\nCseq: 1\r\n"
                "User-Agent: RealMedia Player Version 10.0.0.0 "
                "(linux-2.6-libc6-gcc4.1-i586)\r\n"
                "GUID: 00000000-0000-0000-0000-000000000000\r\n"
                "ClientID: Linux_2.6_10.0.0.0_play32_RN01_EN_586\r\n"
                "Pragma: initiate-session\r\nRegionData: 0\r\n"
                "ClientChallenge: 5e2b9f0d7a63c18e4b0f92d6a7c35e18\r\n"
                "CompanyID: Qm7TzK2pWv9LbR4xNc8yHg==\r\n"
                "PlayerStarttime: [19/03/2007:21:42:56 00:00]\r\n\r\n",
            requests[0].raw);
  const std::string base = server.Url("/tone.rm");
  EXPECT_EQ(base, requests[1].target);
  EXPECT_EQ("10485800", requests[1].Field("Bandwidth"));
  EXPECT_EQ("application/sdp", requests[1].Field("Accept"));
  EXPECT_EQ(base + "/streamid=0", requests[2].target);
  std::string response;
  std::string checksum;
  real_calc_response(script_.challenge.c_str(), &response, &checksum);
  EXPECT_EQ(response + ", sd=" + checksum, requests[2].Field("RealChallenge2"));
  EXPECT_EQ("\"e-1\"", requests[2].Field("If-Match"));
  EXPECT_EQ("2", requests[2].Field("RDTFeatureLevel"));
  EXPECT_EQ("stream=0;rule=1", requests[3].Field("Subscribe"));
  EXPECT_EQ("", requests[3].Field("SetDeliveryBandwidth"));
  EXPECT_EQ("npt=0.000-", requests[4].Field("Range"));
  EXPECT_EQ("1.000", requests[4].Field("Speed"));
  EXPECT_EQ("", requests[4].Field("Bandwidth"));
  EXPECT_EQ(6, requests[5].cseq);

  ASSERT_EQ(1u, server.client_replies().size());
  EXPECT_EQ("RTSP/1.0 200 OK\r\nCseq: 101\r\nSession: 8712648913123\r\n\r\n",
            server.client_replies()[0]);
}

TEST_F(RealStreamTest, ChallengeWithoutANameMeansRealMedia) {
  script_.server_name.clear();
  stream_options* options = new_stream_options();
  options->bandwidth = 20000;
  RtspServer server(script_, nullptr, fixture_);
  const Fetched fetched =
      net_test::Fetch(PROTOCOL_RTSP, server.Url("/tone.rm"), options);
  server.Stop();
  free_stream_options(options);
  ASSERT_EQ(1, fetched.started) << fetched.log;
  EXPECT_TRUE(fetched.body.substr(HeaderLength(fetched.body)) ==
              fixture_->packet_bytes);
  const std::vector<RtspRequest>& requests = server.requests();
  ASSERT_GE(requests.size(), 5u);
  EXPECT_EQ("stream=0;rule=0", requests[3].Field("Subscribe"));
  EXPECT_EQ("Bandwidth=20000;BackOff=0",
            requests[3].Field("SetDeliveryBandwidth"));
  EXPECT_EQ("20000", requests[4].Field("Bandwidth"));
}

TEST_F(RealStreamTest, SmallReadsKeepTheRestPending) {
  // One packet of size 500: 12 header bytes and 490 payload bytes.
  RmFixture one = *fixture_;
  one.packets.resize(1);
  one.packets[0].payload = std::string(490, 'p');
  RtspServer server(script_, nullptr, &one);
  const std::string url = server.Url("/tone.rm");
  parsed_url* parsed = parse_url(url.c_str());
  stream_options* options = new_stream_options();
  options->protocol = PROTOCOL_RTSP;
  net_stream* stream = new_net_stream(parsed, options);
  testing::internal::CaptureStderr();
  ASSERT_EQ(1, stream->start(stream));
  const int32_t header = stream->control->pending_count;
  std::vector<char> buffer(2000);
  EXPECT_EQ(header, stream->read(stream, buffer.data(), header));
  EXPECT_EQ(100, stream->read(stream, buffer.data(), 100));
  EXPECT_EQ(std::string("\0\0\x01\xf6\0\0", 6), std::string(buffer.data(), 6));
  EXPECT_EQ(402, stream->read(stream, buffer.data(), 1000));
  EXPECT_EQ(std::string(402, 'p'), std::string(buffer.data(), 402));
  EXPECT_EQ(0, stream->read(stream, buffer.data(), 1000));
  testing::internal::GetCapturedStderr();
  stream->close(stream);
  free_stream_options(options);
  free_url(parsed);
}

TEST_F(RealStreamTest, EndingsAndMalformedMedia) {
  struct Case {
    const char* name;
    MediaEnd end;
    size_t limit;
    int corrupt_at;
    std::string bytes;
    int32_t status;
    size_t delivered;
    const char* message;
  } cases[] = {
      {"end packet", MediaEnd::kEndNotice, 1000, -1, "", STREAM_STATUS_FINISHED,
       fixture_->packets.size(), "got end of stream packet"},
      {"server vanishes", MediaEnd::kVanish, 30, -1, "",
       STREAM_STATUS_STREAMING, 30, "met EOF when"},
      {"server goes silent", MediaEnd::kPause, 40, -1, "",
       STREAM_STATUS_STREAMING, 40, "timeout!! could not receive data"},
      {"not a packet", MediaEnd::kVanish, 1000, 5, "Z2345678",
       STREAM_STATUS_STREAMING, 5, "wrong rdt magic : [0x5a]"},
      {"size shorter than the header", MediaEnd::kVanish, 1000, 5,
       std::string("$\0\0\x05\x40\0\x01\0", 8) + std::string(6, '\0'),
       STREAM_STATUS_STREAMING, 5, "wrong rdt packet size : 5"},
      {"size beyond a packet", MediaEnd::kVanish, 1000, 5,
       std::string("$\x10\0\0\x40\0\x01\0", 8) + std::string(6, '\0'),
       STREAM_STATUS_STREAMING, 5, "wrong rdt packet size : 1048576"},
      {"packet cut short", MediaEnd::kVanish, 1000, 5,
       std::string("$\0\x01\0\x40\0\x01\0", 8) + std::string(6, '\0') + "abc",
       STREAM_STATUS_STREAMING, 5, "met EOF when"},
      {"message with a lying length", MediaEnd::kVanish, 1000, 5,
       "SET_PARAMETER * RTSP/1.0\r\nCSeq: 9\r\nContent-length: -5\r\n\r\n"
       "Z2345678",
       STREAM_STATUS_STREAMING, 5, "wrong rdt magic : [0x5a]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A second once the server has fallen silent; before that, and in the
    // other cases, the whole default, since a loaded machine's stall is
    // no silence. The guard undoes the server's shortening.
    net_test::ScopedReceiveTimeout wait(kReceiveTimeoutSeconds);
    script_.silent_receive_timeout = 1;
    script_.end = c.end;
    script_.packet_limit = c.limit;
    script_.corrupt_at = c.corrupt_at;
    script_.corrupt_bytes = c.bytes;
    RtspServer server(script_, nullptr, fixture_);
    const Fetched fetched =
        net_test::Fetch(PROTOCOL_RTSP, server.Url("/tone.rm"));
    server.Stop();
    EXPECT_EQ(1, fetched.started);
    EXPECT_EQ(c.status, fetched.status);
    EXPECT_TRUE(fetched.body.substr(HeaderLength(fetched.body)) ==
                Packets(c.delivered));
    EXPECT_TRUE(Contains(fetched.log, c.message)) << fetched.log;
  }
}

// A RealMedia file as a session leaves it: the header the stream builds,
// then packets of 100 bytes every half second before |last_ms|, and one at
// |last_ms| cut after 20 bytes.
std::string RealFile(uint32_t last_ms) {
  rmff_header header;
  header.has_prop = true;
  rmff_fix_header(&header);
  std::vector<unsigned char> bytes;
  rmff_dump_header(&header, &bytes);
  for (uint32_t t = 0;; t = std::min(t + 500, last_ms)) {
    unsigned char packet[kRmffPacketHeaderSize + 100] = {};
    rmff_packet_header(packet, sizeof(packet), 0, t, 2);
    bytes.insert(bytes.end(), packet,
                 packet + (t == last_ms ? 20 : sizeof(packet)));
    if (t == last_ms)
      break;
  }
  return std::string(bytes.begin(), bytes.end());
}

TEST(RealResumeTest, LastTimestampOfALocalFile) {
  test_support::TempFolder folder;
  const std::string file = RealFile(12000);
  const size_t first = file.size() - 24 * 112 - 20;
  // Timestamps need not rise: the largest one counts.
  std::string out_of_order = file;
  out_of_order[first + 3 * 112 + 6] = 0x7F;
  // A packet claiming no length would hold the walk in place.
  std::string no_length = file;
  no_length[first + 2 * 112 + 2] = 0;
  no_length[first + 2 * 112 + 3] = 0;
  std::string not_real = file;
  not_real[0] = 'X';
  std::string far_data = file;
  far_data[60] = 0x7F;
  struct Case {
    const char* name;
    std::string bytes;
    uint32_t timestamp;
    int64_t offset;
    const char* message;
  } cases[] = {
      {"packets up to 12 s, the last one cut", file, 12000,
       static_cast<int64_t>(first + 24 * 112), ""},
      {"largest timestamp early", out_of_order, 0x7F000000u + 1500,
       static_cast<int64_t>(first + 3 * 112), ""},
      {"a packet of no length", no_length, 1000,
       static_cast<int64_t>(first + 2 * 112), ""},
      {"not a RealMedia file", not_real, 0, 0, "not an real file"},
      {"too small", file.substr(0, 399), 0, 0, "too small for resume"},
      {"data beyond the file", far_data, 0, 0, "pheader read error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.Path("partial.rm");
    net_test::WriteFileBytes(path, c.bytes);
    testing::internal::CaptureStderr();
    uint32_t timestamp = 1;
    int64_t offset = 1;
    rm_resume_info(path.c_str(), &timestamp, &offset);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.timestamp, timestamp);
    EXPECT_EQ(c.offset, offset);
    EXPECT_TRUE(Contains(log, c.message)) << log;
  }
}

// The range asked for starts 3 s before the last packet kept, in whole
// seconds, and only when that packet lies past 9 s.
TEST_F(RealStreamTest, ResumesThreeSecondsBeforeTheLastPacketKept) {
  const std::string long_bytes = RealFile(12300);
  const std::string long_file = folder_->Path("long.rm");
  net_test::WriteFileBytes(long_file, long_bytes);
  const std::string short_file = folder_->Path("short.rm");
  net_test::WriteFileBytes(short_file, RealFile(9900));
  struct Case {
    const char* name;
    std::string file;
    int32_t resumed;
    int64_t position;
    const char* range;
    const char* message;
  } cases[] = {
      {"12.3 s kept", long_file, 1,
       static_cast<int64_t>(long_bytes.size() - 20), "npt=9.000-",
       "real resume: start ts: 12300 [0x300c]  pos: "},
      {"9.9 s kept", short_file, 0, 0, "npt=0.000-",
       "has only 9 sec, just start from beginning"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RtspServer server(script_, nullptr, fixture_);
    stream_options* options = new_stream_options();
    options->resume = 1;
    const Fetched fetched = net_test::Fetch(
        PROTOCOL_RTSP, server.Url("/tone.rm"), options, c.file.c_str());
    free_stream_options(options);
    server.Stop();
    ASSERT_EQ(1, fetched.started) << fetched.log;
    EXPECT_EQ(c.resumed, fetched.resumed);
    EXPECT_EQ(c.position, fetched.resume_position);
    EXPECT_TRUE(Contains(fetched.log, c.message)) << fetched.log;
    std::string range = "no PLAY";
    for (const RtspRequest& request : server.requests()) {
      if (request.method == "PLAY")
        range = request.Field("Range");
    }
    EXPECT_EQ(c.range, range);
  }
}

TEST_F(RealStreamTest, StartFailures) {
  struct Case {
    const char* name;
    int describe_status;
    std::string description;
    std::vector<const char*> messages;
  } cases[] = {
      {"describe refused",
       404,
       "",
       {"DESCRIBE request returned: 404 (Not Found)",
        "message from server --> no such presentation",
        "real/helix connection not established"}},
      {"stream lines before their m= line",
       200,
       "v=0\r\na=StreamCount:integer;1\r\na=control:streamid=0\r\n",
       {"no 'm=' line", "real/helix connection not established"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script_.describe_status = c.describe_status;
    script_.description = c.description;
    RtspServer server(script_, nullptr, fixture_);
    const Fetched fetched =
        net_test::Fetch(PROTOCOL_RTSP, server.Url("/tone.rm"));
    server.Stop();
    EXPECT_EQ(-1, fetched.started);
    for (const char* message : c.messages)
      EXPECT_TRUE(Contains(fetched.log, message)) << fetched.log;
    EXPECT_EQ(0, server.Count("TEARDOWN"));
  }
}

TEST_F(RealStreamTest, ThreeStreamsSetUpTwoAndSubscribeAll) {
  std::string description = "a=StreamCount:integer;3\r\n";
  for (int i = 0; i < 3; ++i) {
    description +=
        "m=audio 0 RTP/AVP 101\r\na=control:streamid=" + std::to_string(i) +
        "\r\na=MaxBitRate:integer;1000\r\n"
        "a=MaxPacketSize:integer;300\r\n"
        "a=ASMRuleBook:string;\"#($Bandwidth < 5),a;b;\"\r\n";
  }
  script_.description = description;
  RtspServer server(script_, nullptr, fixture_);
  const Fetched fetched =
      net_test::Fetch(PROTOCOL_RTSP, server.Url("/tone.rm"));
  server.Stop();
  ASSERT_EQ(1, fetched.started) << fetched.log;
  ASSERT_EQ(2, server.Count("SETUP"));
  const std::vector<RtspRequest>& requests = server.requests();
  EXPECT_EQ(server.Url("/tone.rm/streamid=1"), requests[3].target);
  EXPECT_EQ("", requests[3].Field("RealChallenge2"));
  EXPECT_EQ("\"e-1\"", requests[3].Field("If-Match"));
  EXPECT_EQ("stream=0;rule=1,stream=1;rule=1,stream=2;rule=1",
            requests[4].Field("Subscribe"));
  RmFixture delivered;
  net_test::ParseRmFile(fetched.body, &delivered);
  EXPECT_EQ(3u, delivered.streams.size());
}

TEST(RealChallengeTest, ResponseAndChecksum) {
  std::string response;
  std::string checksum;
  real_calc_response("0123456789abcdef0123456789abcdef", &response, &checksum);
  ASSERT_EQ(40u, response.size());
  EXPECT_EQ("7c4f2b96", response.substr(32));
  EXPECT_EQ(std::string::npos, response.find_first_not_of("0123456789abcdef"));
  ASSERT_EQ(10u, checksum.size());
  for (size_t i = 0; i < checksum.size(); ++i)
    EXPECT_EQ(response[4 * i], checksum[i]);

  // A 40-character challenge counts with its first 32.
  std::string cut;
  std::string cut_checksum;
  real_calc_response("0123456789abcdef0123456789abcdefXXXXXXXX", &cut,
                     &cut_checksum);
  EXPECT_EQ(response, cut);
  std::string other;
  real_calc_response("0123456789abcdef0123456789abcdeX", &other, &cut_checksum);
  EXPECT_NE(response, other);
  std::string none;
  real_calc_response(nullptr, &none, &cut_checksum);
  EXPECT_EQ(40u, none.size());
  std::string long_one;
  real_calc_response(std::string(300, 'c').c_str(), &long_one, &cut_checksum);
  EXPECT_EQ(40u, long_one.size());
}

TEST(AsmRuleTest, RulesMatchTheBandwidth) {
  struct Case {
    const char* name;
    const char* book;
    int32_t bandwidth;
    std::vector<int> matches;
    const char* message;
  } cases[] = {
      {"exactly at a bound",
       "#($Bandwidth < 500),a=1;#($Bandwidth >= 500),b=2;#($Bandwidth > 500),"
       "c;",
       500,
       {1},
       nullptr},
      {"rule without a condition",
       "a=1;#($Bandwidth < 5),b;c;",
       500,
       {0, 2},
       nullptr},
      {"and",
       "#($Bandwidth >= 100) && ($Bandwidth < 200),x;",
       150,
       {0},
       nullptr},
      {"and fails",
       "#($Bandwidth >= 100) && ($Bandwidth < 200),x;",
       200,
       {},
       nullptr},
      {"other variables are zero",
       "#$OldPNMPlayer,x;#($Other == 0),y;",
       1,
       {1},
       nullptr},
      {"second logical operator ends",
       "#1 || 0 && 0,x;#0 && 1 || 1,y;",
       1,
       {0},
       nullptr},
      {"nested", "#((($Bandwidth <= 10))),x;", 10, {0}, nullptr},
      {"syntax error", "#($Bandwidth @ 5),x;", 1, {}, "asmrule: syntax error"},
      {"empty parenthesis", "#(),x;", 1, {}, "asmrule: parse error"},
      {"no closing", "#(1,x;", 1, {}, "asmrule: no closing ')'"},
      {"no operand", "#<,x;", 1, {}, "asmrule: syntax error at <,x;"},
      {"text after the last semicolon", "a;b;c", 1, {0, 1}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.matches, asm_match_rules(c.book, c.bandwidth));
    const std::string log = testing::internal::GetCapturedStderr();
    if (c.message) {
      EXPECT_TRUE(Contains(log, c.message)) << log;
    }
  }
}

TEST(RealHeaderTest, CodecDataOfMultiRateStreams) {
  // Two rules naming codecs 1 and 0; codec 0 is "abc", codec 1 is "xy".
  const std::string mlti = std::string("MLTI\0\x02\0\x01\0\0\0\x02", 12) +
                           std::string("\0\0\0\x03", 4) + "abc" +
                           std::string("\0\0\0\x02", 4) + "xy";
  const std::string book = "#($Bandwidth < 500),a;#($Bandwidth >= 500),b;";
  struct Case {
    const char* name;
    std::string opaque;
    std::string rules;
    int32_t bandwidth;
    std::string data;
    const char* message;
  } cases[] = {
      {"high rule names codec 0", mlti, book, 1000, "abc", nullptr},
      {"low rule names codec 1", mlti, book, 100, "xy", nullptr},
      {"rule beyond the table",
       std::string("MLTI\0\x01\0\0\0\x01\0\0\0\x01z", 15), book, 1000, "",
       "matched rule >= number of rules .. strange ..."},
      {"codec beyond the list",
       std::string("MLTI\0\x02\0\x05\0\x05\0\x01\0\0\0\x01z", 17), book, 100,
       "", "number of codecs >= number of codecs .. strange ..."},
      {"no matching rule", mlti, "#($Bandwidth < 5),a;", 100, "", nullptr},
      {"plain data is taken whole", "plain codec data", book, 100,
       "plain codec data", nullptr},
      {"truncated table", std::string("MLTI\0\x09\0", 7), book, 100, "",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string sdp =
        "a=StreamCount:integer;1\r\na=Title:buffer;" + Base64("Song") +
        "\r\nm=audio 0 RTP/AVP 101\r\na=control:streamid=0\r\n"
        "a=MaxBitRate:integer;8000\r\na=MaxPacketSize:integer;100\r\n"
        "a=length:npt=10.5\r\na=OpaqueData:buffer;" +
        Base64(c.opaque) + "\r\na=ASMRuleBook:string;\"" + c.rules + "\"\r\n";
    std::string subscription;
    testing::internal::CaptureStderr();
    rmff_header* header = real_build_header(sdp, c.bandwidth, &subscription);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(nullptr, header);
    ASSERT_EQ(1u, header->streams.size());
    const std::vector<unsigned char>& data = header->streams[0].type_specific;
    EXPECT_EQ(c.data, std::string(data.begin(), data.end()));
    if (c.message) {
      EXPECT_TRUE(Contains(log, c.message)) << log;
    }
    EXPECT_EQ("Song", header->cont.title);
    EXPECT_EQ(10500u, header->prop.duration);
    // 10 s at 1000 bytes a second in packets of 100 bytes.
    EXPECT_EQ(100u, header->data.num_packets);
    std::vector<unsigned char> bytes;
    rmff_dump_header(header, &bytes);
    EXPECT_EQ(header->prop.data_offset + 18, bytes.size());
    EXPECT_EQ(5u, header->fileheader.num_headers);
    free_rmff_header(header);
  }
}

}  // namespace
