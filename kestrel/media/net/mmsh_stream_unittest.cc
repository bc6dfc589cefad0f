/*
 * Plays whole stream sessions against scripted peers and compares what the reader got, logged and
 * sent with generated ASF fixtures. RunSession starts a stream, drains it and copies its state
 * into a Session before closing it, so the tests judge that copy and not a live stream. A test
 * fills an MmshScript, gives it with a fixture to an MmshServer, runs the session and may then ask
 * the server which requests it saw. A session that starts as mmsh makes the describe request first
 * and the play request second, which is why requests[1] is the play request.
 */
#include "kestrel/media/net/mmsh_stream.h"

#include <stdlib.h>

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
using net_test::MmshChunk;
using net_test::MmshRequest;
using net_test::MmshScript;
using net_test::MmshServer;

// Chunk types go out low byte first, so 0x4824 travels as the bytes 0x24 0x48, "$H", and kData as
// "$D".
constexpr int kMmshHeader = 0x4824;
constexpr int kData = 0x4424;

// What one session gave, read in |read_size| steps.
struct Session {
  // The value start returned: 1 in the sessions that work, 0 in the failed and redirected ones.
  int32_t started = 0;
  int32_t status = -1;
  int32_t protocol_kind = 0;
  // The result of the read that ended the loop: 0 at the end of the stream, -1 on failure. It
  // stays 0 when the start failed, so it means something only together with started.
  int32_t last_read = 0;
  int64_t file_size = 0;
  // Stays 0 when the session ended up as plain HTTP.
  int32_t playlist_gen_id = 0;
  std::string redirect;
  int32_t resumed = 0;
  int64_t resume_position = 0;
  std::string body;
  std::string log;
};

// Runs one session from start to close. Options passed in |given| stay the caller's to free, but
// their protocol is overwritten; without them a fresh set is made and freed here. |local_file|
// names the partial file for a resume.
Session RunSession(const std::string& address,
                   stream_options* given = nullptr,
                   int read_size = 8192,
                   const char* local_file = nullptr) {
  Session session;
  parsed_url* url = parse_url(address.c_str());
  stream_options* options = given ? given : new_stream_options();
  options->protocol = PROTOCOL_MMSH;
  net_stream* stream = new_net_stream(url, options);
  // This has to be in place before start, because the resume position is worked out from the file
  // while the play request is being prepared.
  if (local_file)
    stream->local_file = net_strdup(local_file);
  // The capture spans the start and every read, so session.log holds the messages of both. Nothing
  // may return between here and GetCapturedStderr, since googletest allows one capture of stderr
  // at a time.
  testing::internal::CaptureStderr();
  session.started = stream->start(stream);
  // A stream that did not start is never read; its body and file size keep their empty defaults,
  // while the status and redirect below are still collected.
  if (session.started > 0) {
    session.file_size = stream->control->file_size;
    std::vector<char> buffer(static_cast<size_t>(read_size));
    // Both 0 and a negative result end the loop, and last_read keeps which of them it was.
    while ((session.last_read =
                stream->read(stream, buffer.data(), read_size)) > 0) {
      session.body.append(buffer.data(),
                          static_cast<size_t>(session.last_read));
    }
  }
  session.log = testing::internal::GetCapturedStderr();
  // The state is copied after the last read, so that it shows the final status, and before close,
  // after which the stream must not be touched.
  session.status = stream->control->status;
  session.protocol_kind = stream->control->protocol_kind;
  // The record is an mmsh_record only while the protocol is still mmsh. After the change to plain
  // HTTP the cast would read some other record, so the kind is checked first.
  if (stream->control->protocol_kind == PROTOCOL_MMSH) {
    session.playlist_gen_id =
        static_cast<mmsh_record*>(stream->control->protocol_record)
            ->playlist_gen_id;
  }
  // The location is null when there was no redirect, and a std::string cannot be assigned from
  // null.
  if (stream->control->redirect_location)
    session.redirect = stream->control->redirect_location;
  session.resumed = stream->resume->resumed;
  session.resume_position = stream->resume->position;
  // The stream was built from the options and the URL, so it is closed before either of them is
  // freed.
  stream->close(stream);
  if (!given)
    free_stream_options(options);
  free_url(url);
  return session;
}

// Gives each test a temporary folder and an ASF fixture of 3 seconds with 3200-byte packets.
// Googletest builds a new object for each test, so nothing carries over from one to the next.
class MmshStreamTest : public testing::Test {
 protected:
  // Skipping here keeps the test body from running, so the tests may use fixture_ without checking
  // it.
  void SetUp() override {
    if (!net_test::MakeAsfFixture(folder_.path(), 3, 3200, &fixture_))
      GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
  }

