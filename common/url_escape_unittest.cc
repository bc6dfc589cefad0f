/*
 * Checks both escape styles against literal results, including UTF-8 input, and that a short
 * buffer cuts the output between escapes.
 */
#include "common/url_escape.h"

#include <string.h>

#include "gtest/gtest.h"

namespace {

TEST(UrlEscapeTest, FormStyle) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"a b&c", "a+b%26c"},          {"~*", "~*"}, {"-_.!'()", "-_.!'%28%29"},
      {"\xE4\xB8\xAD", "%E4%B8%AD"}, {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.out, UrlEscapeString(c.in)) << c.in;
}

TEST(UrlEscapeTest, NeverWritesPastTheBuffer) {
  char buffer[6];
  // The filler makes a write beyond the stated capacity show up in buffer[5], which the call is
  // told nothing about.
  memset(buffer, 'Z', sizeof(buffer));
  // "a&b" needs 5 bytes and the terminator: only "a" and the whole "%26"
  // fit in 5.
  EXPECT_EQ(4u, UrlEscape("a&b", buffer, 5));
  EXPECT_STREQ("a%26", buffer);
  EXPECT_EQ('Z', buffer[5]);
}

TEST(UrlEscapeTest, PercentEscapes) {
  EXPECT_EQ("a%20b", PercentEscapeNonAlnum("a b"));
  EXPECT_EQ("%7E%2D%2E%5F", PercentEscapeNonAlnum("~-._"));
  EXPECT_EQ(L"x%20y%E4%B8%AD", ToUtf8UrlEscaped(L"x y中"));
}

}  // namespace
