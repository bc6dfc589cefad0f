// One karaoke frame of the desktop lyric at 1920 pixels wide, against plain
// text drawing of the same line, in one run:
// - ours: the frame planned at a moving song time and drawn from the line
//   pictures rendered once (the playing line cut into sung and unsung
//   parts, the next line on the other row), as every progress event does;
// - the control: the desktop lyric's painter (outlined and glowing line
//   pictures, two rows) painting the same frame into a canvas;
// - peer: cairo_show_text of the same line into an ARGB32 surface of the
//   same size, the cost of drawing the text itself each frame.
// The goal is under 2 ms a frame (60 frames a second under 5 % of a core
// needs under 0.83 ms).
//
// Usage: lyric_paint [seconds per measurement]

#include <cairo.h>
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppUI/Form/karaoke_frame.h"
#include "AppUI/Form/lyric_blit.h"
#include "AppUI/Form/lyric_layout.h"
#include "AppUI/Form/lyric_painter.h"
#include "AppUI/Form/lyric_text_renderer.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/drawing/text_drawing.h"

namespace {

typedef std::chrono::steady_clock Clock;

constexpr int kWidth = 1920;
const wchar_t kLine[] =
    L"晴天的风吹过窗台 the summer wind is singing through the open window";
const char kLineUtf8[] =
    "晴天的风吹过窗台 the summer wind is singing through the open window";

// Calls |step| until |seconds| pass; returns seconds per call.
double SecondsPerCall(double seconds, const std::function<void()>& step) {
  for (int i = 0; i < 8; ++i)
    step();
  const Clock::time_point start = Clock::now();
  long calls = 0;
  double elapsed = 0;
  do {
    for (int i = 0; i < 16; ++i)
      step();
    calls += 16;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < seconds);
  return elapsed / calls;
}

// Two lines of one word each, 4 s long, so the sweep crosses the line.
std::unique_ptr<qirvo::Lyric> MakeLyric() {
  auto lyric = std::make_unique<qirvo::Lyric>();
  for (int k = 0; k < 2; ++k) {
    auto line = std::make_shared<qirvo::LyricLine>();
    line->start = k * 4000;
    line->duration = 4000;
    auto unit = std::make_shared<qirvo::LyricUnit>();
    unit->duration = 4000;
    unit->text = kLine;
    line->units.push_back(unit);
    lyric->lines.push_back(line);
  }
  return lyric;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? atof(argv[1]) : 2.0;
  const float font_size = 28;
  const auto face =
      velk_ui::Typeface::CreateFromName("", velk_ui::Typeface::kBold);
  const velk_ui::RenderedText played =
      velk_ui::RenderPlainLyricText(*face, font_size, {0xFF43B1E0}, kLine, 0);
  const velk_ui::RenderedText unplayed =
      velk_ui::RenderPlainLyricText(*face, font_size, {0xFFABABAB}, kLine, 0);
  if (played.bitmap.empty()) {
    fprintf(stderr, "lyric_paint: no text rendered\n");
    return 1;
  }
  const auto lyric = MakeLyric();
  velk_ui::LineSizes sizes;
  sizes.played_width = played.bitmap.width();
  sizes.played_height = played.bitmap.height();
  sizes.unplayed_width = unplayed.bitmap.width();
  sizes.unplayed_height = unplayed.bitmap.height();
  sizes.played_unit_widths =
      velk_ui::UnitWidths(*lyric->lines[0], played.advances);
  const int height = velk_ui::KaraokeRequiredHeight(sizes.played_height, false);

  velk_ui::Bitmap frame;
  frame.Allocate(kWidth, height);
  int time = 0;
  const double ours = SecondsPerCall(seconds, [&] {
    frame.Erase(0);
    velk_ui::KaraokeFrameInput in;
    in.lyric = lyric.get();
    in.time = time;
    in.width = kWidth;
    in.height = height;
    in.line = [&](int) { return &sizes; };
    velk_ui::DrawKaraokeBlits(
        &frame, velk_ui::PlanKaraokeFrame(in),
        [&](const velk_ui::KaraokeBlit& blit) {
          return blit.source == velk_ui::KaraokeBlit::kPlayedLine
                     ? &played.bitmap
                     : &unplayed.bitmap;
        },
        255);
    time = (time + 16) % 8000;
  });

  velk_ui::LyricPainter painter(velk_ui::LyricPainter::kKaraoke);
  const RECT bounds = {0, 0, kWidth, height + 8};
  painter.SetBounds(&bounds);
  painter.set_font_sizes(font_size, font_size);
  painter.set_colors({0xFFABABAB}, {0xFF43B1E0});
  painter.SetFontData(L"", velk_ui::Typeface::kBold);
  painter.SetLyric(std::shared_ptr<qirvo::Lyric>(MakeLyric()));
  velk_ui::Bitmap device;
  device.Allocate(kWidth, height + 8);
  double control = 0;
  {
    velk_ui::Canvas canvas(device);
    int play_time = 0;
    control = SecondsPerCall(seconds, [&] {
      canvas.Clear(0);
      painter.set_play_time(play_time);
      painter.Paint(&canvas);
      play_time = (play_time + 16) % 8000;
    });
  }

  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, height);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                         CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, font_size);
  const double peer = SecondsPerCall(seconds, [&] {
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgb(cr, 0.26, 0.69, 0.88);
    cairo_move_to(cr, 0, height - 8);
    cairo_show_text(cr, kLineUtf8);
    cairo_surface_flush(surface);
  });
  cairo_destroy(cr);
  cairo_surface_destroy(surface);

  printf(
      "karaoke frame %dx%d (two rows, sung cut)  %8.3f ms   "
      "cairo_show_text of the line  %8.3f ms   ratio %.2f\n",
      kWidth, height, ours * 1000, peer * 1000, peer / ours);
  printf(
      "the painter control's frame %dx%d  %8.3f ms   "
      "cairo_show_text of the line  %8.3f ms   ratio %.2f\n",
      kWidth, height + 8, control * 1000, peer * 1000, peer / control);
  printf(
      "goal: under 2 ms a frame: %s; 60 frames a second cost %.2f %% of a "
      "core\n",
      control < 0.002 ? "met" : "MISSED", control * 60 * 100);
  return 0;
}