  test_support::TempFolder folder_;
  net_test::AsfFixture fixture_;
};

// Both read sizes go through one server, whose request list therefore covers two sessions. With
// 100-byte reads a 3200-byte packet needs at least 32 of them, which exercises the part of a
// packet kept between reads.
TEST_F(MmshStreamTest, SessionReadsLikeTheServedFile) {
  MmshServer server(fixture_, MmshScript());
  // Reads smaller than a packet take each one over several reads.
  for (int read_size : {8192, 100}) {
    SCOPED_TRACE(read_size);
    const Session session =
        RunSession(server.Url("mmsh", "/media/a%20b.asf"), nullptr, read_size);
    ASSERT_EQ(1, session.started) << session.log;
    EXPECT_EQ(PROTOCOL_MMSH, session.protocol_kind);
    EXPECT_EQ(STREAM_STATUS_FINISHED, session.status);
    EXPECT_EQ(0, session.last_read);
    EXPECT_EQ(fixture_.file_size, session.file_size);
    EXPECT_EQ(42, session.playlist_gen_id);
    // Comparing the sizes first gives a readable failure; the contents are compared inside
    // EXPECT_TRUE so that a mismatch does not print the binary data.
    EXPECT_EQ(fixture_.expected.size(), session.body.size());
    EXPECT_TRUE(session.body == fixture_.expected);
  }

  const std::vector<MmshRequest> requests = server.requests();
  // Two sessions of two requests each; the checks below look at the first session's pair.
  ASSERT_EQ(4u, requests.size());
  const std::string common =
      " HTTP/1.0\r\nAccept: */*\r\n"
      "User-Agent: NSPlayer/11.08.0005.0000\r\n"
      "Host: 127.0.0.1\r\n"
      "Pragma: xclientGuid={00000000-0000-0000-0000-000000000000}\r\n";
  // The whole text is compared, so the order of the fields counts as well as their values. The
  // path keeps its %20, as a bare blank would break up the request line.
  EXPECT_EQ("GET /media/a%20b.asf" + common +
                "Pragma: no-cache,rate=1.000,stream-time=0,"
                "stream-offset=4294967295:4294967295,packet-num=4294967295,"
                "max-duration=0\r\n"
                "Connection: Close\r\n\r\n",
            requests[0].text);
  // The play request goes on a second connection with the client id of
  // the describe answer and the one audio stream switched on.
  EXPECT_EQ(1, requests[1].connection);
  // The blank after the stream-switch entry is part of the expected text, and the switch count has
  // to agree with the number of entries, here one.
  EXPECT_EQ("GET /media/a%20b.asf" + common +
                "Pragma: no-cache,rate=1.000,stream-time=0,"
                "stream-offset=4294967295:4294967295,packet-num=4294967295,"
                "max-duration=0\r\n"
                "Pragma: client-id=12345\r\n"
                "Pragma: version11-enabled=1\r\n"
                "Pragma: xPlayStrm=1\r\n"
                "Pragma: LinkBW=2147483647, AccelBW=2147483647, "
                "AccelDuration=18000\r\n"
                "Pragma: stream-switch-entry=ffff:1:0 \r\n"
                "Pragma: stream-switch-count=1\r\n"
                "Connection: Keep-Alive\r\n\r\n",
            requests[1].text);
}

