#include "common/text_file.h"

#include <stdlib.h>

#include <fstream>
#include <string>

#include "common/temp_folder_test_util.h"
#include "gtest/gtest.h"

namespace {

TEST(TextFileTest, IsUtf8Text) {
  const struct {
    const char* bytes;
    size_t length;
    bool utf8;
  } cases[] = {
      {"plain", 5, true},
      {"\xE4\xB8", 2, true},  // cut off by the end
      {"\xE4\xB8\xAD", 3, true},
      {"\xC0\x41", 2, false},
      {"\xF0\x9F\x98\x80", 4, false},
      {"\x80", 1, false},
      {"\xD6\xD0\xCE\xC4", 4, false},  // GBK
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.utf8, IsUtf8Text(c.bytes, c.length)) << c.bytes;
}

class ReadTextFileTest : public TempFolderTest {
 protected:
  // Writes the bytes and reads them back.
  bool Read(const std::string& bytes, std::wstring* text) {
    std::string path = root_ + "/lyric.lrc";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return ReadTextFileAsWide(std::wstring(path.begin(), path.end()), text);
  }
};

TEST_F(ReadTextFileTest, Encodings) {
  const struct {
    std::string bytes;
    const wchar_t* text;
  } cases[] = {
      {"\xEF\xBB\xBF[ti:\xE4\xB8\xAD]", L"[ti:中]"},
      {"[ti:\xE4\xB8\xAD]", L"[ti:中]"},
      {std::string("\xFF\xFE[\0\x2D\x4E]\0", 8), L"[中]"},
      {std::string("[\0t\0i\0:\0x\0]\0", 12), L"[ti:x]"},  // no mark
      {"[ti:\xD6\xD0\xCE\xC4]", L"[ti:中文]"},             // GBK
      {std::string("abc\0def", 7), L"abc"},                // ends at NUL
      // Valid UTF-8 wins over the UTF-16 guess, even when its odd bytes are
      // as uniform as UTF-16 high bytes would be.
      {"a b c d e f g h i j k l m n o p ", L"a b c d e f g h i j k l m n o p "},
  };
  for (const auto& c : cases) {
    std::wstring text;
    EXPECT_TRUE(Read(c.bytes, &text)) << c.bytes;
    EXPECT_EQ(c.text, text) << c.bytes;
  }
  std::wstring kept = L"kept";
  EXPECT_FALSE(Read("ab", &kept));
  EXPECT_EQ(L"kept", kept);
  EXPECT_FALSE(Read(std::string("\0\0\0\0", 4), &kept));
  EXPECT_EQ(L"", kept);
  EXPECT_FALSE(ReadTextFileAsWide(L"/nonexistent/lyric.lrc", &kept));
}

}  // namespace
