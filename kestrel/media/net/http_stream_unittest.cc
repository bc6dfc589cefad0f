#include "kestrel/media/net/http_stream.h"

#include <stdlib.h>
#include <sys/stat.h>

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

Fetched HttpFetch(const std::string& address,
                  stream_options* options = nullptr,
                  const char* local_file = nullptr) {
  return net_test::Fetch(PROTOCOL_HTTP, address, options, local_file);
}

class HttpStreamTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!net_test::HaveProgram("/usr/sbin/nginx")) {
      GTEST_SKIP() << "nginx is not installed "
                      "(scripts/install-deps.sh installs it)";
    }
    root_ = folder_.Path("www");
    mkdir(root_.c_str(), 0755);
    mkdir((root_ + "/private").c_str(), 0755);
    song_ = RandomBytes(300000, 1);
    net_test::WriteFileBytes(root_ + "/song.bin", song_);
    net_test::WriteFileBytes(root_ + "/private/song.bin", song_);
    ASSERT_TRUE(net_test::StartWebServer(&server_, root_, folder_.path()));
  }

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(server_.port()) + path;
  }

  test_support::TempFolder folder_;
  std::string root_;
  std::string song_;
  ChildServer server_;
};

TEST_F(HttpStreamTest, ReadsTheWholeBodyWithItsAnnouncedSize) {
  const Fetched fetched = HttpFetch(Url("/song.bin"));
  ASSERT_EQ(1, fetched.started) << fetched.log;
  EXPECT_EQ(static_cast<int64_t>(song_.size()), fetched.file_size);
  EXPECT_EQ(STREAM_STATUS_FINISHED, fetched.status);
  EXPECT_TRUE(fetched.body == song_);

  const Fetched missing = HttpFetch(Url("/none.bin"));
  EXPECT_EQ(0, missing.started);
  EXPECT_EQ(STREAM_STATUS_START, missing.status);
  EXPECT_TRUE(Contains(missing.log, "404 Not Found")) << missing.log;
}

