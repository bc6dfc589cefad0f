// The lyric painter drawn headless into a picture at known song times: the
// karaoke sweep ends where the sung width says, the scrolling view centres
// the line that has begun, the tip replaces the lines, and the painter's
// routines turn states and settings into texts, fonts and colours.

#include "AppUI/Form/lyric_painter.h"

#include <math.h>

#include <memory>
#include <string>
#include <vector>

#include "AppUI/Form/karaoke_layer.h"
#include "AppUI/Form/lyric_layout.h"
#include "AppUI/Form/lyric_painter_routines.h"
#include "AppUI/Form/vert_lyric_layer.h"
#include "gtest/gtest.h"
#include "ui_framework/core/drawing/canvas.h"

namespace velk_ui {
namespace {

constexpr uint32_t kSung = 0xFF00FF00;
constexpr uint32_t kUnsung = 0xFFFF0000;

// Lines of one-second words from |starts|, each line "Sing along now".
std::shared_ptr<qirvo::Lyric> MakeLyric(const std::vector<int>& starts) {
  auto lyric = std::make_shared<qirvo::Lyric>();
  for (int start : starts) {
    auto line = std::make_shared<qirvo::LyricLine>();
    line->start = start;
    line->duration = 3000;
    int offset = 0;
    for (const wchar_t* word : {L"Sing ", L"along ", L"now"}) {
      auto unit = std::make_shared<qirvo::LyricUnit>();
      unit->offset = offset;
      unit->duration = 1000;
      unit->text = word;
      line->units.push_back(unit);
      offset += 1000;
    }
    lyric->lines.push_back(line);
  }
  return lyric;
}

struct Columns {
  int last_sung = -1;
  int first_unsung = 1 << 20;
  int sung_top = 1 << 20;
  int sung_bottom = -1;
};

class LyricPainterTest : public testing::Test {
 protected:
  void Make(int mode, int width, int height) {
    painter_ = std::make_unique<LyricPainter>(mode);
    const RECT bounds = {0, 0, width, height};
    painter_->SetBounds(&bounds);
    painter_->set_font_sizes(28, 28);
    painter_->set_colors({kUnsung}, {kSung});
  }

  // Paints at the painter's play time; where the sung and unsung colours
  // lie (a pixel counts when its colour channel leads).
  Columns PaintAndScan() {
    Bitmap frame;
    EXPECT_TRUE(frame.Allocate(painter_->GetWidth(), painter_->GetHeight()));
    frame.Erase(0);
    {
      Canvas canvas(frame);
      painter_->Paint(&canvas);
      canvas.Flush();
    }
    Columns out;
    for (int y = 0; y < frame.height(); ++y) {
      for (int x = 0; x < frame.width(); ++x) {
        const uint32_t p = frame.At(x, y);
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF;
        if (g > 64 && g > r) {
          out.last_sung = std::max(out.last_sung, x);
          out.sung_top = std::min(out.sung_top, y);
          out.sung_bottom = std::max(out.sung_bottom, y);
        }
        if (r > 64 && r > g)
          out.first_unsung = std::min(out.first_unsung, x);
      }
    }
    return out;
  }

