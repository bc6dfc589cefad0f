/*
 * Checks the conversions in both directions against tables of wide text and stored bytes,
 * including bytes that are not UTF-8 and code points that cannot be encoded.
 */
#include "sql/stored_text.h"

#include <string>

#include "gtest/gtest.h"

namespace {

TEST(StoredTextTest, TextAndNameBytesComeBackWhole) {
  struct {
    const char* what;
    std::wstring wide;
    std::string stored;
  } cases[] = {
      {"empty", L"", ""},
      {"mixed scripts", L"a\u00E9\u4E2D\u0628\U0001F3B5",
       "a\xC3\xA9\xE4\xB8\xAD\xD8\xA8\xF0\x9F\x8E\xB5"},
      {"a newline and a quote", L"a\nb'c", "a\nb'c"},
      // A file name's bytes that are not UTF-8, as the layer gives them.
      {"name bytes", L"/m/\xDCFF\xDC80x.mp3", "/m/\xFF\x80x.mp3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.stored, sql::WideToStoredText(c.wide)) << c.what;
    EXPECT_EQ(c.wide, sql::StoredTextToWide(c.stored.data(), c.stored.size()))
        << c.what;
  }
}

// A rejected lead becomes one escape and reading resumes at the next byte: F4 90 80 80 would
// decode to 0x110000, so its four bytes become four escapes.
TEST(StoredTextTest, BytesThatAreNotUtf8ReadAsOneEscapeEach) {
  struct {
    const char* what;
    std::string stored;
    std::wstring wide;
  } cases[] = {
      {"cut sequence", "a\xE4\xB8", L"a\xDCE4\xDCB8"},
      {"overlong slash", "\xC0\xAF", L"\xDCC0\xDCAF"},
      {"encoded surrogate", "\xED\xA0\x80", L"\xDCED\xDCA0\xDC80"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", L"\xDCF4\xDC90\xDC80\xDC80"},
      {"stray trail byte", "\x80z", L"\xDC80z"},
  };
  for (const auto& c : cases) {
    const std::wstring wide =
        sql::StoredTextToWide(c.stored.data(), c.stored.size());
    EXPECT_EQ(c.wide, wide) << c.what;
    // Writing the escapes restores the exact bytes, so a file name survives being read and stored
    // again.
    EXPECT_EQ(c.stored, sql::WideToStoredText(wide)) << c.what;
  }
  // Code points no encoding carries are stored as U+FFFD.
  const std::wstring broken = {0xD800, static_cast<wchar_t>(0x110000)};
  // This direction loses the input: both values become the same three bytes.
  EXPECT_EQ("\xEF\xBF\xBD\xEF\xBF\xBD", sql::WideToStoredText(broken));
}

}  // namespace
