// Whole karaoke frames as copy lists: which row each line takes, where the
// sung part is cut, and what fills the other row.

#include "AppUI/Form/karaoke_frame.h"

#include <math.h>
#include <stdio.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace velk_ui {
namespace {

// Each line holds a single unit as long as the line itself, so the sung width grows evenly: in a
// line from 1000 to 3000, time 2000 is half.
std::unique_ptr<qirvo::Lyric> MakeFrameLyric(
    std::vector<std::pair<int, int>> spans,
    int offset = 0) {
  auto lyric = std::make_unique<qirvo::Lyric>();
  for (const auto& [start, end] : spans) {
    auto line = std::make_shared<qirvo::LyricLine>();
    line->start = start;
    line->duration = end - start;
    auto unit = std::make_shared<qirvo::LyricUnit>();
    unit->duration = end - start;
    unit->text = L"line";
    line->units.push_back(unit);
    lyric->lines.push_back(line);
  }
  lyric->offset = offset;
  return lyric;
}

// "P1 0+100 @0,60": played line 1, source columns 0..100, drawn at (0, 60).
std::string DescribeKaraoke(const KaraokeBlit& blit) {
  // Indexed by KaraokeBlit::Source, so the letters must keep the enum's order, and a new source
  // needs a letter here.
  static const char kSources[] = {'P', 'U', 'C', 'D'};
  char text[96];
  // Only the destination is rounded, because factors such as 2.2f leave tiny float errors there.
  // Source columns are printed as they are, so a cut between whole columns would show up.
  snprintf(text, sizeof(text), "%c%d %g+%g @%g,%g", kSources[blit.source],
           blit.line, blit.src_x, blit.width, roundf(blit.dst_x),
           roundf(blit.dst_y));
  return text;
}

// Plans frames for a 400 by 100 area with fixed sizes in place of rendered text, so expected
// positions can be worked out by hand. Lines are 200 by 40: one at y 60 ends at the bottom edge,
// one at x 200 at the right edge.
class KaraokeFrameTest : public testing::Test {
 protected:
  KaraokeFrameTest() {
    sizes_.played_width = sizes_.unplayed_width = 200;
    sizes_.played_height = sizes_.unplayed_height = 40;
    sizes_.played_unit_widths = {200};
  }

  std::vector<std::string> Plan(const qirvo::Lyric& lyric,
                                int time,
                                KaraokeOptions options = {}) {
    KaraokeFrameInput in;
    in.lyric = &lyric;
    in.time = time;
    in.width = 400;
    in.height = 100;
    in.options = options;
    in.line = [this](int index) -> const LineSizes* {
      // Being a key is enough to make a line wordless; the stored bool is not read.
      return empty_lines_.count(index) ? nullptr : &sizes_;
    };
    in.credits = [](const std::wstring& text) {
      TextSizes sizes;
      // Ten columns per character, so a credit's width tells its length: "Title" is 50 wide.
      sizes.width = 10.0f * text.size();
      sizes.height = 30;
      return sizes;
    };
    in.countdown = [] {
      TextSizes dots;
      dots.advances = {20, 20, 20, 20, 20};
      dots.width = 100;
      dots.height = 30;
      return dots;
    };
    std::vector<std::string> out;
    for (const KaraokeBlit& blit : PlanKaraokeFrame(in))
      out.push_back(DescribeKaraoke(blit));
    return out;
  }

  LineSizes sizes_;
  std::map<int, bool> empty_lines_;
};

TEST_F(KaraokeFrameTest, PassageFrames) {
  // Four lines, the last after a pause of 7 s.
  const auto lyric = MakeFrameLyric(
      {{1000, 3000}, {3000, 5000}, {5000, 7000}, {14000, 16000}});
  // The dot cases follow from the time left before 14000: at 10500 it is 3500, which shows four
  // dots of 20, at 13900 it is 100, which shows one. After the end the cut reaches the full 200,
  // so no unplayed part is listed.
  struct Case {
    const char* name;
    int time;
    std::vector<std::string> blits;
  } cases[] = {
      {"first line half sung, second waits above",
       2000,
       {"U1 0+200 @0,12", "P0 0+100 @0,60", "U0 100+100 @100,60"}},
      {"second line above, third waits right-aligned below",
       4000,
       {"U2 0+200 @200,60", "P1 0+100 @0,12", "U1 100+100 @100,12"}},
      {"third line alone: the fourth shares its row",
       6000,
       {"P2 0+100 @200,60", "U2 100+100 @300,60"}},
      {"four dots before the fourth, which waits at the left",
       10500,
       {"D-1 0+80 @0,34", "U3 0+200 @0,60"}},
      {"one dot in the last second",
       13900,
       {"D-1 0+20 @0,34", "U3 0+200 @0,60"}},
      {"no dots once it sings",
       15000,
       {"P3 0+100 @0,60", "U3 100+100 @100,60"}},
      {"all sung after the end", 30000, {"P3 0+200 @0,60"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.blits, Plan(*lyric, c.time)) << c.name;
}

TEST_F(KaraokeFrameTest, OffsetMovesTheCut) {
  const auto lyric = MakeFrameLyric({{1000, 3000}, {3000, 5000}});
  EXPECT_EQ(Plan(*lyric, 2000),
            (std::vector<std::string>{"U1 0+200 @0,12", "P0 0+100 @0,60",
                                      "U0 100+100 @100,60"}));
  // The offset acts as added time: 2000 + 500 is 1500 into a line of 2000, so the cut moves from
  // 100 to 150. The waiting line stays as it was.
  lyric->offset = 500;
  EXPECT_EQ(Plan(*lyric, 2000),
            (std::vector<std::string>{"U1 0+200 @0,12", "P0 0+150 @0,60",
                                      "U0 150+50 @150,60"}));
}

TEST_F(KaraokeFrameTest, CreditsSingleLineAndWordlessLines) {
  // The first line starts only at 20000, which leaves room for credits before it.
  auto lyric = MakeFrameLyric({{20000, 22000}, {22000, 24000}});
  lyric->title = L"Title";
  lyric->artist = L"Singer";
  // The title centred on the upper row, the first line waiting below.
  EXPECT_EQ(Plan(*lyric, 0),
            (std::vector<std::string>{"C-1 0+50 @175,34", "U0 0+200 @0,60"}));
  // Nine characters, three more than the artist's name alone, centred at (400 - 90) / 2 = 155.
  EXPECT_EQ(Plan(*lyric, 3000),
            (std::vector<std::string>{"C-1 0+90 @155,34", "U0 0+200 @0,60"}));
  // No maker: the countdown takes the third slot.
  EXPECT_EQ(Plan(*lyric, 6000),
            (std::vector<std::string>{"D-1 0+100 @0,34", "U0 0+200 @0,60"}));

  KaraokeOptions single;
  single.single_line = true;
  // No other row is planned, and the line is centred both ways: (400 - 200) / 2 = 100 and (100 -
  // 40) / 2 = 30.
  EXPECT_EQ(
      Plan(*lyric, 21000, single),
      (std::vector<std::string>{"P0 0+100 @100,30", "U0 100+100 @200,30"}));

  // A line without words draws nothing but still takes its turn.
  empty_lines_[1] = true;
  EXPECT_EQ(Plan(*lyric, 23000), (std::vector<std::string>{"P0 0+200 @0,60"}));
  EXPECT_TRUE(Plan(qirvo::Lyric(), 0).empty());
}

}  // namespace
}  // namespace velk_ui
