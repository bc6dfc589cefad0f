/*
 * Checks how a lyric's end time is computed, how a line joins its units into one text, and what
 * EnsureLyric and the placeholder lyric return. Lines are built in memory by a small helper, so no
 * file or parser run is involved.
 */
#include "core/lyric/lyric.h"

#include "core/lyric/lyric_parser.h"
#include "gtest/gtest.h"

namespace qirvo {
namespace {

// Units get a text only and keep their default times; an empty |texts| gives a line without units.
std::shared_ptr<LyricLine> Line(int32_t start,
                                int32_t duration,
                                std::vector<std::wstring> texts) {
  auto line = std::make_shared<LyricLine>();
  line->start = start;
  line->duration = duration;
  for (const std::wstring& text : texts) {
    auto unit = std::make_shared<LyricUnit>();
    unit->text = text;
    line->units.push_back(unit);
  }
  return line;
}

TEST(LyricTest, EndTimeIsTheLastLineInVectorOrderMinusTheOffset) {
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> lines;
    int32_t offset;
    int32_t end;
  };
  // Without lines the end counts as 0, leaving just the negated offset. In the third case 1000 +
  // 10000 wins although the first line ends later, at 55000. In the last, 60010000 + 2147483648
  // exceeds 32 bits, so the maximum is expected.
  const Case cases[] = {
      {"no lines, positive offset", {}, 300, -300},
      {"no lines, negative offset", {}, -300, 300},
      {"last in vector order counts", {{50000, 5000}, {1000, 10000}}, 0, 11000},
      {"offset applies", {{1000, 10000}}, 500, 10500},
      {"extreme offset clamps", {{60000000, 10000}}, INT32_MIN, INT32_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lyric lyric;
    for (const auto& line : c.lines)
      lyric.lines.push_back(Line(line.first, line.second, {}));
    lyric.offset = c.offset;
    EXPECT_EQ(c.end, lyric.GetEndTime());
  }
}

TEST(LyricTest, FullTextJoinsUnitsOnce) {
  std::shared_ptr<LyricLine> word = Line(0, 0, {L"a", L"b", L"c"});
  EXPECT_EQ(L"abc", word->GetFullText().text);
  // The second call must return the same text, not "abcabc".
  EXPECT_EQ(L"abc", word->GetFullText().text);

  std::shared_ptr<LyricLine> blank = Line(0, 0, {L"", L""});
  EXPECT_EQ(L"", blank->GetFullText().text);
}

TEST(LyricTest, EnsureLyricAndPlaceholder) {
  std::shared_ptr<Lyric> made = EnsureLyric(nullptr);
  ASSERT_TRUE(made);
  EXPECT_EQ(kLyricKindTrc, made->kind);
  EXPECT_TRUE(made->lines.empty());
  // Compares pointers: an existing lyric comes back as the same object.
  EXPECT_EQ(made, EnsureLyric(made));

  std::shared_ptr<Lyric> placeholder = LyricParser::CreateDefaultLyric();
  ASSERT_EQ(2u, placeholder->lines.size());
  // Two separate objects, so a change to one line cannot show in the other.
  EXPECT_NE(placeholder->lines[0], placeholder->lines[1]);
  EXPECT_EQ(500, placeholder->lines[0]->start);
  // 500 + 10000: the second line starts as the first one's unit ends.
  EXPECT_EQ(10500, placeholder->lines[1]->start);
  for (const auto& line : placeholder->lines) {
    ASSERT_EQ(1u, line->units.size());
    EXPECT_EQ(10000, line->units[0]->duration);
    EXPECT_EQ(L"\u597d\u97f3\u8d28\uff0c\u5c31\u5728Qirvo",
              line->units[0]->text);
  }
}

}  // namespace
}  // namespace qirvo
