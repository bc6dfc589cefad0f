/*
 * Lays out one line of text in the order it is seen. The constructor has ICU split the line into
 * runs of one direction, AddRun cuts each run into segments of one face, and each segment goes
 * through HarfBuzz or is placed one glyph per character. Both ways append to the same clusters,
 * glyphs and total width, so the calls must come in visual order, left to right. Clusters keep the
 * index of their first character, which lets Advances turn the visual result back into text order.
 */
#include "platform/gdi/shaped_line.h"

#include <stdint.h>

#include <algorithm>

#include "platform/gdi/complex_text.h"
#include "platform/gdi/harfbuzz_library.h"
#include "platform/richedit/icu_library.h"

namespace platform {
namespace gdi {

namespace {

// The characters [begin, end) in text order, whichever way they are read.
struct VisualRun {
  size_t begin;
  size_t end;
  bool right_to_left;
};

// The line's runs of one direction, left to right as they are seen; one
// left-to-right run when ICU cannot be had.
std::vector<VisualRun> VisualRunsOf(const wchar_t* text, size_t length) {
  const richedit::IcuLibrary* icu = richedit::Icu();
  std::vector<VisualRun> runs;
  // A character can take two UTF-16 units, so this bound keeps the unit count within ICU's
  // int32_t.
  if (!icu || length > INT32_MAX / 2) {
    runs.push_back(VisualRun{0, length, false});
    return runs;
  }
  // ICU counts UTF-16 units; each unit remembers its character.
  std::vector<UChar> units;
  std::vector<size_t> character_of;
  units.reserve(length);
  character_of.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    uint32_t c = static_cast<uint32_t>(text[i]);
    if (c >= 0x10000 && c <= 0x10FFFF) {
      // 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000 in the same step. For 0x1F600 the
      // shift gives 0x7D, so the units are 0xD83D and 0xDE00.
      units.push_back(static_cast<UChar>(0xD7C0 + (c >> 10)));
      units.push_back(static_cast<UChar>(0xDC00 | (c & 0x3FF)));
      character_of.push_back(i);
    } else {
      // Lone surrogates and values past 0x10FFFF, negative ones included after the cast, count as
      // one U+FFFD for ICU. Only this copy changes; the text itself is left alone.
      bool valid = c < 0xD800 || (c > 0xDFFF && c < 0x10000);
      units.push_back(valid ? static_cast<UChar>(c) : 0xFFFD);
    }
    character_of.push_back(i);
  }
  UErrorCode status = U_ZERO_ERROR;
  UBiDi* bidi = icu->ubidi_open();
  icu->ubidi_setPara(bidi, units.data(), static_cast<int32_t>(units.size()),
                     UBIDI_DEFAULT_LTR, nullptr, &status);
  int32_t count = U_SUCCESS(status) ? icu->ubidi_countRuns(bidi, &status) : 0;
  for (int32_t i = 0; U_SUCCESS(status) && i < count; ++i) {
    int32_t start = 0, units_in_run = 0;
    UBiDiDirection direction =
        icu->ubidi_getVisualRun(bidi, i, &start, &units_in_run);
    if (units_in_run <= 0)
      continue;
    // ICU's start and length count units. Taking the run's last unit back to its character and
    // adding 1 gives an end that is right even where that character is a surrogate pair.
    runs.push_back(VisualRun{character_of[start],
                             character_of[start + units_in_run - 1] + 1,
                             direction == UBIDI_RTL});
  }
  if (bidi)
    icu->ubidi_close(bidi);
  // Runs gathered before a failure are dropped, so the line is covered exactly once by the single
  // run.
  if (U_FAILURE(status)) {
    runs.clear();
    runs.push_back(VisualRun{0, length, false});
  }
  return runs;
}

// Rounds 64ths of a pixel to the nearest pixel: 95 gives 1 and 96 gives 2.
inline int RoundPixels(long value) {
  return static_cast<int>((value + 32) >> 6);
}

}  // namespace

ShapedLine::ShapedLine(TextFaces* faces, const wchar_t* text, size_t length)
    : faces_(faces), text_(text), length_(length) {
  for (const VisualRun& run : VisualRunsOf(text, length))
    AddRun(run.begin, run.end, run.right_to_left);
}

void ShapedLine::Advances(int* out) const {
  std::fill(out, out + length_, 0);
  for (const Cluster& cluster : clusters_) {
    if (cluster.count == 0)
      continue;
    // A cluster 10 wide with 3 characters gives 3 to each, and the remaining 1 goes to the first:
    // 4, 3, 3. The sum stays the cluster's width.
    int each = cluster.width / static_cast<int>(cluster.count);
    for (size_t i = 0; i < cluster.count; ++i)
      out[cluster.first + i] = each;
    out[cluster.first] +=
        cluster.width - each * static_cast<int>(cluster.count);
  }
}

// Cuts a run, in text order, wherever the face or the need for shaping changes. A control with no
// visible character before or after it in the run keeps face -1, which AddRun never shapes.
std::vector<ShapedLine::Segment> ShapedLine::SegmentsOf(size_t begin,
                                                        size_t end,
                                                        bool right_to_left) {
  std::vector<Segment> segments;
  for (size_t i = begin; i < end; ++i) {
    wchar_t c = text_[i];
    int face = faces_->Glyph(c).face;
    int previous = segments.empty() ? -1 : segments.back().face;
    bool control = IsFormatControl(c);
    if (control) {
      // Goes with the face before it, else with the next visible one's.
      face = previous;
      for (size_t next = i + 1; face < 0 && next < end; ++next) {
        if (!IsFormatControl(text_[next]))
          face = faces_->Glyph(text_[next]).face;
      }
    } else if (IsCombiningMark(c) && previous >= 0 &&
               faces_->FaceHas(previous, c)) {
      face = previous;  // a mark stays on its letter's face
    }
    // A letter followed by a mark counts as shaped too, so that "e" and U+0301 can share a segment
    // and be combined.
    bool shaped = right_to_left || control || NeedsShaping(&c, 1) ||
                  (i + 1 < end && IsCombiningMark(text_[i + 1]));
    if (!segments.empty() && segments.back().face == face &&
        segments.back().shaped == shaped) {
      segments.back().end = i + 1;
    } else {
      segments.push_back(Segment{i, i + 1, face, shaped});
    }
  }
  return segments;
}

void ShapedLine::AddRun(size_t begin, size_t end, bool right_to_left) {
  std::vector<Segment> segments = SegmentsOf(begin, end, right_to_left);
  // Segments come in text order; a right-to-left run is seen with its last one leftmost.
  if (right_to_left)
    std::reverse(segments.begin(), segments.end());
  for (const Segment& segment : segments) {
    if (segment.shaped && segment.face >= 0 &&
        faces_->ShapingFont(segment.face)) {
      AddShaped(segment, right_to_left);
      continue;
    }
    // Without shaping the characters themselves must be turned round: a right-to-left segment [3,
    // 6) is added as 5, 4, 3.
    for (size_t k = 0; k < segment.end - segment.begin; ++k)
      AddUnshaped(right_to_left ? segment.end - 1 - k : segment.begin + k);
  }
}

void ShapedLine::AddUnshaped(size_t i) {
  // A format control keeps this empty cluster of width 0, so every character still belongs to one.
  Cluster cluster = {i, 1, 0, glyphs_.size(), glyphs_.size()};
  if (!IsFormatControl(text_[i])) {
    const GlyphMask& mask = faces_->Glyph(text_[i]);
    glyphs_.push_back(PlacedGlyph{&mask, 0, 0});
    cluster.glyph_end = glyphs_.size();
    cluster.width = mask.advance;
  }
  clusters_.push_back(cluster);
  width_ += cluster.width;
}

// Needs a face that has a shaping font, which AddRun checks first.
void ShapedLine::AddShaped(const Segment& segment, bool right_to_left) {
  const HarfBuzzLibrary& hb = *HarfBuzz();
  hb_buffer_t* buffer = hb.hb_buffer_create();
  // The whole line is the context, so letters join across face changes.
  hb.hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text_),
                         static_cast<int>(length_),
                         static_cast<unsigned>(segment.begin),
                         static_cast<int>(segment.end - segment.begin));
  hb.hb_buffer_set_direction(
      buffer, right_to_left ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  // Fills in only what is still unset, such as the script, so the direction given above stands.
  hb.hb_buffer_guess_segment_properties(buffer);
  hb.hb_shape(faces_->ShapingFont(segment.face), buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb.hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* position =
      hb.hb_buffer_get_glyph_positions(buffer, nullptr);
  // Where each cluster's characters end: the next cluster's start.
  std::vector<size_t> starts;
  for (unsigned g = 0; g < count; ++g)
    starts.push_back(info[g].cluster);
  // Right-to-left output lists clusters from high to low, so the starts are sorted to find each
  // end. With clusters 3, 1, 1, 0 in a segment [0, 4), cluster 1 ends at 3 and cluster 3 at the
  // segment's end.
  std::sort(starts.begin(), starts.end());
  const long extra = faces_->ExtraAdvance(segment.face);
  for (unsigned g = 0; g < count;) {
    const size_t first = info[g].cluster;
    auto next = std::upper_bound(starts.begin(), starts.end(), first);
    Cluster cluster = {first,
                       (next == starts.end() ? segment.end : *next) - first, 0,
                       glyphs_.size(), 0};
    // Whole-pixel advances, as the simple path and GDI advance.
    int pen = 0;
    for (; g < count && info[g].cluster == first; ++g) {
      const GlyphMask& mask =
          faces_->FaceGlyph(segment.face, info[g].codepoint);
      // HarfBuzz's y points up and the glyph's points down, hence the minus sign.
      glyphs_.push_back(PlacedGlyph{&mask,
                                    pen + RoundPixels(position[g].x_offset),
                                    -RoundPixels(position[g].y_offset)});
      // A glyph with no advance, such as a mark over its letter, gets no extra either, so it
      // cannot widen the cluster.
      if (position[g].x_advance)
        pen += RoundPixels(position[g].x_advance + extra);
    }
    cluster.glyph_end = glyphs_.size();
    cluster.width = pen;
    clusters_.push_back(cluster);
    width_ += cluster.width;
  }
  hb.hb_buffer_destroy(buffer);
}

int MeasureText(TextFaces* faces, const wchar_t* text, size_t length) {
  if (!NeedsShaping(text, length))
    return faces->Width(text, length);
  return ShapedLine(faces, text, length).width();
}

}  // namespace gdi
}  // namespace platform
