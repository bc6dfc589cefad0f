#include "kestrel/media/net/net_url.h"

#include <stdlib.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "kestrel/media/net/net_text.h"

namespace {

std::string Text(const char* text) {
  return text ? text : "(none)";
}

TEST(NetUrlTest, ParsesEachPart) {
  struct Case {
    const char* name;
    const char* text;
    const char* scheme;
    const char* host;
    int port;
    const char* path;
    const char* user;
    const char* password;
    int protocol;
  } cases[] = {
      {"full", "http://ann:pw@example.org:8080/a/b?x=1", "http", "example.org",
       8080, "/a/b?x=1", "ann", "pw", PROTOCOL_HTTP},
      {"no path", "rtsp://host", "rtsp", "host", 0, nullptr, nullptr, nullptr,
       PROTOCOL_RTSP},
      {"scheme case", "MMSH://h/x", "MMSH", "h", 0, "/x", nullptr, nullptr,
       PROTOCOL_MMSH},
      {"user only", "ftp://u@h/f.mp3", "ftp", "h", 0, "/f.mp3", "u", nullptr,
       PROTOCOL_FTP},
      {"mms", "mms://h/a", "mms", "h", 0, "/a", nullptr, nullptr, PROTOCOL_MMS},
      {"unknown", "gopher://h/", "gopher", "h", 0, "/", nullptr, nullptr,
       PROTOCOL_UNSUPPORTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parsed_url* url = parse_url(c.text);
    ASSERT_TRUE(url);
    EXPECT_EQ(Text(c.text), Text(url->url));
    EXPECT_EQ(Text(c.scheme), Text(url->scheme));
    EXPECT_EQ(Text(c.host), Text(url->host));
    EXPECT_EQ(c.port, url->port);
    EXPECT_EQ(Text(c.path), Text(url->path));
    EXPECT_EQ(Text(c.user), Text(url->user));
    EXPECT_EQ(Text(c.password), Text(url->password));
    EXPECT_EQ(c.protocol, url->protocol);
    free_url(url);
  }
  EXPECT_EQ(nullptr, parse_url("/home/song.mp3"));
  EXPECT_EQ(nullptr, parse_url(nullptr));
}

TEST(NetUrlTest, CopyKeepsTheTargetsPortAndProtocol) {
  parsed_url* from = parse_url("http://a:1/x");
  parsed_url* to = parse_url("ftp://b:2/y");
  copy_url(from, to);
  EXPECT_EQ("a", Text(to->host));
  EXPECT_EQ("/x", Text(to->path));
  EXPECT_EQ(2, to->port);
  EXPECT_EQ(PROTOCOL_FTP, to->protocol);
  free_url(from);
  free_url(to);
}

TEST(NetUrlTest, TellsMetafiles) {
  struct Case {
    const char* text;
    bool metafile;
  } cases[] = {
      {"http://h/list.ASX?x=1", true}, {"http://h/meta", true},
      {"http://h/a.wvx", true},        {"http://h/a.ram", true},
      {"http://h/song.mp3", false},    {"http://h/metal/a.mp3", false},
      {"http://h/x.smil", true},       {"noaddress", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.metafile, is_metafile(c.text));
  }
}

TEST(NetUrlTest, ExtractsAddressesInDocumentOrder) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> found;
  } cases[] = {
      {"quoted href", "<ref href=\"mms://h/a.wmv\"/>", {"mms://h/a.wmv"}},
      {"folder skipped", "http://h/dir/", {}},
      {"lines",
       "http://h/1.mp3\r\n\r\nrtsp://h/2\rftp://h/3",
       {"http://h/1.mp3", "rtsp://h/2", "ftp://h/3"}},
      {"two on a line",
       "<a>http://a/x</a><b>http://b/y</b>",
       {"http://a/x", "http://b/y"}},
      {"line feed ends an address",
       "x http://a/1\nhttp://a/2",
       {"http://a/1", "http://a/2"}},
      {"bare marker", "://", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> list = {"first"};
    EXPECT_EQ(static_cast<int32_t>(c.found.size() + 1),
              extract_urls(&list, c.text));
    list.erase(list.begin());
    EXPECT_EQ(c.found, list);
  }
}

TEST(NetTextTest, EscapesOnlyWhatIsNoAddressCharacter) {
  char* escaped = url_escape("/a b/%41\xC3\xA9?x=1&y");
  EXPECT_STREQ("/a%20b/%41%C3%A9?x=1&y", escaped);
  char* back = url_unescape(escaped);
  EXPECT_STREQ("/a b/A\xC3\xA9?x=1&y", back);
  free(escaped);
  free(back);
  char* partial = url_unescape("%4%zz%");
  EXPECT_STREQ("%4%zz%", partial);
  free(partial);
}

TEST(NetTextTest, Base64RoundTripsAndReportsOverflow) {
  struct Case {
    const char* plain;
    const char* encoded;
  } cases[] = {
      {"", ""}, {"u:", "dTo="}, {"user:pw", "dXNlcjpwdw=="}, {"abc", "YWJj"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    char out[32];
    const std::string plain(c.plain);
    EXPECT_EQ(static_cast<int>(strlen(c.encoded)),
              base64_encode(reinterpret_cast<const unsigned char*>(c.plain),
                            plain.size(), out, sizeof(out)));
    EXPECT_STREQ(c.encoded, out);
    unsigned char decoded[32] = {};
    EXPECT_EQ(static_cast<int>(plain.size()),
              base64_decode(c.encoded, decoded, sizeof(decoded)));
    EXPECT_EQ(plain,
              std::string(reinterpret_cast<char*>(decoded), plain.size()));
  }
  char small[4];
  EXPECT_EQ(-1, base64_encode(reinterpret_cast<const unsigned char*>("abc"), 3,
                              small, sizeof(small)));
  unsigned char tiny[2];
  EXPECT_EQ(-1, base64_decode("YWJj", tiny, sizeof(tiny)));
}

}  // namespace
