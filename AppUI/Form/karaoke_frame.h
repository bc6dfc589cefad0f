// One karaoke frame as a list of bitmap copies: which rendered line (or the
// credits or the countdown dots) goes where, and where the sung and unsung
// halves of a line are cut. The layer only executes the list, so the whole
// frame can be checked without drawing.

#ifndef APPUI_FORM_KARAOKE_FRAME_H_
#define APPUI_FORM_KARAOKE_FRAME_H_

#include <functional>
#include <string>
#include <vector>

#include "AppUI/Form/lyric_layout.h"
#include "core/lyric/lyric.h"

namespace velk_ui {

// The rendered sizes of one lyric line.
struct LineSizes {
  float played_width = 0;
  float played_height = 0;
  float unplayed_width = 0;
  float unplayed_height = 0;
  std::vector<float> played_unit_widths;
};

// The rendered size of a text with one advance per character.
struct TextSizes {
  float width = 0;
  float height = 0;
  std::vector<float> advances;
};

struct KaraokeBlit {
  enum Source { kPlayedLine, kUnplayedLine, kCredits, kCountdown };
  Source source = kPlayedLine;
  int line = -1;  // for the line sources
  // The source columns [src_x, src_x + width) of the whole bitmap height.
  float src_x = 0;
  float width = 0;
  float dst_x = 0;
  float dst_y = 0;
};

struct KaraokeFrameInput {
  const qirvo::Lyric* lyric = nullptr;
  int time = 0;
  int width = 0;
  int height = 0;
  KaraokeOptions options;
  float italic_extra = 0;
  // Renders (or finds) line |index|; null for a line without words.
  std::function<const LineSizes*(int index)> line;
  // Renders a credit text.
  std::function<TextSizes(const std::wstring& text)> credits;
  // Renders the countdown dots.
  std::function<TextSizes()> countdown;
};

// The copies of one frame in drawing order: the other row first, the playing
// line last.
std::vector<KaraokeBlit> PlanKaraokeFrame(const KaraokeFrameInput& in);

}  // namespace velk_ui

#endif  // APPUI_FORM_KARAOKE_FRAME_H_