// Small packets over 20 seconds make enough chunks for several keep-alives. The count runs on from
// the describe connection into the play connection and is not restarted between them.
TEST_F(MmshStreamTest, KeepAliveGoesWithEvery200thChunk) {
  net_test::AsfFixture long_fixture;
  ASSERT_TRUE(net_test::MakeAsfFixture(folder_.path(), 20, 200, &long_fixture));
  MmshScript script;
  script.pace_keepalives = true;
  MmshServer server(long_fixture, script);
  const Session session = RunSession(server.Url("mmsh", "/a.asf"));
  ASSERT_EQ(1, session.started) << session.log;
  EXPECT_TRUE(session.body == long_fixture.expected);
  // Three header chunks on each connection, then the data chunks.
  const int chunks = 6 + static_cast<int>(long_fixture.packets.size());
  // With at least 800 chunks there are at least four keep-alives, enough to show that they repeat
  // and share a connection. The division below rounds down: 850 chunks would give 4.
  ASSERT_GE(chunks, 800);
  EXPECT_EQ(chunks / 200, server.keepalives());
  EXPECT_TRUE(server.keepalives_on_time());
  int posts = 0;
  // The list also holds the describe and play GETs, which are passed over. Connections count from
  // 0, so those two use 0 and 1 and the keep-alives use 2.
  for (const MmshRequest& request : server.requests()) {
    if (!Contains(request.text, "POST "))
      continue;
    ++posts;
    // All on one further connection.
    EXPECT_EQ(2, request.connection);
    EXPECT_TRUE(Contains(request.text,
                         "POST /a.asf HTTP/1.0\r\nAccept: */*\r\n"
                         "User-Agent: NSPlayer/11.08.0005.0000\r\n"
                         "Host: 127.0.0.1\r\n"
                         "Pragma: xclientGuid={00000000-0000-0000-0000-"
                         "000000000000}\r\n"
                         "Pragma: client-id=12345\r\n"
                         "Pragma: xKeepAliveInPause=1\r\n"
                         "Connection: Keep-Alive\r\n\r\n"))
        << request.text;
  }
  EXPECT_EQ(chunks / 200, posts);
}

// The second fixture has 2000-byte packets against the first one's 3200, so a stream that kept the
// old packet length after the new header would pad wrongly and fail the comparison.
TEST_F(MmshStreamTest, ANewHeaderAfterClearConfigurationIsDelivered) {
  net_test::AsfFixture second;
  ASSERT_TRUE(net_test::MakeAsfFixture(folder_.path(), 2, 2000, &second));
  MmshScript script;
  // The index counts from 0: packets 0 and 1 of the first fixture are delivered before the change,
  // hence the two packet lengths in the expected text.
  script.clear_after = 1;
  script.next = &second;
  MmshServer server(fixture_, script);
  const Session session = RunSession(server.Url("mmsh", "/a.asf"));
  ASSERT_EQ(1, session.started) << session.log;
  EXPECT_EQ(STREAM_STATUS_FINISHED, session.status);
  // The second header's packet length pads the packets after it.
  const std::string expected =
      fixture_.expected.substr(
          0, fixture_.header.size() + 2 * fixture_.packet_length) +
      second.expected;
  EXPECT_EQ(expected.size(), session.body.size());
  EXPECT_TRUE(session.body == expected);
}

// The first case is recognised by its content type. The second claims to be ASF, so the stream
// must read 8 bytes to find out, and these must turn up again at the front of the body.
TEST_F(MmshStreamTest, AnswersThatAreNotFramedAsfAreReadAsHttp) {
  // The second case puts "ID3" before these bytes, so its body is 5003 long and can never begin
  // with a chunk type by chance.
  const std::string song = net_test::RandomBytes(5000, 3);
  struct Case {
    const char* name;
    const char* content_type;
    std::string body;
  } cases[] = {
      {"a web server's audio", "audio/mpeg", song},
      {"an ASF type with unframed bytes", "video/x-ms-asf", "ID3" + song},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MmshScript script;
    script.describe_content_type = c.content_type;
    script.describe_body = c.body;
    MmshServer server(fixture_, script);
    const Session session = RunSession(server.Url("mmsh", "/a.mp3"));
    ASSERT_EQ(1, session.started) << session.log;
    EXPECT_EQ(PROTOCOL_HTTP, session.protocol_kind);
    EXPECT_EQ(static_cast<int64_t>(c.body.size()), session.file_size);
    EXPECT_TRUE(session.body == c.body);
    // A single request shows that the describe answer itself is read on as the HTTP body, with no
    // second GET.
    EXPECT_EQ(1u, server.requests().size());
  }
}

