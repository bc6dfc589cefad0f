/*
 * Turns a lyric and a time into line indexes, widths, positions and alphas. Both views find their
 * line through FindLyricLine, and the scrolling view then steps back during a pause. For the
 * karaoke rows, HasCountdown marks where a passage starts, IsLowerRow counts from there and
 * NeighbourLine compares the rows of two lines. Nothing is remembered between calls, so they may
 * come in any order.
 */
#include "AppUI/Form/lyric_layout.h"

#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <iterator>

namespace velk_ui {

namespace {

// Times are summed in 64 bits: an offset near the 32-bit edge must not wrap
// a line into the past.
int64_t LineEnd(const qirvo::LyricLine& line) {
  return static_cast<int64_t>(line.start) + line.duration;
}

int64_t SongTime(const qirvo::Lyric& lyric, int time) {
  return static_cast<int64_t>(time) + lyric.offset.load();
}

const qirvo::LyricLine* LineAt(const qirvo::Lyric& lyric, int index) {
  if (index < 0 || index >= static_cast<int>(lyric.lines.size()))
    return nullptr;
  return lyric.lines[index].get();
}

}  // namespace

int FindLyricLine(const qirvo::Lyric& lyric, int time) {
  const int count = static_cast<int>(lyric.lines.size());
  if (count == 0)
    return -1;
  const int64_t t = SongTime(lyric, time);
  for (int i = 0; i < count; ++i) {
    const qirvo::LyricLine* line = lyric.lines[i].get();
    // The end is exclusive: at song time 3000 a line of 1000-3000 is over. A null line is skipped.
    if (line && t < LineEnd(*line))
      return i;
  }
  return count - 1;
}

// Adds the full widths of finished units and a linear share of the one in progress. With
// one-second words 30 and 40 wide, 1500 ms into the line gives 30 + 40 * 500 / 1000 = 50.
float SungWidth(const qirvo::LyricLine& line,
                const std::vector<float>& widths,
                float last_unit_extra,
                int32_t lyric_offset,
                int time) {
  const size_t count = line.units.size();
  if (count == 0)
    return 0;
  const int64_t t = static_cast<int64_t>(time) + lyric_offset - line.start;
  float sum = 0;
  for (size_t k = 0; k < count; ++k) {
    const qirvo::LyricUnit* unit = line.units[k].get();
    float w = k < widths.size() ? widths[k] : 0;
    if (k + 1 == count)
      w += last_unit_extra;
    if (!unit)
      continue;
    // In a gap between words the sum so far is returned, so the sung edge rests until the next
    // word begins.
    if (unit->offset > t)
      return sum;
    const int64_t end = static_cast<int64_t>(unit->offset) + unit->duration;
    // A unit of no duration has nothing to sweep: it counts as sung.
    if (unit->duration > 0 && t < end)
      return sum + w * static_cast<float>(t - unit->offset) / unit->duration;
    sum += w;
  }
  return sum;
}

float ItalicExtra(bool italic, float played_size) {
  return italic ? 1.5f * played_size : 0.0f;
}

bool HasCountdown(const qirvo::Lyric& lyric, int b, int countdown_length) {
  const qirvo::LyricLine* line = LineAt(lyric, b);
  if (!line || countdown_length <= 0)
    return false;
  const qirvo::LyricLine* before = LineAt(lyric, b - 1);
  const int64_t previous_end = before ? LineEnd(*before) : 0;
  return line->start - previous_end >=
         static_cast<int64_t>(countdown_length) * 1000;
}

bool IsLowerRow(const qirvo::Lyric& lyric, int b, const KaraokeOptions& opts) {
  if (opts.single_line || lyric.lines.size() < 2 || b < 0)
    return false;
  int n = b;
  while (n > 0 && !HasCountdown(lyric, n, opts.countdown_length))
    --n;
  return (b - n) % 2 == 0;
}

int NeighbourLine(const qirvo::Lyric& lyric,
                  int b,
                  int time,
                  const KaraokeOptions& opts) {
  const qirvo::LyricLine* line = LineAt(lyric, b);
  if (opts.single_line || !line)
    return -1;
  const int count = static_cast<int>(lyric.lines.size());
  // While |b| waits to begin, the line before it stays on screen in place of the one after.
  const bool not_begun = b > 0 && SongTime(lyric, time) < line->start;
  const bool last = b == count - 1 && b > 0;
  const int k = (not_begun || last) ? b - 1 : b + 1;
  if (k < 0 || k >= count)
    return -1;
  // Adjacent lines can clash only on the lower row: rows alternate inside a passage, and a new
  // passage opens on the lower one.
  if (IsLowerRow(lyric, b, opts) && IsLowerRow(lyric, k, opts))
    return -1;
  return k;
}

Point PlaceKaraokeLine(const LinePlaceInput& in) {
  const float w = static_cast<float>(in.width);
  const float h = static_cast<float>(in.height);
  Point p;
  if (in.single_line) {
    p.x = static_cast<float>((in.width - static_cast<int>(in.line_width)) / 2);
    p.y = (h - in.line_height) * 0.5f;
  } else if (in.lower) {
    p.y = h - in.line_height;
    p.x = (in.index == 0 || in.countdown) ? 0 : w - in.line_width;
  } else {
    p.x = 0;
    p.y = h - in.line_height * 2.2f;
  }
  // Right-aligning a line wider than the view gives a negative x; starting from 0 keeps its first
  // words visible.
  p.x = std::max(p.x, 0.0f);
  if (p.x + in.sung > w) {
    // In a 400-pixel view an 800-pixel line with 500 sung moves to 400 - 600 = -200, leaving the
    // sung end at 300. With 750 sung only 50 remain, less than the quarter of 100, so x becomes
    // -400.
    const float quarter = w * 0.25f;
    // The sung end is held at three quarters of the width...
    if (in.sung + quarter > w)
      p.x -= in.sung + quarter - w;
    // ...until the line's end reaches the right edge.
    if (in.line_width - in.sung < quarter)
      p.x = w - in.line_width;
  }
  return p;
}

int CountdownDotsShown(int remaining, int countdown_length) {
  if (remaining < 0 || countdown_length <= 0)
    return 0;
  // A second that is partly left still has its dot: 3500 ms shows 4, and exactly 0 shows 1.
  return std::min(countdown_length, remaining / 1000 + 1);
}

int CreditSlot(const qirvo::Lyric& lyric,
               int time,
               const KaraokeOptions& opts) {
  const qirvo::LyricLine* first = LineAt(lyric, 0);
  if (!first)
    return -1;
  const int64_t reserve =
      opts.countdown_enabled
          ? static_cast<int64_t>(opts.countdown_length) * 1000
          : 0;
  // The offset is subtracted here, not added to |time|, so |lead| can be compared with the
  // caller's time directly. The countdown's seconds are kept free of credits.
  const int64_t lead =
      first->start - static_cast<int64_t>(lyric.offset.load()) - reserve;
  if (lead <= 0 || time >= lead)
    return -1;
  const int slot = time < 0 ? 0 : time / 3000;
  return slot <= 2 ? slot : -1;
}

std::wstring CreditText(const qirvo::Lyric& lyric, int slot) {
  struct Credit {
    const wchar_t* prefix;
    const std::wstring qirvo::Lyric::*tag;
  };
  static const Credit kCredits[] = {
      {L"", &qirvo::Lyric::title},
      {L"演唱：", &qirvo::Lyric::artist},
      {L"歌词制作：", &qirvo::Lyric::maker},
  };
  if (slot < 0 || slot >= static_cast<int>(std::size(kCredits)))
    return std::wstring();
  const std::wstring& tag = lyric.*kCredits[slot].tag;
  return tag.empty() ? std::wstring() : kCredits[slot].prefix + tag;
}

int KaraokeRequiredHeight(float font_height, bool single_line) {
  const float row = font_height + 6;
  return static_cast<int>(floorf(single_line ? row + 0.5f : row * 2.2f + 0.5f));
}

int SungCut(float sung) {
  return static_cast<int>(floorf(sung + 0.5f));
}

int VerticalPlayingLine(const qirvo::Lyric& lyric, int time) {
  int i = FindLyricLine(lyric, time);
  const qirvo::LyricLine* line = LineAt(lyric, i);
  if (i > 0 && line && SongTime(lyric, time) < line->start)
    --i;
  return i;
}

int ClampToLyric(const qirvo::Lyric& lyric, int time) {
  return std::max(std::min(time, static_cast<int>(lyric.GetEndTime())), 0);
}

int VerticalFadeShift(const qirvo::Lyric& lyric, int line, int time) {
  const qirvo::LyricLine* l = LineAt(lyric, line);
  if (!l)
    return 0;
  return SongTime(lyric, time) - l->start >= 600 ? 127 : 0;
}

int VerticalRows(int height, int line_height, bool near_mode) {
  if (near_mode)
    return 2;
  if (line_height <= 0)
    return 0;
  const float rows = floorf((height - line_height) * 0.5f / line_height);
  return std::max(static_cast<int>(rows), 0);
}

// As |shift| goes from 0 to 127, the two outer rows above drop from 127 and 255 to 0 and 128,
// while BelowAlpha raises its two from 0 and 127 to 127 and 254.
int AboveAlpha(int distance, int rows, int shift) {
  if (distance > rows)
    return 0;
  if (distance == rows)
    return 127 - shift;
  if (distance == rows - 1)
    return 255 - shift;
  return 255;
}

int BelowAlpha(int distance, int rows, int shift) {
  if (distance > rows)
    return 0;
  if (distance == rows)
    return shift;
  if (distance == rows - 1)
    return shift + 127;
  return 255;
}

float VerticalScroll(int width, float line_width, float sung) {
  const float half = width * 0.5f;
  if (line_width < width || sung <= half)
    return 0;
  if (half > line_width - sung)
    return width - line_width;
  return half - sung;
}

int VerticalPlayingTop(int height,
                       int played_height,
                       int line_height,
                       bool near_mode) {
  // Near mode centres the playing line in a block of its own height plus two line heights, resting
  // on the view's bottom edge.
  const float centre =
      near_mode
          ? static_cast<float>(height - (played_height + 2 * line_height) / 2)
          : height * 0.5f;
  return static_cast<int>(centre - played_height / 2);
}

float VerticalLineX(int width, float line_width, bool centred, bool above) {
  if (line_width > width)
    return above ? width - line_width : 0;
  return centred ? (width - line_width) * 0.5f : 0;
}

int DragTime(int start_time, int press_y, int drag_y) {
  const int64_t t =
      start_time + (static_cast<int64_t>(press_y) - drag_y) * 500 / 2;
  return static_cast<int>(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX));
}

std::wstring DragLabel(int time) {
  const int minutes = time / 60000;
  const int seconds = time / 1000 - minutes * 60;
  wchar_t text[32];
  swprintf(text, std::size(text), L"%d:%0.2d", minutes, seconds);
  return text;
}

}  // namespace velk_ui
