/*
 * Checks the UTF converters against tables of input, expected output and expected validity, then
 * the single-character writers at their length limits. The last test covers the code-page
 * conversions of sys_string_conversions, mostly in both directions on the same two characters.
 */
#include "base/utf_string_conversions.h"

#include "base/sys_string_conversions.h"
#include "gtest/gtest.h"
#include "platform/kernel.h"

namespace {

TEST(UTFStringConversionsTest, WideToUTF8) {
  // Some literals are split because a hex escape takes in every hex digit that follows, and 'b' or
  // 'c' would become part of it.
  struct Case {
    std::wstring wide;
    std::string utf8;
    bool valid;
  } cases[] = {
      {L"", "", true},
      {L"abc", "abc", true},
      {L"\x00E9\x6B4C", "\xC3\xA9\xE6\xAD\x8C", true},
      {std::wstring(1, 0x1F3B5), "\xF0\x9F\x8E\xB5", true},
      // A surrogate pair from UTF-16 text forms one code point.
      {std::wstring{0xD83C, 0xDFB5}, "\xF0\x9F\x8E\xB5", true},
      // Lone surrogates and values past U+10FFFF become U+FFFD.
      {std::wstring{L'a', 0xD800}, "a\xEF\xBF\xBD", false},
      {std::wstring{0xDC00, L'b'},
       "\xEF\xBF\xBD"
       "b",
       false},
      {std::wstring{0xD800, L'c'},
       "\xEF\xBF\xBD"
       "c",
       false},
      {std::wstring{static_cast<wchar_t>(0x110000)}, "\xEF\xBF\xBD", false},
  };
  for (const Case& c : cases) {
    // The prefix shows that ConvertUTF16ToUTF8 appends, while WideToUTF8 below returns the
    // converted text alone.
    std::string out = "prefix:";
    EXPECT_EQ(c.valid, ConvertUTF16ToUTF8(c.wide.data(), c.wide.size(), &out));
    EXPECT_EQ("prefix:" + c.utf8, out);
    EXPECT_EQ(c.utf8, WideToUTF8(c.wide));
  }
}

TEST(UTFStringConversionsTest, UTF8ToWide) {
  // An overlong or cut-off sequence yields one U+FFFD however many bytes it spans: E0 80 AF gives
  // a single unit.
  struct Case {
    std::string utf8;
    std::wstring wide;
    bool valid;
  } cases[] = {
      {"", L"", true},
      {"\xC3\xA9\xE6\xAD\x8C", L"\x00E9\x6B4C", true},
      {"\xF0\x9F\x8E\xB5", std::wstring(1, 0x1F3B5), true},
      {std::string("\xC0\x80", 2), L"\xFFFD", false},  // Overlong zero.
      {"\xE0\x80\xAF", L"\xFFFD", false},              // Overlong '/'.
      {"\xED\xA0\x80", L"\xFFFD", false},              // Encoded surrogate.
      {"\xF4\x90\x80\x80", L"\xFFFD", false},          // Above U+10FFFF.
      {"a\x80"
       "b",
       L"a\xFFFD"
       L"b",
       false},                         // Stray trail byte.
      {"\xE6\xAD", L"\xFFFD", false},  // Cut off at the end.
      {"\xE6"
       "A",
       L"\xFFFD"
       L"A",
       false},  // Cut off by a lead.
      {"\xFF", L"\xFFFD", false},
  };
  for (const Case& c : cases) {
    std::wstring out;
    EXPECT_EQ(c.valid, UTF8ToWide(c.utf8.data(), c.utf8.size(), &out));
    EXPECT_EQ(c.wide, out);
  }
}

TEST(UTFStringConversionsTest, WriteUnicodeCharacterAndASCII) {
  std::string utf8;
  EXPECT_EQ(1u, WriteUnicodeCharacter(0x41, &utf8));
  // 0x7FF, 0xFFFF and 0x10FFFF are the largest values for two, three and four bytes, so an
  // off-by-one in the writer's limits would change the returned count.
  EXPECT_EQ(2u, WriteUnicodeCharacter(0x7FF, &utf8));
  EXPECT_EQ(3u, WriteUnicodeCharacter(0xFFFF, &utf8));
  EXPECT_EQ(4u, WriteUnicodeCharacter(0x10FFFF, &utf8));
  EXPECT_EQ("A\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF", utf8);

  std::u16string utf16;
  // This one needs a surrogate pair and the next a single unit, so the string holds three units
  // for two characters.
  EXPECT_EQ(2u, WriteUnicodeCharacter(0x1F3B5, &utf16));
  EXPECT_EQ(1u, WriteUnicodeCharacter(0x6B4C, &utf16));
  EXPECT_EQ((std::u16string{0xD83C, 0xDFB5, 0x6B4C}), utf16);
  EXPECT_EQ((std::wstring{0x1F3B5, 0x6B4C}), UTF16StringToWide(utf16));
  // Joining the pair and splitting it again must give back the same units.
  EXPECT_EQ(utf16, WideToUTF16String(UTF16StringToWide(utf16)));

  EXPECT_EQ(L"abc", ASCIIToWide("abc"));
  EXPECT_EQ("abc", WideToASCII(L"abc"));
}

TEST(SysStringConversionsTest, CodePages) {
  // "歌曲" in GBK and UTF-8.
  const std::string gbk = "\xB8\xE8\xC7\xFA";
  // Two wide units match four GBK bytes, two for each character.
  const std::wstring wide = L"\x6B4C\x66F2";
  EXPECT_EQ(gbk, base::SysWideToMultiByte(wide, 936));
  EXPECT_EQ(wide, base::SysMultiByteToWide(gbk, 936));
  EXPECT_EQ(gbk, base::SysWideToNativeMB(wide));  // The ANSI page is 936.
  EXPECT_EQ(wide, base::SysNativeMBToWide(gbk));
  EXPECT_EQ("\xE6\xAD\x8C\xE6\x9B\xB2", base::SysWideToUTF8(wide));
  EXPECT_EQ(wide, base::SysUTF8ToWide("\xE6\xAD\x8C\xE6\x9B\xB2"));
  EXPECT_EQ("", base::SysWideToMultiByte(L"", 936));
  EXPECT_EQ(L"", base::SysMultiByteToWide("", 936));
  // Characters outside the page become the default character.
  EXPECT_EQ("a?", base::SysWideToMultiByte(L"a\x0E01", 936));
  // An unsupported code page converts to nothing.
  EXPECT_EQ("", base::SysWideToMultiByte(L"abc", 12345));
}

}  // namespace
