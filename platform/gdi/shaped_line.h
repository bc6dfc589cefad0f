// One line of text laid out as a reader sees it: its characters in visual
// order (the bidirectional algorithm, the line's direction taken from its
// first strong character), runs written right to left or in scripts whose
// letters join or combine shaped with their face's OpenType tables, the
// rest one glyph per character as the simple path draws them. Measuring and
// drawing both go through it, so they agree. Used under GdiLock() only.

#ifndef PLATFORM_GDI_SHAPED_LINE_H_
#define PLATFORM_GDI_SHAPED_LINE_H_

#include <stddef.h>

#include <vector>

#include "platform/gdi/text_faces.h"

namespace platform {
namespace gdi {

class ShapedLine {
 public:
  // A glyph placed from its cluster's left edge, on the baseline (y down).
  struct PlacedGlyph {
    const GlyphMask* mask;
    int x;
    int y;
  };
  // Characters [first, first + count) drawn as one unit; clusters come in
  // visual order, left to right.
  struct Cluster {
    size_t first;
    size_t count;
    int width;
    size_t glyph_begin;
    size_t glyph_end;
  };

  ShapedLine(TextFaces* faces, const wchar_t* text, size_t length);
  ShapedLine(const ShapedLine&) = delete;
  ShapedLine& operator=(const ShapedLine&) = delete;

  int width() const { return width_; }
  const std::vector<Cluster>& clusters() const { return clusters_; }
  const std::vector<PlacedGlyph>& glyphs() const { return glyphs_; }
  // Each character's advance in logical order (|length| of them): a
  // cluster's width goes to its characters, what does not divide evenly to
  // the first.
  void Advances(int* out) const;

 private:
  struct Segment {
    size_t begin;
    size_t end;
    int face;
    bool shaped;
  };

  void AddRun(size_t begin, size_t end, bool right_to_left);
  std::vector<Segment> SegmentsOf(size_t begin, size_t end, bool right_to_left);
  void AddUnshaped(size_t i);
  void AddShaped(const Segment& segment, bool right_to_left);

  TextFaces* const faces_;
  const wchar_t* const text_;
  const size_t length_;
  std::vector<Cluster> clusters_;
  std::vector<PlacedGlyph> glyphs_;
  int width_ = 0;
};

// The width of text as it is drawn: shaped when it needs it.
int MeasureText(TextFaces* faces, const wchar_t* text, size_t length);

}  // namespace gdi
}  // namespace platform

#endif  // PLATFORM_GDI_SHAPED_LINE_H_
