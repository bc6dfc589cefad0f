/*
 * Checks how HttpSession reads header lines and sizes the body, without any network.
 * ParseHeaderLine is tried directly on single lines, while Feed plays a whole answer through
 * OnHeader and OnData and hands back the response for inspection.
 */
#include "network/http_session.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "network/http_callback.h"
#include "network/http_request_base.h"
#include "network/http_response_base.h"

namespace {

class NoRequest : public HttpRequestBase {
 public:
  void GetUrl(std::string* full_url) override {}
};

// Feeds header lines, then body bytes, as the HTTP client would.
std::shared_ptr<HttpResponseBase> Feed(const std::vector<std::string>& lines,
                                       const std::string& body) {
  // Held here for the whole feed: the session keeps a weak reference, and without this one
  // OnHeader and OnData would return 0 and store nothing.
  auto callback = std::make_shared<HttpCallback>();
  auto response = std::make_shared<HttpResponseBase>();
  HttpSession session(std::make_shared<NoRequest>(), response, callback);
  for (const std::string& line : lines)
    session.OnHeader(line.data(), static_cast<int>(line.size()));
  session.OnData(body.data(), static_cast<int>(body.size()));
  return response;
}

TEST(HttpSessionTest, HeaderLines) {
  struct Case {
    const char* line;
    int32_t status;
    int32_t length;
    bool chunked;
  } cases[] = {
      {"HTTP/1.1 206 Partial Content\r\n", 206, 0, false},
      {"Content-Length:   1234x\r\n", 0, 1234, false},
      {"Content-Length: -5\r\n", 0, 0, false},
      {"Content-Length: 99999999999999\r\n", 0, INT32_MAX, false},
      {"content-length: 7\r\n", 0, 0, false},
      {"Transfer-Encoding: chunked\r\n", 0, 0, true},
  };
  // Each line gets a fresh response, so the fields it doesn't mention must still show 0 or false.
  // The lower-case name reads as no length because the match is case-sensitive.
  for (const Case& c : cases) {
    HttpResponseBase response;
    HttpSession::ParseHeaderLine(c.line, &response);
    EXPECT_EQ(c.status, response.httpStatus) << c.line;
    EXPECT_EQ(c.length, response.contentLength) << c.line;
    EXPECT_EQ(c.chunked, response.chunked) << c.line;
  }
}

TEST(HttpSessionTest, ARedirectsLengthDoesNotBoundTheFinalBody) {
  const std::string body(100, 'b');
  std::shared_ptr<HttpResponseBase> response =
      Feed({"HTTP/1.1 302 Found\r\n", "Content-Length: 40\r\n", "\r\n",
            "HTTP/1.1 200 OK\r\n", "\r\n"},
           body);
  EXPECT_EQ(200, response->httpStatus);
  // The second status line put the length back to 0, so all 100 bytes are kept instead of 40.
  EXPECT_TRUE(response->body->unbounded);
  EXPECT_EQ(body, response->body->ToString());
  // Both status lines, the length and the two blank lines are kept.
  EXPECT_EQ(5u, response->headers.size());
}

TEST(HttpSessionTest, AHugeAnnouncedLengthReservesABoundedBlock) {
  std::shared_ptr<HttpResponseBase> response = Feed(
      {"HTTP/1.1 200 OK\r\n", "Content-Length: 2147483647\r\n", "\r\n"}, "abc");
  EXPECT_EQ(INT32_MAX, response->body->expectedLength);
  // The announced length stays in |expectedLength|, but the reservation stops at 8 << 20, which is
  // 8388608 bytes.
  EXPECT_LE(response->body->data.capacity(),
            static_cast<size_t>(HttpSession::kMaxReserve));
  EXPECT_EQ("abc", response->body->ToString());
}

}  // namespace