// Only the end chunk makes a session finished. Silence or a lost connection leaves the status at
// streaming and the last read at -1, with the packets that arrived before it still delivered.
TEST_F(MmshStreamTest, ServerEndingPausingOrVanishingMidStream) {
  const size_t two_packets =
      fixture_.header.size() + 2 * fixture_.packet_length;
  struct Case {
    const char* name;
    int pause_ms;
    // The receive time-out once the server falls silent for good.
    int silent_timeout;
    // Index of the last packet sent before the server drops the connection; -1 means that it does
    // not.
    int vanish_after;
    bool send_end;
    // True when the session is expected to deliver everything and finish.
    bool whole;
  } cases[] = {
      {"pause shorter than the receive time-out", 300, 0, -1, true, true},
      {"pause longer than the receive time-out", 0, 1, -1, true, false},
      {"vanishing between chunks", 0, 0, 1, true, false},
      // Without the end chunk the stream waits for more, then times out.
      {"no end chunk", 0, 1, -1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole default until the server falls silent, since a loaded
    // machine's stall (or the short pause) is no silence; the guard undoes
    // the server's shortening.
    net_test::ScopedReceiveTimeout timeout(kReceiveTimeoutSeconds);
    MmshScript script;
    // The first two cases pause after packet 1. The last case also has a silent time-out, but its
    // send_end is false, so it gets -1 and sends all its packets before falling silent.
    script.pause_after =
        c.pause_ms > 0 || (c.silent_timeout > 0 && c.send_end) ? 1 : -1;
    script.pause_ms = c.pause_ms;
    script.silent_receive_timeout = c.silent_timeout;
    script.vanish_after = c.vanish_after;
    script.send_end = c.send_end;
    MmshServer server(fixture_, script);
    const Session session = RunSession(server.Url("mmsh", "/a.asf"));
    ASSERT_EQ(1, session.started) << session.log;
    if (c.whole) {
      EXPECT_EQ(STREAM_STATUS_FINISHED, session.status);
      EXPECT_EQ(0, session.last_read);
      EXPECT_TRUE(session.body == fixture_.expected);
    } else {
      EXPECT_EQ(STREAM_STATUS_STREAMING, session.status);
      EXPECT_EQ(-1, session.last_read);
      const std::string& expected = fixture_.expected;
      // Stopping after packet 1 leaves the header and two packets, 6400 bytes of padded data.
      // Without the end chunk all the data has arrived, and only the finish is missing.
      EXPECT_TRUE(session.body ==
                  (c.send_end ? expected.substr(0, two_packets) : expected));
    }
  }
}

// Bytes that break the framing make the read fail with -1. An HTTP answer or an unknown chunk type
// between chunks is passed over, and the packet after it is still delivered.
TEST_F(MmshStreamTest, MalformedChunksEndTheSessionCleanly) {
  // A chunk's length field also counts the 8 header bytes that follow it. A length of 4 therefore
  // leaves a payload of 4 - 8 = -4, the number in the expected message.
  std::string short_length;
  net_test::AppendLe16(&short_length, kData);
  net_test::AppendLe16(&short_length, 4);
  short_length += std::string(8, '\0');
  const std::string packet = fixture_.packets[0];
  // The first packet as a reader sees it, filled with zero bytes to 3200, while |packet| is the
  // payload as it is sent.
  const std::string padded =
      fixture_.expected.substr(fixture_.header.size(), fixture_.packet_length);
  struct Case {
    const char* name;
    std::string bytes;
    std::string body;  // After the header.
    bool finished;
    const char* message;
  } cases[] = {
      {"length below the chunk header's", short_length, "", false,
       "invalid chunk length -4"},
      {"payload beyond the packet length",
       MmshChunk(kData, std::string(3300, 'd'), 0), "", false,
       "chunk size(3300) bigger than pakcet size(3200)"},
      {"payload cut short", MmshChunk(kData, packet, 0).substr(0, 100), "",
       false, "met EOF"},
      {"chunk header cut short", std::string(5, '$'), "", false, "met EOF"},
      {"an HTTP answer inside the stream",
       "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello" +
           MmshChunk(kData, packet, 0) + MmshChunk(0x4524, "", 0),
       padded, true, ""},
      {"an unknown chunk type",
       MmshChunk(0x5824, packet, 0) + MmshChunk(0x4524, "", 0), padded, true,
       "unknown packet type!!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MmshScript script;
    script.raw_stream = c.bytes;
    MmshServer server(fixture_, script);
    const Session session = RunSession(server.Url("mmsh", "/a.asf"));
    ASSERT_EQ(1, session.started) << session.log;
    EXPECT_EQ(c.finished ? STREAM_STATUS_FINISHED : STREAM_STATUS_STREAMING,
              session.status);
    EXPECT_EQ(c.finished ? 0 : -1, session.last_read);
    // The header comes first in every case because start has already collected it. Nothing of a
    // broken chunk follows it, not even the part of the cut-short payload that did arrive.
    EXPECT_TRUE(session.body == fixture_.header + c.body);
    EXPECT_TRUE(Contains(session.log, c.message)) << session.log;
  }
}

// Covers failures in the describe answer, in the play answer and in connecting. In each, start
// returns 0 and the status stays at start; a redirect also returns 0 but sets a status of its own.
TEST_F(MmshStreamTest, FailedStarts) {
  const std::string& header = fixture_.header;
  // Waits for the blank line that ends the request before answering, so the client has sent its
  // whole request by then.
  net_test::ScriptedPeer redirecting([](int s, int) {
    net_test::ReceiveUntil(s, "\r\n\r\n");
    net_test::SendText(
        s, "HTTP/1.0 302 Found\r\nLocation: mmsh://h/b.asf\r\n\r\n");
  });
  // The header cases fail at successive checks: 10 bytes are too short for the fixed part of the
  // header, while 40 zero bytes are long enough and fail on the header size they hold.
  struct Case {
    const char* name;
    std::string describe_body;
    int play_status;
    const char* play_content_type;
    const char* message;
  } cases[] = {
      {"data before the header", MmshChunk(kData, "x", 0), 200, "",
       "ASF header expected!!"},
      {"first header chunk too short",
       MmshChunk(kMmshHeader, header.substr(0, 10), 0), 200, "",
       "1st chunk 10 shorter than asf_header_t"},
      {"header size zero", MmshChunk(kMmshHeader, std::string(40, '\0'), 0),
       200, "", "asf_header_len is zero"},
      {"data inside the header",
       MmshChunk(kMmshHeader, header.substr(0, 100), 0) +
           MmshChunk(kData, "x", 0),
       200, "", "non-header paceket when header packet expected"},
      {"play refused", "", 404, "", "404 Not Found"},
      {"play answer not ASF", "", 200, "text/html", "mmsh request failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MmshScript script;
    script.describe_body = c.describe_body;
    script.play_status = c.play_status;
    // An empty type leaves the script's own default in place, so that only the last case changes
    // it.
    if (*c.play_content_type)
      script.play_content_type = c.play_content_type;
    MmshServer server(fixture_, script);
    const Session session = RunSession(server.Url("mmsh", "/a.asf"));
    EXPECT_EQ(0, session.started);
    EXPECT_EQ(STREAM_STATUS_START, session.status);
    EXPECT_TRUE(Contains(session.log, c.message)) << session.log;
  }

  const Session moved = RunSession(
      "mmsh://127.0.0.1:" + std::to_string(redirecting.port()) + "/a.asf");
  EXPECT_EQ(0, moved.started);
  EXPECT_EQ(STREAM_STATUS_REDIRECT, moved.status);
  // The new address is handed to the caller and not followed by start itself.
  EXPECT_EQ("mmsh://h/b.asf", moved.redirect);

  const test_support::RefusingPort closed;
  const Session refused = RunSession(
      "mmsh://127.0.0.1:" + std::to_string(closed.port()) + "/a.asf");
  EXPECT_EQ(0, refused.started);
  EXPECT_EQ(STREAM_STATUS_START, refused.status);
}

// An odd speed does not stop the session. "2x" keeps the digits before the bad character and
// becomes 2.000, ".5" falls back to 1.000, and both log a message; "1.5" is sent as written.
TEST_F(MmshStreamTest, SpeedOptionGoesInThePlayRequest) {
  struct Case {
    const char* speed;
    const char* field;
    const char* message;
  } cases[] = {
      {"1.5", "Pragma: Speed=1.5\r\n", nullptr},
      {"2x", "Pragma: Speed=2.000\r\n", "invalid character"},
      {".5", "Pragma: Speed=1.000\r\n", "'.' at the beginning of speed string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    MmshServer server(fixture_, MmshScript());
    stream_options* options = new_stream_options();
    options->speed = net_strdup(c.speed);
    const Session session = RunSession(server.Url("mmsh", "/a.asf"), options);
    free_stream_options(options);
    ASSERT_EQ(1, session.started) << session.log;
    const std::vector<MmshRequest> requests = server.requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_TRUE(Contains(requests[1].text, c.field)) << requests[1].text;
    // A null message marks the valid speed, whose log is not checked.
    if (c.message) {
      EXPECT_TRUE(
          Contains(session.log,
                   std::string("option \"-s ") + c.speed +
                       "\" is invalid as a mmsh speed request\n: " + c.message))
          << session.log;
    }
  }
}

// Both cases are served the same 20-second stream and differ in the local file. A file with too
// little playing time is not resumed, and its session starts from 0 like a new one.
TEST_F(MmshStreamTest, ResumesFromTheLastPacketOfAPartialFile) {
  net_test::AsfFixture long_fixture;
  ASSERT_TRUE(
      net_test::MakeAsfFixture(folder_.path(), 20, 3200, &long_fixture));
  // All but the last three packets of 20 s, and half of the next one.
  const size_t packets = long_fixture.packets.size() - 3;
  // Offset of the last whole packet in the partial file. With 50 packets it is the header plus 49
  // * 3200 = 156800, and the file runs on for 3200 + 1600 bytes. Resuming here fetches that packet
  // again and drops the half packet.
  const size_t last = long_fixture.header.size() + (packets - 1) * 3200;
  const std::string partial = folder_.Path("partial.asf");
  net_test::WriteFileBytes(partial,
                           long_fixture.expected.substr(0, last + 3200 + 1600));
  const std::string short_file = folder_.Path("short.asf");
  net_test::WriteFileBytes(short_file, fixture_.expected);
  struct Case {
    const char* name;
    std::string file;
    int32_t resumed;
    int64_t position;
    const char* message;
  } cases[] = {
      {"more than 9 s", partial, 1, static_cast<int64_t>(last),
       "mmsh request to stream from "},
      {"3 s only", short_file, 0, 0, "has only 2 sec, just start from"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MmshServer server(long_fixture, MmshScript());
    stream_options* options = new_stream_options();
    options->resume = 1;
    const Session session =
        RunSession(server.Url("mmsh", "/a.asf"), options, 8192, c.file.c_str());
    free_stream_options(options);
    ASSERT_EQ(1, session.started) << session.log;
    EXPECT_EQ(c.resumed, session.resumed);
    EXPECT_EQ(c.position, session.resume_position);
    EXPECT_TRUE(Contains(session.log, c.message)) << session.log;
    const std::vector<MmshRequest> requests = server.requests();
    ASSERT_EQ(2u, requests.size());
    const size_t at = requests[1].text.find("stream-time=");
    ASSERT_NE(std::string::npos, at);
    // Skips the 12 characters of "stream-time="; atol then stops at the comma after the number.
    // The value is in milliseconds, so the 9000 below is the 9 seconds of the case name.
    const long stream_time = atol(requests[1].text.c_str() + at + 12);
    if (c.resumed)
      EXPECT_GT(stream_time, 9000);
    else
      EXPECT_EQ(0, stream_time);
  }
}

// Checks a SOCKS proxy with a complete session, then an HTTP proxy by the request it receives.
// Without microsocks the skip leaves the whole test, the HTTP part included.
TEST_F(MmshStreamTest, GoesThroughProxies) {
  if (!net_test::HaveProgram("/usr/bin/microsocks"))
    GTEST_SKIP() << "microsocks is not installed";
  net_test::ChildServer socks;
  ASSERT_TRUE(net_test::StartSocksProxy(&socks, "", ""));
  MmshServer server(fixture_, MmshScript());
  stream_options* options = new_stream_options();
  options->socks_proxy =
      net_strdup(("proxy://127.0.0.1:" + std::to_string(socks.port())).c_str());
  const Session session = RunSession(server.Url("mmsh", "/a.asf"), options);
  free_stream_options(options);
  ASSERT_EQ(1, session.started) << session.log;
  EXPECT_TRUE(session.body == fixture_.expected);

  // A plain HTTP proxy gets the whole address. (Proxies that keep one field
  // of each name lose the repeated Pragma fields, so this one only answers.)
  std::string request;
  // |request| is declared before the peer because the handler writes to it by reference. It is
  // filled before the 502 goes out, so it is complete once RunSession has seen that answer.
  net_test::ScriptedPeer proxy([&request](int s, int) {
    request = net_test::ReceiveUntil(s, "\r\n\r\n");
    net_test::SendText(s, "HTTP/1.0 502 Bad Gateway\r\n\r\n");
  });
  options = new_stream_options();
  options->http_proxy =
      net_strdup(("127.0.0.1:" + std::to_string(proxy.port())).c_str());
  // Names under .invalid never resolve, so the session can get an answer only by way of the proxy.
  const Session proxied =
      RunSession("mmsh://media.invalid:8080/a.asf", options);
  free_stream_options(options);
  EXPECT_EQ(0, proxied.started);
  EXPECT_TRUE(Contains(proxied.log, "502 Bad Gateway")) << proxied.log;
  // Position 0 means that the request begins with this line. The scheme has become http and the
  // port stays in the address, while the Host field checked below carries the name alone.
  EXPECT_EQ(0u,
            request.find("GET http://media.invalid:8080/a.asf HTTP/1.0\r\n"))
      << request;
  EXPECT_TRUE(Contains(request, "\r\nHost: media.invalid\r\n")) << request;
}

}  // namespace
