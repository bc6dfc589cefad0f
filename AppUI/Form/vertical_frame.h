// One frame of the scrolling lyric view as a list of bitmap copies: the
// playing line in the middle with its sung part cut from the played
// rendering, the lines before it stacked upwards and the lines after it
// downwards, the outermost fading as the view scrolls.

#ifndef APPUI_FORM_VERTICAL_FRAME_H_
#define APPUI_FORM_VERTICAL_FRAME_H_

#include <functional>
#include <vector>

#include "AppUI/Form/karaoke_frame.h"
#include "core/lyric/lyric.h"

namespace velk_ui {

struct VerticalBlit {
  enum Source { kPlayingPlayed, kPlayingUnplayed, kLine };
  Source source = kLine;
  int line = -1;
  // The source columns [src_x, src_x + width) of the whole bitmap height.
  float src_x = 0;
  float width = 0;
  float dst_x = 0;
  float dst_y = 0;
  int alpha = 255;
};

struct VerticalFrameInput {
  const qirvo::Lyric* lyric = nullptr;
  int time = 0;
  int width = 0;
  int height = 0;
  bool near_mode = false;
  bool centred = true;
  float italic_extra = 0;
  // The unplayed rendering of line |index|; null for a line without words.
  std::function<const LineSizes*(int index)> line;
  // The two-colour rendering of the playing line |index|, or null.
  std::function<const LineSizes*(int index)> playing;
};

struct VerticalFrame {
  // The time drawn: the given one held within the lyric.
  int time = 0;
  int playing_line = -1;
  std::vector<VerticalBlit> blits;
};

// The copies in drawing order: the playing line, the lines above from the
// nearest outwards, then the lines below. Fully faded lines are left out.
VerticalFrame PlanVerticalFrame(const VerticalFrameInput& in);

}  // namespace velk_ui

#endif  // APPUI_FORM_VERTICAL_FRAME_H_
