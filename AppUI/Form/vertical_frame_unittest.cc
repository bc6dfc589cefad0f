// Whole frames of the scrolling lyric view as copy lists: the centred
// playing line with its sung cut, the stacks above and below, the two-step
// fade at the edges.

#include "AppUI/Form/vertical_frame.h"

#include <math.h>
#include <stdio.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace velk_ui {
namespace {

// Ten one-second lines, each followed by a second of silence.
std::unique_ptr<qirvo::Lyric> TenLines() {
  auto lyric = std::make_unique<qirvo::Lyric>();
  for (int k = 0; k < 10; ++k) {
    auto line = std::make_shared<qirvo::LyricLine>();
    line->start = k * 2000;
    line->duration = 1000;
    auto unit = std::make_shared<qirvo::LyricUnit>();
    unit->duration = 1000;
    unit->text = L"line";
    line->units.push_back(unit);
    lyric->lines.push_back(line);
  }
  return lyric;
}

// "P4 0+100 @100,135 a255": P played, U unplayed part of the playing line,
// L another line; source columns, destination and alpha.
std::string DescribeVertical(const VerticalBlit& blit) {
  static const char kSources[] = {'P', 'U', 'L'};
  char text[96];
  snprintf(text, sizeof(text), "%c%d %g+%g @%g,%g a%d", kSources[blit.source],
           blit.line, blit.src_x, blit.width, roundf(blit.dst_x),
           roundf(blit.dst_y), blit.alpha);
  return text;
}

class VerticalFrameTest : public testing::Test {
 protected:
  VerticalFrameTest() {
    sizes_.played_width = sizes_.unplayed_width = 200;
    sizes_.played_height = sizes_.unplayed_height = 30;
    sizes_.played_unit_widths = {200};
  }

  std::vector<std::string> Plan(const qirvo::Lyric& lyric,
                                int time,
                                int* playing = nullptr) {
    VerticalFrameInput in;
    in.lyric = &lyric;
    in.time = time;
    in.width = 400;
    in.height = 300;
    auto find = [this](int index) -> const LineSizes* {
      return wordless_.count(index) ? nullptr : &sizes_;
    };
    in.line = find;
    in.playing = find;
    const VerticalFrame frame = PlanVerticalFrame(in);
    if (playing)
      *playing = frame.playing_line;
    std::vector<std::string> out;
    for (const VerticalBlit& blit : frame.blits)
      out.push_back(DescribeVertical(blit));
    return out;
  }

  LineSizes sizes_;
  std::set<int> wordless_;
};

TEST_F(VerticalFrameTest, ScrollsAndFadesInTwoSteps) {
  const auto lyric = TenLines();
  struct Case {
    const char* name;
    int time;
    std::vector<std::string> blits;
  } cases[] = {
      {"first 600 ms: outermost above half, below hidden",
       8500,
       {"P4 0+100 @100,135 a255", "U4 100+100 @200,135 a255",
        "L3 0+200 @100,105 a255", "L2 0+200 @100,75 a255",
        "L1 0+200 @100,45 a255", "L0 0+200 @100,15 a127",
        "L5 0+200 @100,165 a255", "L6 0+200 @100,195 a255",
        "L7 0+200 @100,225 a127"}},
      {"after 600 ms: above gone, below half",
       8700,
       {"P4 0+140 @100,135 a255", "U4 140+60 @240,135 a255",
        "L3 0+200 @100,105 a255", "L2 0+200 @100,75 a255",
        "L1 0+200 @100,45 a128", "L5 0+200 @100,165 a255",
        "L6 0+200 @100,195 a255", "L7 0+200 @100,225 a254",
        "L8 0+200 @100,255 a127"}},
      {"between lines the last begun stays, all sung",
       9500,
       {"P4 0+200 @100,135 a255", "L3 0+200 @100,105 a255",
        "L2 0+200 @100,75 a255", "L1 0+200 @100,45 a128",
        "L5 0+200 @100,165 a255", "L6 0+200 @100,195 a255",
        "L7 0+200 @100,225 a254", "L8 0+200 @100,255 a127"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.blits, Plan(*lyric, c.time)) << c.name;

  // An offset of +300 ms shows at 8200 what 8500 shows without it.
  lyric->offset = 300;
  EXPECT_EQ(cases[0].blits, Plan(*lyric, 8200));
}

TEST_F(VerticalFrameTest, EndsAndWordlessLines) {
  const auto lyric = TenLines();
  int playing = -1;
  // Past the end the time is held at the end: the last line, all sung.
  const std::vector<std::string> end = Plan(*lyric, 999999, &playing);
  EXPECT_EQ(9, playing);
  ASSERT_FALSE(end.empty());
  EXPECT_EQ("P9 0+200 @100,135 a255", end[0]);
  // Before the start: the first line waits unsung, nothing above it.
  const std::vector<std::string> start = Plan(*lyric, -50, &playing);
  EXPECT_EQ(0, playing);
  EXPECT_EQ("U0 0+200 @100,135 a255", start[0]);
  EXPECT_EQ("L1 0+200 @100,165 a255", start[1]);

  // A playing line without words: nothing in the middle, but the
  // neighbours still stack from the centre and fade by the other lines'
  // height.
  wordless_ = {4};
  const std::vector<std::string> hole = Plan(*lyric, 8500);
  EXPECT_EQ((std::vector<std::string>{
                "L3 0+200 @100,120 a255", "L2 0+200 @100,90 a255",
                "L1 0+200 @100,60 a255", "L0 0+200 @100,30 a127",
                "L5 0+200 @100,150 a255", "L6 0+200 @100,180 a255",
                "L7 0+200 @100,210 a127"}),
            hole);
  wordless_ = {3};
  const std::vector<std::string> gap = Plan(*lyric, 8500);
  ASSERT_GE(gap.size(), 3u);
  EXPECT_EQ("L2 0+200 @100,105 a255", gap[2]);
  EXPECT_TRUE(Plan(qirvo::Lyric(), 0).empty());
}

}  // namespace
}  // namespace velk_ui
