// A karaoke frame drawn from real text pictures at a known song time: the
// sung colour ends exactly where the computed sung width says, and a lyric
// offset moves that edge.

#include <math.h>

#include <memory>
#include <string>
#include <vector>

#include "AppUI/Form/karaoke_frame.h"
#include "AppUI/Form/lyric_blit.h"
#include "AppUI/Form/lyric_layout.h"
#include "AppUI/Form/lyric_text_renderer.h"
#include "gtest/gtest.h"

namespace velk_ui {
namespace {

constexpr uint32_t kPixelSung = 0xFF00FF00;
constexpr uint32_t kPixelUnsung = 0xFFFF0000;

class KaraokePixelsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Three one-second words from 10 s.
    auto line = std::make_shared<qirvo::LyricLine>();
    line->start = 10000;
    line->duration = 3000;
    int offset = 0;
    for (const wchar_t* word : {L"Sing ", L"along ", L"now"}) {
      auto unit = std::make_shared<qirvo::LyricUnit>();
      unit->offset = offset;
      unit->duration = 1000;
      unit->text = word;
      line->units.push_back(unit);
      text_ += word;
      offset += 1000;
    }
    lyric_.lines.push_back(line);
    const auto face = Typeface::Default();
    played_ = RenderPlainLyricText(*face, 28, {kPixelSung}, text_, 0);
    unplayed_ = RenderPlainLyricText(*face, 28, {kPixelUnsung}, text_, 0);
    ASSERT_FALSE(played_.bitmap.empty());
    sizes_.played_width = played_.bitmap.width();
    sizes_.played_height = played_.bitmap.height();
    sizes_.unplayed_width = unplayed_.bitmap.width();
    sizes_.unplayed_height = unplayed_.bitmap.height();
    sizes_.played_unit_widths = UnitWidths(*line, played_.advances);
  }

  struct Edge {
    int last_sung = -1;
    int first_unsung = 0;
  };

  // Draws the frame at |time|: the last column with sung colour and the
  // first with unsung colour.
  Edge DrawAndFindEdge(int time) {
    KaraokeFrameInput in;
    in.lyric = &lyric_;
    in.time = time;
    in.width = 600;
    in.height = 60;
    in.options.single_line = true;
    in.line = [this](int) { return &sizes_; };
    Bitmap frame;
    EXPECT_TRUE(frame.Allocate(in.width, in.height));
    frame.Erase(0);
    DrawKaraokeBlits(
        &frame, PlanKaraokeFrame(in),
        [this](const KaraokeBlit& blit) -> const Bitmap* {
          return blit.source == KaraokeBlit::kPlayedLine ? &played_.bitmap
                                                         : &unplayed_.bitmap;
        },
        255);
    int last_sung = -1;
    int first_unsung = in.width;
    for (int x = 0; x < in.width; ++x) {
      for (int y = 0; y < in.height; ++y) {
        const uint32_t pixel = frame.At(x, y);
        if (pixel & 0x0000FF00)
          last_sung = x;
        if ((pixel & 0x00FF0000) && x < first_unsung)
          first_unsung = x;
      }
    }
    origin_ = (in.width - static_cast<int>(sizes_.played_width)) / 2;
    return {last_sung, first_unsung};
  }

  qirvo::Lyric lyric_;
  std::wstring text_;
  RenderedText played_;
  RenderedText unplayed_;
  LineSizes sizes_;
  int origin_ = 0;
};

TEST_F(KaraokePixelsTest, SungEdgeFollowsTheTimeAndTheOffset) {
  const std::vector<float>& w = sizes_.played_unit_widths;
  ASSERT_EQ(3u, w.size());
  struct Case {
    const char* name;
    int offset;
    int time;
    float sung;
  } cases[] = {
      {"half of the second word", 0, 11500, w[0] + w[1] * 0.5f},
      {"a quarter into the last word", 0, 12250, w[0] + w[1] + w[2] * 0.25f},
      {"offset +500 sings half a second earlier", 500, 11500, w[0] + w[1]},
      {"offset -250 later", -250, 11500, w[0] + w[1] * 0.25f},
  };
  for (const Case& c : cases) {
    lyric_.offset = c.offset;
    const Edge edge = DrawAndFindEdge(c.time);
    // No sung colour right of the computed edge, no unsung colour left of
    // it, within one pixel; both colours are on screen.
    const int expected = origin_ + static_cast<int>(lroundf(c.sung));
    EXPECT_LE(edge.last_sung, expected) << c.name;
    EXPECT_GE(edge.first_unsung, expected - 1) << c.name;
    EXPECT_GE(edge.last_sung, origin_) << c.name;
    EXPECT_LT(edge.first_unsung, 600) << c.name;
  }
}

}  // namespace
}  // namespace velk_ui
