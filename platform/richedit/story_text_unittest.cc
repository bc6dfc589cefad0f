// Text entering a story from outside: line breaks, controls and broken
// values cleaned; clipboard blocks read within their size.

#include "platform/richedit/story_text.h"

#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace platform {
namespace richedit {
namespace {

// One row of the cleaning table; |name| is printed on failure to tell which row broke.
struct CleanCase {
  const char* name;
  std::wstring in;
  bool multi_line;
  std::wstring out;
};

TEST(StoryTextTest, CleansWhatArrives) {
  // The values 0xD800 and 0x110000 are each stored in a single element, which takes a wchar_t
  // wider than 16 bits. They are appended one by one because a literal cannot spell them as
  // characters.
  const CleanCase cases[] = {
      {"crlf_lf_cr_each_one_mark", L"a\r\nb\nc\rd", true, L"a\rb\rc\rd"},
      {"unicode_separators", L"a\u2028b\u2029c", true, L"a\rb\rc"},
      {"single_line_keeps_first_line", L"first\r\nsecond", false, L"first"},
      {"single_line_break_first", L"\nrest", false, L""},
      {"tab_kept_other_controls_dropped", L"a\tb\x01\x1b\x7f\x85z", true,
       L"a\tbz"},
      {"chinese_and_beyond_bmp_kept", L"歌\U0001F600词", false,
       L"歌\U0001F600词"},
      {"surrogates_and_out_of_range_dropped",
       std::wstring(L"x") + wchar_t(0xD800) + wchar_t(0xDFFF) +
           wchar_t(0x110000) + L"y",
       true, L"xy"},
  };
  for (const CleanCase& c : cases) {
    EXPECT_EQ(c.out, StoryText(c.in.data(), c.in.size(), c.multi_line))
        << c.name;
  }
}

TEST(StoryTextTest, ClipboardBlocksAreReadWithinTheirSize) {
  // No terminator, and a size that is not whole characters.
  std::wstring text = L"ab\r\ncd";
  // The three extra bytes are less than one wchar_t, so they must not show up as a seventh
  // character. They are filled with 'x' so that the block has no NUL to stop at.
  std::vector<char> block(text.size() * sizeof(wchar_t) + 3, 'x');
  memcpy(block.data(), text.data(), text.size() * sizeof(wchar_t));
  EXPECT_EQ(L"ab\rcd",
            StoryTextOfClipboardBlock(block.data(), block.size(), true));
  // Text ends at the first NUL.
  std::wstring with_nul(L"one\0two", 7);
  // The explicit length of 7 keeps the NUL and the "two" after it in the block; without it the
  // string would end at "one" and prove nothing.
  EXPECT_EQ(L"one",
            StoryTextOfClipboardBlock(with_nul.data(),
                                      with_nul.size() * sizeof(wchar_t), true));
  // A null block gives empty text even with a size that claims content.
  EXPECT_EQ(L"", StoryTextOfClipboardBlock(nullptr, 16, true));
  // Three bytes hold no whole character, so the count rounds down to zero.
  EXPECT_EQ(L"", StoryTextOfClipboardBlock(block.data(), 3, true));
}

// Two marks in a row check that each gets its own CR LF, and that reading back pairs each CR with
// its own LF, so the empty paragraph is not lost.
TEST(StoryTextTest, ClipboardTextEndsLinesWithCrLfAndReadsBack) {
  std::wstring story = L"a\r\rb";
  std::wstring text = ClipboardTextOf(story);
  EXPECT_EQ(L"a\r\n\r\nb", text);
  EXPECT_EQ(story, StoryTextOfClipboardBlock(
                       text.data(), text.size() * sizeof(wchar_t), true));
}

}  // namespace
}  // namespace richedit
}  // namespace platform
