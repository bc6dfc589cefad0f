// Text layout for DrawTextW with a measure of 10 pixels per character, so
// the expected lines can be worked out by hand.

#include "platform/gdi/text_layout.h"

#include <gtest/gtest.h>

namespace platform {
namespace gdi {
namespace {

std::vector<std::wstring> Lines(const std::wstring& text,
                                UINT format,
                                int width) {
  std::vector<std::wstring> texts;
  for (const TextLine& line : LayOutText(
           text, format, width,
           [](const wchar_t*, size_t n) { return static_cast<int>(n) * 10; })) {
    texts.push_back(line.text);
    EXPECT_EQ(static_cast<int>(line.text.size()) * 10, line.width);
  }
  return texts;
}

TEST(TextLayoutTest, PrefixesBreaksAndWrapping) {
  struct {
    const wchar_t* text;
    UINT format;
    int width;
    std::vector<std::wstring> lines;
  } cases[] = {
      {L"&Open && save&", 0, 1000, {L"Open & save"}},
      {L"&Open", DT_NOPREFIX, 1000, {L"&Open"}},
      {L"a\r\nb\nc\rd", 0, 1000, {L"a", L"b", L"c", L"d"}},
      {L"a\r\nb", DT_SINGLELINE, 1000, {L"ab"}},
      // "one two" is 70 pixels: fits; the trailing space is not counted.
      {L"one two three", DT_WORDBREAK, 70, {L"one two", L"three"}},
      // A word wider than the box stays whole.
      {L"a verylongword b", DT_WORDBREAK, 50, {L"a", L"verylongword", L"b"}},
      // Chinese breaks between any two characters.
      {L"中文歌词显示", DT_WORDBREAK, 40, {L"中文歌词", L"显示"}},
      {L"ab 中文", DT_WORDBREAK, 30, {L"ab", L"中文"}},
      // Closing punctuation stays with the character before it.
      {L"歌词。完", DT_WORDBREAK, 20, {L"歌", L"词。", L"完"}},
      // Word breaks do not apply to a single line.
      {L"one two", DT_WORDBREAK | DT_SINGLELINE, 30, {L"one two"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.lines, Lines(c.text, c.format, c.width)) << c.text;
}

TEST(TextLayoutTest, EllipsesCutToFit) {
  struct {
    const wchar_t* text;
    UINT format;
    int width;
    const wchar_t* line;
  } cases[] = {
      {L"abcdefghij", DT_END_ELLIPSIS, 60, L"abc..."},
      {L"abcdefghij", DT_END_ELLIPSIS, 100, L"abcdefghij"},
      {L"abcdefghij", DT_END_ELLIPSIS, 20, L"..."},
      {L"one two three", DT_WORD_ELLIPSIS, 110, L"one two..."},
      {L"C:\\music\\album\\song.mp3", DT_PATH_ELLIPSIS, 160,
       L"C:\\m...\\song.mp3"},
      // No room even for the last part: the end is cut instead.
      {L"C:\\a\\verylongname.mp3", DT_PATH_ELLIPSIS, 80, L"...\\v..."},
      // Measuring never cuts.
      {L"abcdefghij", DT_END_ELLIPSIS | DT_CALCRECT, 60, L"abcdefghij"},
  };
  for (const auto& c : cases) {
    std::vector<std::wstring> lines =
        Lines(c.text, c.format | DT_SINGLELINE, c.width);
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(c.line, lines[0]) << c.text;
  }
}

// A 10,000-character title is cut with a few dozen measurements, not one
// per character dropped (which took seconds per drawn row), and lands
// where the short cases do.
TEST(TextLayoutTest, LongTextsAreCutWithFewMeasurements) {
  std::wstring words;
  while (words.size() < 10000)
    words += L"word ";
  const std::wstring path = L"/music/" + std::wstring(10000, L'x') + L"/a.mp3";
  struct {
    const std::wstring text;
    UINT format;
    int width;
    const wchar_t* line;
  } cases[] = {
      {words, DT_END_ELLIPSIS, 100, L"word wo..."},
      {words, DT_WORD_ELLIPSIS, 100, L"word..."},
      {path, DT_PATH_ELLIPSIS, 180, L"/music/xx.../a.mp3"},
  };
  for (const auto& c : cases) {
    int measured = 0;
    std::vector<TextLine> lines =
        LayOutText(c.text, c.format | DT_SINGLELINE, c.width,
                   [&measured](const wchar_t*, size_t n) {
                     ++measured;
                     return static_cast<int>(n) * 10;
                   });
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(c.line, lines[0].text);
    EXPECT_LT(measured, 60) << c.line;
  }
}

}  // namespace
}  // namespace gdi
}  // namespace platform