  std::unique_ptr<LyricPainter> painter_;
};

TEST_F(LyricPainterTest, KaraokeSweepEndsAtTheSungWidth) {
  Make(LyricPainter::kKaraoke, 600, 90);
  auto lyric = MakeLyric({10000});
  painter_->SetLyric(lyric);
  // The first line stands on the lower row at the left; the glow puts the
  // text 2 pixels in, which the first advance already counts.
  struct Case {
    const char* name;
    int offset;
    int time;
    float words;  // sung words, fractional
  } cases[] = {
      {"half of the second word", 0, 11500, 1.5f},
      {"a quarter into the last", 0, 12250, 2.25f},
      {"offset +500 sings earlier", 500, 11250, 1.75f},
      {"offset -250 sings later", -250, 11500, 1.25f},
  };
  for (const Case& c : cases) {
    lyric->offset = c.offset;
    painter_->set_play_time(c.time);
    const Columns seen = PaintAndScan();
    const LineBitmaps* entry = painter_->line_entry(0);
    ASSERT_TRUE(entry && entry->played_widths.size() == 3u) << c.name;
    const std::vector<float>& w = entry->played_widths;
    const int whole = static_cast<int>(c.words);
    float sung = 0;
    for (int k = 0; k < whole; ++k)
      sung += w[k];
    sung += w[whole] * (c.words - whole);
    EXPECT_NEAR(
        sung, painter_->GetHighlightWidth(0, nullptr, *lyric->lines[0], c.time),
        0.01f)
        << c.name;
    const int edge = static_cast<int>(lroundf(sung));
    EXPECT_LE(seen.last_sung, edge) << c.name;
    EXPECT_GE(seen.first_unsung, edge - 1) << c.name;
    // Mid-word, the sung colour reaches the edge.
    EXPECT_GE(seen.last_sung, edge - 4) << c.name;
  }
}

TEST_F(LyricPainterTest, TipTextStandsInForTheLines) {
  Make(LyricPainter::kKaraoke, 400, 90);
  painter_->SetLyric(MakeLyric({0}));
  painter_->set_play_time(1500);
  painter_->SetTipText(L"Searching");
  Columns seen = PaintAndScan();
  // The tip is drawn in the unsung colour, centred; no sung part shows.
  EXPECT_EQ(-1, seen.last_sung);
  EXPECT_GT(seen.first_unsung, 100);
  EXPECT_TRUE(painter_->text_layer()->enabled());
  painter_->SetTipText(std::wstring());
  seen = PaintAndScan();
  EXPECT_GE(seen.last_sung, 0);
}

TEST_F(LyricPainterTest, VerticalViewCentresTheLineThatHasBegun) {
  Make(LyricPainter::kVertical, 300, 300);
  auto lyric = MakeLyric({0, 4000, 8000, 12000});
  painter_->SetLyric(lyric);
  auto* layer = static_cast<VertLyricLayer*>(painter_->text_layer());
  struct Case {
    const char* name;
    int offset;
    int time;
    int centred;
  } cases[] = {
      {"inside the second line", 0, 5000, 1},
      {"in the gap after it, still the second", 0, 7500, 1},
      {"offset +500 reaches the third early", 500, 7900, 2},
      {"past the end, the last", 0, 99000, 3},
  };
  for (const Case& c : cases) {
    lyric->offset = c.offset;
    painter_->set_play_time(c.time);
    const Columns seen = PaintAndScan();
    EXPECT_EQ(c.centred, layer->current_line()) << c.name;
    // Only the playing line has a sung part, around the middle.
    ASSERT_GE(seen.sung_bottom, 0) << c.name;
    EXPECT_LE(seen.sung_top, 150) << c.name;
    EXPECT_GE(seen.sung_bottom, 150) << c.name;
  }
}

TEST_F(LyricPainterTest, SetLyricKeepsOrResetsTheTimeAndGrowsTheCache) {
  Make(LyricPainter::kKaraoke, 400, 90);
  int changes = 0;
  painter_->set_lyric_changed_handler([&](LyricPainter*) { ++changes; });
  auto two = MakeLyric({0, 4000});
  painter_->SetLyric(two);
  painter_->set_play_time(2500);
  painter_->SetLyric(two);
  EXPECT_EQ(2500, painter_->play_time());
  EXPECT_EQ(1, changes);
  painter_->SetLyric(MakeLyric({0, 4000, 8000}));
  EXPECT_EQ(0, painter_->play_time());
  EXPECT_NE(nullptr, painter_->line_entry(2));
  // Fewer lines reuse the cache; entries past the lyric are not reachable.
  painter_->SetLyric(MakeLyric({0}));
  EXPECT_EQ(nullptr, painter_->line_entry(1));
  EXPECT_EQ(3, changes);
  // An empty lyric keeps the time and is not announced.
  painter_->set_play_time(700);
  painter_->SetLyric(nullptr);
  EXPECT_EQ(700, painter_->play_time());
  EXPECT_EQ(3, changes);
  EXPECT_EQ(-1, painter_->FindLineIndex(0));
}

TEST_F(LyricPainterTest, ItalicFaceCoversTheSlantOfTheLastWord) {
  Make(LyricPainter::kKaraoke, 400, 90);
  painter_->SetFontData(L"", Typeface::kItalic);
  painter_->set_font_sizes(20, 20);
  qirvo::LyricLine line;
  for (int k = 0; k < 3; ++k) {
    auto unit = std::make_shared<qirvo::LyricUnit>();
    unit->offset = k * 1000;
    unit->duration = 1000;
    line.units.push_back(unit);
  }
  const std::vector<float> widths = {30, 40, 50};
  EXPECT_FLOAT_EQ(110, painter_->GetHighlightWidth(0, &widths, line, 2500));
  painter_->SetFontData(L"", Typeface::kNormal);
  EXPECT_FLOAT_EQ(50, painter_->GetHighlightWidth(0, &widths, line, 1500));
  EXPECT_FLOAT_EQ(120, painter_->GetHighlightWidth(0, &widths, line, 9000));
}

TEST_F(LyricPainterTest, RoutinesShowStatesBufferingAndTimes) {
  Make(LyricPainter::kVertical, 300, 200);
  struct Case {
    int state;
    const wchar_t* tip;
  } states[] = {
      {0, L"caller"},
      {1, L"正在搜索歌词..."},
      {3, L"搜索不到歌词"},
      {6, L"加载歌词失败"},
      {7, L""},
      {8, L""},
  };
  for (const Case& c : states) {
    painter_->SetTipText(L"before");
    ShowLyricStateText(c.state, painter_.get(), L"caller");
    EXPECT_EQ(c.tip, painter_->tip_text()) << c.state;
  }
  ShowBufferingProgress(painter_.get(), 45);
  EXPECT_EQ(L"正在缓冲(45%)...", painter_->tip_text());
  EXPECT_FALSE(painter_->drag_allowed());
  ShowBufferingProgress(painter_.get(), 100);
  EXPECT_TRUE(painter_->drag_allowed());

  // Without a lyric the time is not taken.
  SetPainterPlayTime(painter_.get(), 4000);
  EXPECT_EQ(0, painter_->play_time());

  auto lyric = MakeLyric({0});
  LyricSources sources;
  sources.playing_song = [] { return 7L; };
  sources.lyric = [&](long song) {
    return song == 7 ? lyric : std::shared_ptr<qirvo::Lyric>();
  };
  OnLyricReadyForPainter(painter_.get(), 8, true, sources);
  EXPECT_EQ(nullptr, painter_->GetLyric());
  OnLyricReadyForPainter(painter_.get(), 7, false, sources);
  EXPECT_EQ(L"加载歌词失败！", painter_->tip_text());
  OnLyricReadyForPainter(painter_.get(), 7, true, sources);
  EXPECT_EQ(lyric, painter_->GetLyric());
  EXPECT_EQ(L"", painter_->tip_text());
  SetPainterPlayTime(painter_.get(), 4000);
  EXPECT_EQ(4000, painter_->play_time());
  SetPainterLyricOffset(painter_.get(), 500);
  EXPECT_EQ(500, lyric->offset.load());
}

}  // namespace
}  // namespace velk_ui
