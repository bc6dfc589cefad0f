/*
 * Plans one frame of the scrolling lyric as a list of blits and draws nothing itself.
 * PlanVerticalFrame clamps the time, places the playing line, then walks up and down from it,
 * stacking neighbours by their heights until the view is full. Sizes come from the caller's
 * callbacks; a null answer counts as an empty size, so such a line adds no blit.
 */
#include "AppUI/Form/vertical_frame.h"

#include <algorithm>
#include <initializer_list>

#include "AppUI/Form/lyric_layout.h"

namespace velk_ui {

namespace {

const LineSizes& SizesOrEmpty(const LineSizes* sizes) {
  // Static, so the returned reference stays valid after the call.
  static const LineSizes kEmpty;
  return sizes ? *sizes : kEmpty;
}

void AddPlaying(const VerticalFrameInput& in,
                int i,
                float y,
                VerticalFrame* frame) {
  const LineSizes& own = SizesOrEmpty(in.playing(i));
  const qirvo::Lyric& lyric = *in.lyric;
  const float sung =
      SungWidth(*lyric.lines[i], own.played_unit_widths, in.italic_extra,
                lyric.offset.load(), frame->time);
  const float w = own.played_width;
  float x = in.centred ? (in.width - w) * 0.5f : 0;
  // Centring a line wider than the view would start it off the left edge: 500 px in a view of 400
  // gives -50. It starts at 0 instead, and VerticalScroll shifts it.
  if (w > in.width)
    x = 0;
  x += VerticalScroll(in.width, w, sung);
  // With a cut of 120 in a 300 px line, the played bitmap covers 0 to 120 and the unplayed one
  // continues from its own column 120 at x + 120, so the two join.
  const int cut = SungCut(sung);
  if (sung > 0 && cut > 0) {
    frame->blits.push_back({VerticalBlit::kPlayingPlayed, i, 0,
                            std::min<float>(cut, w), x, y, 255});
  }
  if (w > sung && own.unplayed_width > cut) {
    frame->blits.push_back({VerticalBlit::kPlayingUnplayed, i,
                            static_cast<float>(cut), own.unplayed_width - cut,
                            x + cut, y, 255});
  }
}

void AddLine(const VerticalFrameInput& in,
             int j,
             const LineSizes& sizes,
             float y,
             bool above,
             int alpha,
             VerticalFrame* frame) {
  if (alpha <= 0 || sizes.unplayed_width <= 0)
    return;
  frame->blits.push_back(
      {VerticalBlit::kLine, j, 0, sizes.unplayed_width,
       VerticalLineX(in.width, sizes.unplayed_width, in.centred, above), y,
       alpha});
}

// The height the fade rows are counted in. A playing line without words has
// none; the nearest rendered line stands in so the neighbours stay visible.
int RowHeight(const VerticalFrameInput& in, int i) {
  const int count = static_cast<int>(in.lyric->lines.size());
  // Searches outwards from i, trying the line above before the one below at each distance; 0 means
  // no line has a height.
  for (int d = 0; d < count; ++d) {
    for (int j : {i - d, i + d}) {
      if (j < 0 || j >= count)
        continue;
      const int h = static_cast<int>(SizesOrEmpty(in.line(j)).unplayed_height);
      if (h > 0)
        return h;
    }
  }
  return 0;
}

}  // namespace

VerticalFrame PlanVerticalFrame(const VerticalFrameInput& in) {
  VerticalFrame frame;
  if (!in.lyric || !in.line || !in.playing)
    return frame;
  const qirvo::Lyric& lyric = *in.lyric;
  frame.time = ClampToLyric(lyric, in.time);
  const int i = VerticalPlayingLine(lyric, frame.time);
  if (i < 0 || !lyric.lines[i])
    return frame;
  frame.playing_line = i;
  const int line_height =
      static_cast<int>(SizesOrEmpty(in.line(i)).unplayed_height);
  const int played_height =
      static_cast<int>(SizesOrEmpty(in.playing(i)).played_height);
  const int top =
      VerticalPlayingTop(in.height, played_height, line_height, in.near_mode);
  AddPlaying(in, i, static_cast<float>(top), &frame);

  const int shift = VerticalFadeShift(lyric, i, frame.time);
  const int rows = VerticalRows(in.height, RowHeight(in, i), in.near_mode);
  float y = static_cast<float>(top);
  const int first = in.near_mode ? std::max(i - 2, 0) : 0;
  for (int j = i - 1; j >= first; --j) {
    const LineSizes& sizes = SizesOrEmpty(in.line(j));
    // y is a line's top edge, so going up the height is taken off before the line is added, and
    // going down it is added afterwards. With top 200, played height 40 and neighbours of 30, the
    // lines above sit at 170 and 140, those below at 240 and 270.
    y -= sizes.unplayed_height;
    AddLine(in, j, sizes, y, true, AboveAlpha(i - j, rows, shift), &frame);
    // Tested after adding, so a line cut by the view's edge is still drawn.
    if (y <= 0)
      break;
  }
  const int count = static_cast<int>(lyric.lines.size());
  const int last = in.near_mode ? std::min(i + 2, count - 1) : count - 1;
  y = static_cast<float>(top + played_height);
  for (int j = i + 1; j <= last; ++j) {
    const LineSizes& sizes = SizesOrEmpty(in.line(j));
    AddLine(in, j, sizes, y, false, BelowAlpha(j - i, rows, shift), &frame);
    y += sizes.unplayed_height;
    if (y >= in.height)
      break;
  }
  return frame;
}

}  // namespace velk_ui
