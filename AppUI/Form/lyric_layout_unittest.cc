// The lyric views' arithmetic: the playing line, the sung width, the karaoke
// rows with credits and countdown, and the scrolling view's fade and scroll.

#include "AppUI/Form/lyric_layout.h"

#include <limits.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace velk_ui {
namespace {

struct UnitSpec {
  int offset;
  int duration;
};

// Unit offsets count from |start|, not from the beginning of the song. The text is the same
// throughout because the widths are passed separately.
std::shared_ptr<qirvo::LyricLine> MakeLine(int start,
                                           int duration,
                                           std::vector<UnitSpec> units) {
  auto line = std::make_shared<qirvo::LyricLine>();
  line->start = start;
  line->duration = duration;
  for (const UnitSpec& spec : units) {
    auto unit = std::make_shared<qirvo::LyricUnit>();
    unit->offset = spec.offset;
    unit->duration = spec.duration;
    unit->text = L"w";
    line->units.push_back(unit);
  }
  return line;
}

// One whole-line unit per line, as an LRC file gives them.
std::unique_ptr<qirvo::Lyric> MakeLayoutLyric(
    std::initializer_list<std::pair<int, int>> spans,
    int offset = 0) {
  auto lyric = std::make_unique<qirvo::Lyric>();
  // A span holds start and end, while a line stores its duration: {1000, 3000} becomes 2000 ms
  // from 1000, with one unit covering it.
  for (const auto& [start, end] : spans)
    lyric->lines.push_back(MakeLine(start, end - start, {{0, end - start}}));
  lyric->offset = offset;
  return lyric;
}

TEST(LyricLayoutTest, FindsThePlayingLine) {
  const auto lyric = MakeLayoutLyric({{1000, 3000}, {5000, 7000}});
  struct Case {
    const char* name;
    int offset;
    int time;
    int expected;
  } cases[] = {
      {"before the first line", 0, 0, 0},
      {"inside the first", 0, 2999, 0},
      {"end is exclusive", 0, 3000, 1},
      {"between lines: the next", 0, 4000, 1},
      {"after the end: the last", 0, 90000, 1},
      {"offset moves lines earlier", 500, 2500, 1},
      {"negative offset moves them later", -500, 3200, 0},
      {"huge offset does not wrap", INT_MAX, INT_MAX, 1},
  };
  for (const Case& c : cases) {
    lyric->offset = c.offset;
    EXPECT_EQ(c.expected, FindLyricLine(*lyric, c.time)) << c.name;
  }
  EXPECT_EQ(-1, FindLyricLine(qirvo::Lyric(), 0));
}

// In the gap case 12200 is 2200 ms into the line, past the second word's end at 2000 and short of
// the third at 2500, so 30 + 40 stands. In the italic case 13000 is halfway through the last word,
// whose 50 pixels have grown to 80.
TEST(LyricLayoutTest, SungWidthFollowsTheWords) {
  // Three 1000 ms words 30, 40 and 50 pixels wide from 10000 ms, a gap of
  // 500 ms before the last.
  const auto line =
      MakeLine(10000, 3500, {{0, 1000}, {1000, 1000}, {2500, 1000}});
  const std::vector<float> widths = {30, 40, 50};
  struct Case {
    const char* name;
    float extra;
    int offset;
    int time;
    float expected;
  } cases[] = {
      {"before the line", 0, 0, 9000, 0},
      {"half the first word", 0, 0, 10500, 15},
      {"half the second word", 0, 0, 11500, 50},
      {"the gap holds still", 0, 0, 12200, 70},
      {"after the line: all", 0, 0, 20000, 120},
      {"italic end on the last word", 30, 0, 13000, 70 + 80 * 0.5f},
      {"offset sings earlier", 0, 500, 10000, 15},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(c.expected,
                    SungWidth(*line, widths, c.extra, c.offset, c.time))
        << c.name;
  }
  EXPECT_FLOAT_EQ(30.0f, ItalicExtra(true, 20));
  EXPECT_FLOAT_EQ(0.0f, ItalicExtra(false, 20));
}

TEST(LyricLayoutTest, SungWidthSurvivesDegenerateLines) {
  // No units: nothing to sing.
  EXPECT_FLOAT_EQ(0, SungWidth(*MakeLine(0, 1000, {}), {}, 0, 0, 500));
  // A word of no duration is sung the moment it starts, not divided by 0.
  const auto zero = MakeLine(0, 1000, {{0, 0}, {0, 1000}});
  // At 500 the first word adds its full 10, and the second is halfway through its 20.
  EXPECT_FLOAT_EQ(10 + 10, SungWidth(*zero, {10, 20}, 0, 0, 500));
  // A negative duration (a broken file) counts as sung too.
  const auto negative = MakeLine(0, 1000, {{0, -5}});
  // The duration is tested before the division, so -5 takes the same path as 0.
  EXPECT_FLOAT_EQ(10, SungWidth(*negative, {10}, 0, 0, 0));
  // Fewer widths than words: the missing ones are 0 wide.
  const auto three = MakeLine(0, 3000, {{0, 1000}, {1000, 1000}, {2000, 1000}});
  EXPECT_FLOAT_EQ(30, SungWidth(*three, {30}, 0, 0, 5000));
}

// Lines at 1000-3000, 3000-5000, 5000-7000 and, after a pause of 7 s,
// 14000-16000.
std::unique_ptr<qirvo::Lyric> PassageLyric() {
  // The pause from 7000 to 14000 exceeds the five seconds a countdown needs; the 1000 ms before
  // the first line do not.
  return MakeLayoutLyric(
      {{1000, 3000}, {3000, 5000}, {5000, 7000}, {14000, 16000}});
}

TEST(LyricLayoutTest, KaraokeRowsAlternateWithinPassages) {
  const auto lyric = PassageLyric();
  const KaraokeOptions opts;
  const bool lower[] = {true, false, true, true};
  const bool countdown[] = {false, false, false, true};
  for (int b = 0; b < 4; ++b) {
    EXPECT_EQ(lower[b], IsLowerRow(*lyric, b, opts)) << b;
    EXPECT_EQ(countdown[b], HasCountdown(*lyric, b, kCountdownDots)) << b;
  }
  KaraokeOptions single;
  single.single_line = true;
  EXPECT_FALSE(IsLowerRow(*lyric, 0, single));
  // A one-line lyric has one row, no neighbour.
  const auto one = MakeLayoutLyric({{1000, 2000}});
  EXPECT_FALSE(IsLowerRow(*one, 0, opts));
  EXPECT_EQ(-1, NeighbourLine(*one, 0, 1500, opts));
}

TEST(LyricLayoutTest, KaraokeNeighbourLine) {
  const auto lyric = PassageLyric();
  const KaraokeOptions opts;
  struct Case {
    const char* name;
    int time;
    int expected;
  } cases[] = {
      {"first line: the second waits", 2000, 1},
      {"second line: the third waits", 4000, 2},
      {"third line: the fourth is on the same row", 6000, -1},
      {"waiting for the fourth: the third on its row", 10500, -1},
      {"last line: the one before shares its row", 15000, -1},
  };
  for (const Case& c : cases) {
    const int b = FindLyricLine(*lyric, c.time);
    EXPECT_EQ(c.expected, NeighbourLine(*lyric, b, c.time, opts)) << c.name;
  }
  // Without the pause the last line's neighbour is the line before it.
  const auto close = MakeLayoutLyric({{0, 1000}, {1000, 2000}, {2000, 3000}});
  EXPECT_EQ(1, NeighbourLine(*close, 2, 2500, opts));
  KaraokeOptions single;
  single.single_line = true;
  EXPECT_EQ(-1, NeighbourLine(*close, 0, 500, single));
}

TEST(LyricLayoutTest, CountdownAndCredits) {
  const auto lyric = PassageLyric();
  // Against a start of 14000, time 10500 leaves 3500 ms, and 3500 / 1000 + 1 is 4. Time 9000
  // leaves 5000, which would give 6 and is capped at 5; 14001 leaves -1 and shows none.
  struct DotCase {
    int time;
    int dots;
  } dots[] = {{10500, 4}, {9000, 5}, {13900, 1}, {14000, 1}, {14001, 0}};
  for (const DotCase& c : dots) {
    EXPECT_EQ(c.dots, CountdownDotsShown(14000 - c.time, kCountdownDots))
        << c.time;
  }
  EXPECT_EQ(0, CountdownDotsShown(3000, 0));

  // A start of 20000 less 5000 ms for the dots leaves 15000 for credits. The three slots of 3000
  // ms are over at 9000, and 15500 is already in the countdown's time.
  auto credits = MakeLayoutLyric({{20000, 22000}});
  credits->title = L"Song";
  credits->artist = L"Singer";
  credits->maker = L"Maker";
  const KaraokeOptions opts;
  struct CreditCase {
    int time;
    int slot;
    std::wstring text;
  } cases[] = {
      {0, 0, L"Song"},
      {2999, 0, L"Song"},
      {3000, 1, L"演唱：Singer"},
      {6000, 2, L"歌词制作：Maker"},
      {9000, -1, L""},
      {15500, -1, L""},
  };
  for (const CreditCase& c : cases) {
    const int slot = CreditSlot(*credits, c.time, opts);
    EXPECT_EQ(c.slot, slot) << c.time;
    EXPECT_EQ(c.text, CreditText(*credits, slot)) << c.time;
  }
  // The first line closer than the countdown leaves no room for credits.
  EXPECT_EQ(-1, CreditSlot(*PassageLyric(), 0, opts));
  // An empty tag gives its slot to the next rule.
  credits->artist.clear();
  EXPECT_EQ(L"", CreditText(*credits, 1));
}

TEST(LyricLayoutTest, KaraokePlacement) {
  // With a height of 100 and 40-pixel lines, the lower row's y is 60, the upper's 100 - 88 = 12
  // and the single line's 30. The 201-pixel line checks whole-pixel centring: 199 / 2 is 99.
  LinePlaceInput base;
  base.width = 400;
  base.height = 100;
  base.line_height = 40;
  base.line_width = 200;
  struct Case {
    const char* name;
    int index;
    bool lower;
    bool countdown;
    bool single;
    float line_width;
    float sung;
    float x;
    float y;
  } cases[] = {
      {"first line at the left, lower", 0, true, false, false, 200, 0, 0, 60},
      {"later lower line right-aligned", 2, true, false, false, 200, 0, 200,
       60},
      {"after a countdown at the left", 3, true, true, false, 200, 0, 0, 60},
      {"upper row", 1, false, false, false, 200, 0, 0, 12},
      {"single line centred", 1, false, false, true, 201, 0, 99, 30},
      {"wide line waits at the left", 1, false, false, false, 800, 400, 0, 12},
      {"sung end held at three quarters", 1, false, false, false, 800, 500,
       -200, 12},
      {"end rests on the right edge", 1, false, false, false, 800, 750, -400,
       12},
      {"wider than the view, right-aligned clamps", 2, true, false, false, 500,
       0, 0, 60},
  };
  for (const Case& c : cases) {
    LinePlaceInput in = base;
    in.index = c.index;
    in.lower = c.lower;
    in.countdown = c.countdown;
    in.single_line = c.single;
    in.line_width = c.line_width;
    in.sung = c.sung;
    const Point p = PlaceKaraokeLine(in);
    EXPECT_FLOAT_EQ(c.x, p.x) << c.name;
    // The factor 2.2 has no exact float form, so y is compared with a tolerance.
    EXPECT_NEAR(c.y, p.y, 1e-3) << c.name;
  }
  // A row is 28 + 6 = 34 pixels; 34 * 2.2 + 0.5 is 75.3, floored to 75.
  EXPECT_EQ(75, KaraokeRequiredHeight(28, false));
  EXPECT_EQ(34, KaraokeRequiredHeight(28, true));
  EXPECT_EQ(12, SungCut(11.5f));
  EXPECT_EQ(11, SungCut(11.49f));
}

TEST(LyricLayoutTest, VerticalPlayingLineAndFade) {
  const auto lyric = PassageLyric();
  // Between two lines the playing line is the one that has begun.
  EXPECT_EQ(2, VerticalPlayingLine(*lyric, 10000));
  EXPECT_EQ(0, VerticalPlayingLine(*lyric, 0));
  EXPECT_EQ(0, VerticalFadeShift(*lyric, 3, 14599));
  EXPECT_EQ(127, VerticalFadeShift(*lyric, 3, 14600));
  EXPECT_EQ(16000, ClampToLyric(*lyric, 99999));
  EXPECT_EQ(0, ClampToLyric(*lyric, -5));

  // 300 pixels high, 30-pixel lines: four lines each side, the fourth
  // fading in two steps.
  const int rows = VerticalRows(300, 30, false);
  EXPECT_EQ(4, rows);
  // With four rows, distance 4 is the outermost and 3 the one inside it. Only these two depend on
  // the shift: distance 2 stays solid and 5 stays hidden.
  struct Case {
    int distance;
    int shift;
    int above;
    int below;
  } cases[] = {
      {4, 0, 127, 0},     {4, 127, 0, 127}, {3, 0, 255, 127},
      {3, 127, 128, 254}, {2, 0, 255, 255}, {5, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.above, AboveAlpha(c.distance, rows, c.shift)) << c.distance;
    EXPECT_EQ(c.below, BelowAlpha(c.distance, rows, c.shift)) << c.distance;
  }
  EXPECT_EQ(2, VerticalRows(300, 30, true));
  // Lines of no height (no units) or taller than the view fit none.
  EXPECT_EQ(0, VerticalRows(300, 0, false));
  // Here (20 - 30) / 2 / 30 floors to -1, which is raised to 0.
  EXPECT_EQ(0, VerticalRows(20, 30, false));
}

// The middle of the 400-pixel view is 200, so 300 sung pixels scroll by 200 - 300 = -100. With 700
// sung only 100 remain, less than half the view, and the scroll stops at 400 - 800 = -400.
TEST(LyricLayoutTest, VerticalScrollAndPositions) {
  struct Case {
    const char* name;
    float line_width;
    float sung;
    float scroll;
  } cases[] = {
      {"narrow line does not move", 300, 250, 0},
      {"wide line before the middle", 800, 200, 0},
      {"sung end held in the middle", 800, 300, -100},
      {"end rests on the right edge", 800, 700, -400},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(c.scroll, VerticalScroll(400, c.line_width, c.sung))
        << c.name;

  // Normally the top is 150 - 15 = 135. In near mode the centre drops to 300 - (30 + 60) / 2 =
  // 255, so the top is 240.
  EXPECT_EQ(135, VerticalPlayingTop(300, 30, 30, false));
  EXPECT_EQ(300 - 45 - 15, VerticalPlayingTop(300, 30, 30, true));
  EXPECT_FLOAT_EQ(50, VerticalLineX(400, 300, true, true));
  EXPECT_FLOAT_EQ(0, VerticalLineX(400, 300, false, true));
  // Centring is ignored for a 500-pixel line: x is 400 - 500 = -100 above the playing line and 0
  // below it.
  EXPECT_FLOAT_EQ(-100, VerticalLineX(400, 500, true, true));
  EXPECT_FLOAT_EQ(0, VerticalLineX(400, 500, true, false));
}

TEST(LyricLayoutTest, DragTimeAndLabel) {
  EXPECT_EQ(4000, DragTime(3000, 100, 96));    // 4 px up: a second later
  EXPECT_EQ(-2000, DragTime(3000, 100, 120));  // the caller clamps
  // The drag would add 7500000 ms to a start already at the int limit, so the 64-bit sum is
  // clamped.
  EXPECT_EQ(INT_MAX, DragTime(INT_MAX, 30000, 0));
  // 125 seconds less 2 * 60 leaves 5, padded to two digits. Minutes do not roll over into hours,
  // as 61:01 shows.
  EXPECT_EQ(L"2:05", DragLabel(125000));
  EXPECT_EQ(L"0:00", DragLabel(0));
  EXPECT_EQ(L"61:01", DragLabel(3661000));
}

}  // namespace
}  // namespace velk_ui
