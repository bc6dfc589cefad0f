/*
 * Plans a karaoke frame without drawing it. PlanKaraokeFrame finds the line for the given time,
 * works out its row and sung width, lets AddOtherRow fill the second row unless single-line mode
 * is on, and adds the playing line last. Sizes come from the input's callbacks, which may render
 * on demand.
 */
#include "AppUI/Form/karaoke_frame.h"

#include <math.h>

#include <algorithm>

namespace velk_ui {

namespace {

// The sung part from the played rendering, the rest from the unplayed one.
void AddLine(int index,
             const LineSizes& sizes,
             Point at,
             float sung,
             std::vector<KaraokeBlit>* out) {
  // Both halves meet at this one column. With 100 of 200 sung, the played bitmap gives columns 0
  // to 100 at x, the unplayed one columns 100 to 200 at x + 100.
  const int cut = SungCut(sung);
  if (cut > 0) {
    out->push_back({KaraokeBlit::kPlayedLine, index, 0,
                    std::min<float>(cut, sizes.played_width), at.x, at.y});
  }
  if (cut < sizes.unplayed_width) {
    out->push_back({KaraokeBlit::kUnplayedLine, index, static_cast<float>(cut),
                    sizes.unplayed_width - cut, at.x + cut, at.y});
  }
}

Point Place(const KaraokeFrameInput& in,
            int index,
            const LineSizes& sizes,
            bool countdown,
            bool lower,
            float sung) {
  LinePlaceInput place;
  place.width = in.width;
  place.height = in.height;
  // The played size places both halves, so they share one origin.
  place.line_width = sizes.played_width;
  place.line_height = sizes.played_height;
  place.index = index;
  place.countdown = countdown;
  place.lower = lower;
  place.single_line = in.options.single_line;
  place.sung = sung;
  return PlaceKaraokeLine(place);
}

// The credits, the countdown or the neighbour line, whichever comes first.
void AddOtherRow(const KaraokeFrameInput& in,
                 int b,
                 bool countdown,
                 bool lower,
                 std::vector<KaraokeBlit>* out) {
  const qirvo::Lyric& lyric = *in.lyric;
  const std::wstring credit =
      CreditText(lyric, CreditSlot(lyric, in.time, in.options));
  if (!credit.empty() && in.credits) {
    const TextSizes text = in.credits(credit);
    out->push_back({KaraokeBlit::kCredits, -1, 0, text.width,
                    (in.width - text.width) * 0.5f,
                    in.height - text.height * 2.2f});
    return;
  }
  if (countdown) {
    if (!in.countdown)
      return;
    const TextSizes dots = in.countdown();
    // The offset is subtracted from the start: a line at 14000 with offset 0 has 3500 left at time
    // 10500. The sum is taken in 64 bits and clamped before the cast, so extreme values cannot
    // overflow int.
    const int64_t remaining = static_cast<int64_t>(lyric.lines[b]->start) -
                              lyric.offset.load() - in.time;
    const int shown = CountdownDotsShown(
        static_cast<int>(std::clamp<int64_t>(remaining, -1, INT32_MAX)),
        in.options.countdown_length);
    float width = 0;
    for (int i = 0; i < shown && i < static_cast<int>(dots.advances.size());
         ++i)
      width += dots.advances[i];
    const float cut = floorf(width);
    if (cut > 0) {
      out->push_back({KaraokeBlit::kCountdown, -1, 0, cut, 0,
                      in.height - dots.height * 2.2f});
    }
    return;
  }
  const int k = NeighbourLine(lyric, b, in.time, in.options);
  const LineSizes* sizes = k >= 0 ? in.line(k) : nullptr;
  if (!sizes)
    return;
  // A neighbour before the playing line is fully sung, a later one not at all. It takes the
  // opposite row, hence !lower.
  const float sung = k < b ? sizes->played_width : 0;
  AddLine(k, *sizes, Place(in, k, *sizes, false, !lower, sung), sung, out);
}

}  // namespace

std::vector<KaraokeBlit> PlanKaraokeFrame(const KaraokeFrameInput& in) {
  std::vector<KaraokeBlit> out;
  if (!in.lyric || !in.line)
    return out;
  const qirvo::Lyric& lyric = *in.lyric;
  const int b = FindLyricLine(lyric, in.time);
  if (b < 0 || !lyric.lines[b])
    return out;
  const bool countdown = HasCountdown(lyric, b, in.options.countdown_length);
  const bool lower = IsLowerRow(lyric, b, in.options);
  // This pointer must stay valid through a second in.line call: AddOtherRow asks for the neighbour
  // before the playing line is added. Null means no words, and the other row is still planned.
  const LineSizes* sizes = in.line(b);
  const float sung =
      sizes ? SungWidth(*lyric.lines[b], sizes->played_unit_widths,
                        in.italic_extra, lyric.offset.load(), in.time)
            : 0;
  if (!in.options.single_line)
    AddOtherRow(in, b, countdown, lower, &out);
  if (sizes)
    AddLine(b, *sizes, Place(in, b, *sizes, countdown, lower, sung), sung,
            &out);
  return out;
}

}  // namespace velk_ui