TEST_F(HttpStreamTest, AsksForByteRanges) {
  struct Case {
    const char* range;
    size_t first;
    size_t length;
    const char* message;
  } cases[] = {
      {"100-199", 100, 100, nullptr},
      {"299990-", 299990, 10, nullptr},
      {"1a-5", 0, 300000, "http: byterange must be all digits"},
      {"100", 0, 300000, "must use '-' to tell range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    stream_options* options = new_stream_options();
    options->byte_range = net_strdup(c.range);
    const Fetched fetched = HttpFetch(Url("/song.bin"), options);
    free_stream_options(options);
    ASSERT_EQ(1, fetched.started) << fetched.log;
    EXPECT_TRUE(fetched.body == song_.substr(c.first, c.length));
    EXPECT_EQ(static_cast<int64_t>(c.length), fetched.file_size);
    if (c.message) {
      EXPECT_TRUE(Contains(fetched.log, std::string("invalid byterange \"") +
                                            c.range + "\"\n" + c.message))
          << fetched.log;
    }
  }
}

TEST_F(HttpStreamTest, SendsBasicAuthorisationWhenAUserIsKnown) {
  const Fetched refused = HttpFetch(Url("/private/song.bin"));
  EXPECT_EQ(0, refused.started);
  EXPECT_TRUE(Contains(refused.log, "authentication required \"Qirvo\""))
      << refused.log;

  const Fetched in_url = HttpFetch(
      "http://listener:secret@127.0.0.1:" + std::to_string(server_.port()) +
      "/private/song.bin");
  EXPECT_EQ(1, in_url.started) << in_url.log;
  EXPECT_TRUE(in_url.body == song_);

  stream_options* options = new_stream_options();
  options->default_user = net_strdup("listener");
  options->default_password = net_strdup("secret");
  const Fetched by_default = HttpFetch(Url("/private/song.bin"), options);
  free_stream_options(options);
  EXPECT_EQ(1, by_default.started) << by_default.log;
}

TEST_F(HttpStreamTest, ResumesIntoAPartialLocalFile) {
  const std::string partial = folder_.Path("partial.bin");
  net_test::WriteFileBytes(partial, song_.substr(0, 1000));
  stream_options* options = new_stream_options();
  options->resume = 1;
  const Fetched resumed = HttpFetch(Url("/song.bin"), options, partial.c_str());
  EXPECT_EQ(1, resumed.started) << resumed.log;
  EXPECT_EQ(1, resumed.resumed);
  EXPECT_EQ(1000, resumed.resume_position);
  EXPECT_TRUE(resumed.body == song_.substr(1000));

  // Everything is there already: the server refuses the range.
  net_test::WriteFileBytes(partial, song_);
  const Fetched complete =
      HttpFetch(Url("/song.bin"), options, partial.c_str());
  EXPECT_EQ(0, complete.started);
  EXPECT_EQ(STREAM_STATUS_RANGE_REFUSED, complete.status);

  const std::string missing = folder_.Path("missing.bin");
  const Fetched fresh = HttpFetch(Url("/song.bin"), options, missing.c_str());
  EXPECT_EQ(1, fresh.started);
  EXPECT_EQ(0, fresh.resumed);
  EXPECT_TRUE(fresh.body == song_);
  EXPECT_TRUE(Contains(
      fresh.log, "http resume: no such file \"" + missing + "\", not resuming"))
      << fresh.log;
  free_stream_options(options);
}

TEST_F(HttpStreamTest, GoesThroughProxies) {
  if (!net_test::HaveProgram("/usr/bin/microsocks") ||
      !net_test::HaveProgram("/usr/bin/tinyproxy")) {
    GTEST_SKIP() << "microsocks or tinyproxy is not installed";
  }
  ChildServer socks;
  ASSERT_TRUE(net_test::StartSocksProxy(&socks, "ann", "pw"));
  ChildServer http_proxy;
  ASSERT_TRUE(net_test::StartHttpProxy(&http_proxy, folder_.path()));
  struct Case {
    const char* name;
    std::string socks;
    std::string http;
  } cases[] = {
      {"socks5", "proxy://ann:pw@127.0.0.1:" + std::to_string(socks.port()),
       ""},
      {"http proxy as url", "",
       "proxy://127.0.0.1:" + std::to_string(http_proxy.port())},
      {"http proxy as host and port", "",
       "127.0.0.1:" + std::to_string(http_proxy.port())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stream_options* options = new_stream_options();
    if (!c.socks.empty())
      options->socks_proxy = net_strdup(c.socks.c_str());
    if (!c.http.empty())
      options->http_proxy = net_strdup(c.http.c_str());
    const Fetched fetched = HttpFetch(Url("/song.bin"), options);
    free_stream_options(options);
    EXPECT_EQ(1, fetched.started) << fetched.log;
    EXPECT_TRUE(fetched.body == song_);
  }
}

// Answers every request with |reply| and keeps the request it read.
class OneReplyPeer {
 public:
  explicit OneReplyPeer(std::string reply)
      : reply_(std::move(reply)), peer_([this](int s, int) {
          request_ = net_test::ReceiveUntil(s, "\r\n\r\n");
          net_test::SendText(s, reply_);
        }) {}
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(peer_.port()) + path;
  }
  const std::string& request() const { return request_; }

 private:
  std::string reply_;
  std::string request_;
  ScriptedPeer peer_;
};

TEST(HttpStreamScriptedTest, RequestLinesComeInOrder) {
  OneReplyPeer peer("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
  const Fetched fetched = HttpFetch(peer.Url("/a b.mp3"));
  EXPECT_EQ("ok", fetched.body);
  EXPECT_EQ(
      "GET /a%20b.mp3 HTTP/1.0\r\nAccept: */*\r\nUser-Agent: ZAVE\r\n"
      "Host: 127.0.0.1:" +
          peer.Url("").substr(strlen("http://127.0.0.1:")) +
          "\r\nConnection: Close\r\n\r\n",
      peer.request());

  const Fetched with_user =
      HttpFetch("http://u@127.0.0.1:" + peer.Url("").substr(17) + "/x");
  EXPECT_TRUE(Contains(peer.request(),
                       "\r\nUser-Agent: ZAVE\r\n"
                       "Authorization: Basic dTo=\r\nHost: "))
      << peer.request();
}

TEST(HttpStreamScriptedTest, AnswersDecideTheStart) {
  struct Case {
    const char* name;
    const char* reply;
    int32_t started;
    int32_t status;
    int64_t file_size;
    const char* body;
    const char* message;
    const char* redirect;
  } cases[] = {
      {"body with the header",
       "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nabcde", 1,
       STREAM_STATUS_FINISHED, 5, "abcde", nullptr, nullptr},
      {"no length reads to the close", "HTTP/1.0 200 OK\r\n\r\nuntil close", 1,
       STREAM_STATUS_FINISHED, 0, "until close", nullptr, nullptr},
      {"zero length reads to the close",
       "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\nmore", 1,
       STREAM_STATUS_FINISHED, 0, "more", nullptr, nullptr},
      {"icy", "ICY 200 OK\r\nicy-name: radio\r\n\r\nmp3", 1,
       STREAM_STATUS_FINISHED, 0, "mp3", nullptr, nullptr},
      {"bare line feeds", "HTTP/1.0 200 OK\nContent-Length: 3\n\nabc", 1,
       STREAM_STATUS_FINISHED, 3, "abc", nullptr, nullptr},
      {"redirect", "HTTP/1.0 302 Found\r\nLocation: http://h/b.mp3\r\n\r\n", 0,
       STREAM_STATUS_REDIRECT, -1, "", "redirect to http://h/b.mp3",
       "http://h/b.mp3"},
      {"redirect without location", "HTTP/1.0 302 Found\r\n\r\n", 0,
       STREAM_STATUS_START, -1, "",
       "Location: field does not exist, maybe invalid redirection", nullptr},
      {"401 without realm", "HTTP/1.0 401 Unauthorized\r\n\r\n", 0,
       STREAM_STATUS_START, -1, "", "authentication required!!", nullptr},
      {"no status code", "HTTP/1.0 OK\r\n\r\n", 0, STREAM_STATUS_START, -1, "",
       "Malformed answer : No http status code!!", nullptr},
      {"no separator", "garbage\r\n\r\n", 0, STREAM_STATUS_START, -1, "",
       "Malformed answer : No %20 separator", nullptr},
      {"closed before the header", "HTTP/1.0 200 OK\r\n", 0,
       STREAM_STATUS_START, -1, "", "http_recv_header error", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneReplyPeer peer(c.reply);
    const Fetched fetched = HttpFetch(peer.Url("/a.mp3"));
    EXPECT_EQ(c.started, fetched.started) << fetched.log;
    EXPECT_EQ(c.status, fetched.status);
    EXPECT_EQ(c.file_size, fetched.file_size);
    EXPECT_EQ(c.body, fetched.body);
    if (c.message) {
      EXPECT_TRUE(Contains(fetched.log, c.message)) << fetched.log;
    }
    EXPECT_EQ(c.redirect ? c.redirect : "", fetched.redirect);
  }
}

TEST(HttpStreamScriptedTest, ResumeAgainstAServerIgnoringRanges) {
  test_support::TempFolder folder;
  const std::string partial = folder.Path("partial.bin");
  net_test::WriteFileBytes(partial, "abc");
  OneReplyPeer peer("HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\nabcdef");
  stream_options* options = new_stream_options();
  options->resume = 1;
  const Fetched fetched = HttpFetch(peer.Url("/a"), options, partial.c_str());
  free_stream_options(options);
  EXPECT_TRUE(Contains(peer.request(), "\r\nRange: bytes=3-\r\n"));
  EXPECT_EQ(1, fetched.started);
  EXPECT_EQ(0, fetched.resumed);
  EXPECT_EQ("abcdef", fetched.body);
}

TEST(HttpStreamScriptedTest, EndlessHeaderIsRefused) {
  ScriptedPeer peer([](int s, int) {
    net_test::ReceiveUntil(s, "\r\n\r\n");
    net_test::SendText(s, "HTTP/1.0 200 OK\r\n");
    const std::string field = "X-Padding: " + std::string(1000, 'x') + "\r\n";
    for (int i = 0; i < 100; ++i)
      net_test::SendText(s, field);
  });
  const Fetched fetched =
      HttpFetch("http://127.0.0.1:" + std::to_string(peer.port()) + "/a");
  EXPECT_EQ(0, fetched.started);
  EXPECT_TRUE(Contains(fetched.log, "response HTTP header too long"))
      << fetched.log;
}

// The status line and the fields are read inside the header only: a space
// on a later line is no separator, and a body after a bare blank line never
// becomes fields (RTSP messages are read the same way).
TEST(HttpHeaderTest, NothingIsReadPastTheStatusLineOrTheHeader) {
  struct Case {
    const char* name;
    std::string bytes;
    int result;
    const char* body;
    const char* message;
  } cases[] = {
      {"space on the second line only", "HTTP/1.0\r\nServer: a b\r\n\r\n", -1,
       nullptr, "No %20 separator"},
      {"bare blank line before a CRLF one in the body",
       "HTTP/1.0 200 OK\nA: 1\n\nX: 2\r\n\r\n", 0, "X: 2\r\n\r\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    http_header* header = new_http_header();
    ASSERT_TRUE(http_append_bytes(header, c.bytes.data(),
                                  static_cast<int32_t>(c.bytes.size())));
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.result, http_parse_header(header));
    const std::string log = testing::internal::GetCapturedStderr();
    if (c.body) {
      EXPECT_EQ(c.body, std::string(header->body, header->body_length));
    }
    if (c.message) {
      EXPECT_TRUE(Contains(log, c.message)) << log;
    }
    free_http_header(header);
  }
}

TEST(HttpHeaderTest, FieldLookupIsCaseInsensitiveAndContinues) {
  http_header* header = new_http_header();
  const std::string reply =
      "HTTP/1.1 200 OK\r\nPragma: a=1\r\ncontent-length:  42\r\nPRAGMA: "
      "b=2\r\nPragmatic: no\r\n\r\nbody";
  ASSERT_TRUE(http_append_bytes(header, reply.data(),
                                static_cast<int32_t>(reply.size())));
  ASSERT_EQ(0, http_parse_header(header));
  EXPECT_EQ(200, header->status_code);
  EXPECT_EQ(1, header->minor_version);
  EXPECT_STREQ("OK", header->reason);
  EXPECT_EQ(4, header->field_count);
  EXPECT_EQ("body", std::string(header->body, header->body_length));
  EXPECT_EQ(42, http_content_length(header));
  EXPECT_STREQ("a=1", http_get_field(header, "pragma"));
  EXPECT_STREQ("b=2", http_next_field(header));
  EXPECT_EQ(nullptr, http_next_field(header));
  free_http_header(header);
}

}  // namespace
