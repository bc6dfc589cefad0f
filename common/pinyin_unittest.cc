#include "common/pinyin.h"

#include "common/code_page_util.h"
#include "common/pinyin_table.h"
#include "gtest/gtest.h"

namespace {

TEST(PinyinTest, CommonNames) {
  const struct {
    const wchar_t* name;
    const char* pinyin;
  } cases[] = {
      {L"张伟", "ZHANGWEI"},
      {L"王芳", "WANGFANG"},
      {L"李娜", "LINA"},
      {L"刘德华", "LIUDEHUA"},
      {L"周杰伦", "ZHOUJIELUN"},
      {L"陈奕迅", "CHENYIXUN"},
      {L"邓丽君", "DENGLIJUN"},
      {L"吕方", "LVFANG"},
      {L"孙燕姿 Live", "SUNYANZI LIVE"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.pinyin, TextToPinyin(c.name)) << c.pinyin;
}

TEST(PinyinTest, Flags) {
  std::string text = WideToGbk(L"ab中c");
  EXPECT_EQ("abzhongc", GbkToPinyin(text, 7));
  EXPECT_EQ("abzc", GbkToPinyin(text, 0));
  EXPECT_EQ("", GbkToPinyin(text, -1));
  EXPECT_EQ("a?b", GbkToPinyin("a\xA1\xA1"
                               "b",
                               2));  // ideographic space
  EXPECT_EQ("ab", GbkToPinyin("a\xA1\xA1"
                              "b",
                              0));
  EXPECT_EQ("a b", GbkToPinyin("a b", 4));
  EXPECT_EQ("ab", GbkToPinyin("a b", 1));
}

TEST(PinyinTest, SymbolRows) {
  const struct {
    const char* gbk;
    int flags;
    const char* out;
  } cases[] = {
      {"\xA3\xB1", 0, "1"},   // full-width one
      {"\xA3\xA1", 0, ""},    // full-width '!' is not a letter
      {"\xA3\xA1", 4, "!"},   //   unless every character is kept
      {"\xA6\xA1", 0, "a"},   // capital alpha
      {"\xA6\xB8", 0, "o"},   // capital omega
      {"\xA6\xC3", 0, "g"},   // small gamma
      {"\xA6\xB9", 2, ""},    // unassigned Greek-row code: nothing at all
      {"\xA2\xD9", 0, "1"},   // circled one
      {"\xA2\xC4", 0, "20"},  // twenty with a full stop
      {"\xA2\xFC", 0, "12"},  // Roman twelve
      {"\xA2\xAB", 2, ""},    // unassigned number-row code
      {"\xFF\xA1", 2, "?"},
      {"a\x81", 4, "a\x81"},  // a lone lead byte at the end is one byte
      {"a\x81", 0, "a"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.out, GbkToPinyin(c.gbk, c.flags)) << c.out;
}

TEST(PinyinTest, GeneratedTableCoversTheIdeographs) {
  EXPECT_GT(pinyin_table::kCodesWithReading, 20000);
  EXPECT_GT(pinyin_table::kSyllableCount, 400);
  EXPECT_STREQ("a", pinyin_table::kSyllables[1]);
}

// The sort form of names: upper-cased ASCII, escaped control characters,
// and double-byte characters whose trail byte is a letter left alone.
TEST(CodePageTest, EscapeAnsiText) {
  EXPECT_EQ("ABC XYZ", EscapeAnsiText(L"abc Xyz"));
  EXPECT_EQ("A\\nB\\tC\\x01\\\\", EscapeAnsiText(L"a\nb\tc\x01\\"));
  // 乐 is 0xC0 0xD6 in GBK; U+4E64 is 0x81 0x61, whose trail byte is 'a'.
  EXPECT_EQ(
      "\xC0\xD6"
      "A",
      EscapeAnsiText(L"乐a"));
  EXPECT_EQ("\x81\x61", EscapeAnsiText(L"\x4E64"));
  EXPECT_EQ("", EscapeAnsiText(L""));
}

TEST(CodePageTest, Conversions) {
  EXPECT_EQ("\xD6\xD0\xCE\xC4", WideToGbk(L"中文"));
  EXPECT_EQ(L"中文", MultiByte936ToWide("\xD6\xD0\xCE\xC4"));
  EXPECT_EQ("\xE4\xB8\xAD", GbkToUtf8("\xD6\xD0"));
  EXPECT_EQ(L"中", Utf8ToWide("\xE4\xB8\xAD"));
  EXPECT_EQ("\xE4\xB8\xAD", WideToUtf8(L"中"));
  EXPECT_EQ("?", WideToGbk(L"\x0E01"));  // Thai: not in the page
  EXPECT_EQ("", WideToGbk(L""));
  std::wstring long_text(2000, L'中');
  EXPECT_EQ(WideToAnsi(long_text), WideToAnsiShared(long_text));
  EXPECT_EQ("ab", WideToAnsiShared(L"ab"));
  EXPECT_EQ(L"中", AnsiToWide(WideToAnsi(L"中")));
}

// Text is converted in one pass into room for a character a byte: what it
// makes is cut to the characters made, whatever their bytes were.
TEST(CodePageTest, ConvertedTextIsExactlyTheCharactersMade) {
  const struct {
    const char* what;
    std::string bytes;
    std::wstring text;
  } kCases[] = {
      {"three bytes, one character", "\xE4\xB8\xAD", L"中"},
      {"mixed widths", "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x8E\xB5z",
       L"a\u00E9中\U0001F3B5z"},
      {"a stray byte", "a\xFFz", L"a\uFFFDz"},
      {"a cut sequence at the end", "a\xE4\xB8", L"a\uFFFD"},
      {"a null inside", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(c.text, Utf8ToWide(c.bytes)) << c.what;
  std::string long_bytes;
  std::wstring long_text;
  for (int i = 0; i < 50000; ++i) {
    long_bytes += "x\xE4\xB8\xAD";
    long_text += L"x中";
  }
  EXPECT_EQ(long_text, Utf8ToWide(long_bytes));
  EXPECT_EQ(L"中文", MultiByte936ToWide("\xD6\xD0\xCE\xC4"));
}

}  // namespace
