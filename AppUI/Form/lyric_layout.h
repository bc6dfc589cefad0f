// The arithmetic of the lyric views, kept apart from drawing so that every
// rule can be checked against a table: which line plays, how much of it is
// sung, where the karaoke rows go and how the scrolling view fades. Nothing
// here reads a clock or draws; the caller passes the time and the sizes.

#ifndef APPUI_FORM_LYRIC_LAYOUT_H_
#define APPUI_FORM_LYRIC_LAYOUT_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "core/lyric/lyric.h"

namespace velk_ui {

// --- Timing -----------------------------------------------------------------

// The line playing at |time| (before the offset is applied): the first line
// not yet over; between two lines the next one, after the end the last one;
// -1 without lines.
int FindLyricLine(const qirvo::Lyric& lyric, int time);

// The width of the sung part of |line| at |time|. |widths| holds one width
// per unit (missing entries count as 0); |last_unit_extra| is added to the
// last unit (an italic face's slanted end). Words fill linearly over their
// duration; a unit of no duration is sung at once.
float SungWidth(const qirvo::LyricLine& line,
                const std::vector<float>& widths,
                float last_unit_extra,
                int32_t lyric_offset,
                int time);

// The extra width of an italic face's last glyph.
float ItalicExtra(bool italic, float played_size);

// --- Karaoke rows -----------------------------------------------------------

// Five dots: a gap of five seconds or more before a line earns a countdown.
constexpr int kCountdownDots = 5;

struct KaraokeOptions {
  bool single_line = false;
  bool countdown_enabled = true;
  int countdown_length = kCountdownDots;
};

// Whether the gap before line |b| (from the end of the line before it, or
// from 0 for the first) is at least |countdown_length| seconds.
bool HasCountdown(const qirvo::Lyric& lyric, int b, int countdown_length);

// Whether line |b| sits on the lower row: the first line of each passage
// does, and the rows alternate from there.
bool IsLowerRow(const qirvo::Lyric& lyric, int b, const KaraokeOptions& opts);

// The line shown on the other row while |b| plays, or -1 for none.
int NeighbourLine(const qirvo::Lyric& lyric,
                  int b,
                  int time,
                  const KaraokeOptions& opts);

struct Point {
  float x = 0;
  float y = 0;
};

struct LinePlaceInput {
  int width = 0;   // painter
  int height = 0;  // painter
  float line_width = 0;
  float line_height = 0;
  int index = 0;
  bool countdown = false;
  bool lower = false;
  bool single_line = false;
  float sung = 0;
};

// Where a karaoke line goes; a line wider than the painter scrolls so that
// its sung end stays in view.
Point PlaceKaraokeLine(const LinePlaceInput& in);

// The number of countdown dots shown |remaining| milliseconds before the
// line starts; 0 once it has begun.
int CountdownDotsShown(int remaining, int countdown_length);

// Which credit shows at |time| before the first line: 0 title, 1 singer,
// 2 lyric maker, -1 none (the lyric has begun or its slot is past).
int CreditSlot(const qirvo::Lyric& lyric, int time, const KaraokeOptions& opts);

// The credit text of a slot, empty when its tag is empty.
std::wstring CreditText(const qirvo::Lyric& lyric, int slot);

// The height the karaoke view needs for a font of |font_height| pixels.
int KaraokeRequiredHeight(float font_height, bool single_line);

// Where the played and unplayed halves of a line are cut: the sung width
// rounded to whole pixels.
int SungCut(float sung);

// --- Scrolling view ---------------------------------------------------------

// The line the scrolling view centres: the last line that has begun.
int VerticalPlayingLine(const qirvo::Lyric& lyric, int time);

// Clamps |time| into [0, the lyric's end].
int ClampToLyric(const qirvo::Lyric& lyric, int time);

// 127 once the playing line has run for 600 ms: the outer rows fade in two
// steps as the view scrolls.
int VerticalFadeShift(const qirvo::Lyric& lyric, int line, int time);

// How many lines fit in each half of the view; lines of no height fit none.
int VerticalRows(int height, int line_height, bool near_mode);

// The alpha of a line |distance| rows above or below the playing one.
int AboveAlpha(int distance, int rows, int shift);
int BelowAlpha(int distance, int rows, int shift);

// The horizontal scroll of a playing line wider than the view, keeping its
// sung end in the middle and its end against the right edge at the finish.
float VerticalScroll(int width, float line_width, float sung);

// The y where the playing line's top goes.
int VerticalPlayingTop(int height,
                       int played_height,
                       int line_height,
                       bool near_mode);

// The x of a neighbour line: |centred| or left; a line wider than the view
// shows its end above the playing line and its start below it.
float VerticalLineX(int width, float line_width, bool centred, bool above);

// The song time a vertical drag points at: 250 ms a pixel, upward forward.
int DragTime(int start_time, int press_y, int drag_y);

// "m:ss" of a time in milliseconds.
std::wstring DragLabel(int time);

}  // namespace velk_ui

#endif  // APPUI_FORM_LYRIC_LAYOUT_H_
