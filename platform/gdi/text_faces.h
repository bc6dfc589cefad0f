// The FreeType faces that draw one logical font at its pixel size: the
// primary face, then fallback faces opened when a character is missing
// from the ones before (so Chinese in a Latin font, or a Latin letter in a
// Chinese one, still draws). Glyph coverage masks are kept once rendered.
// Used under GdiLock() only.

#ifndef PLATFORM_GDI_TEXT_FACES_H_
#define PLATFORM_GDI_TEXT_FACES_H_

#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdint.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi/font_catalog.h"

struct hb_font_t;

namespace platform {
namespace gdi {

// A rendered glyph: 8-bit coverage, placed relative to the pen position on
// the baseline.
struct GlyphMask {
  int width = 0;
  int height = 0;
  int left = 0;     // from the pen position to the mask's left column
  int top = 0;      // from the baseline up to the mask's top row
  int advance = 0;  // whole pixels, as GDI advances
  int face = -1;    // the face that has the character; -1 when none has it
  std::vector<uint8_t> coverage;
};

class TextFaces {
 public:
  explicit TextFaces(const LOGFONTW& logfont);
  ~TextFaces();
  TextFaces(const TextFaces&) = delete;
  TextFaces& operator=(const TextFaces&) = delete;

  // Cell metrics in pixels: height = ascent + descent.
  int ascent() const { return ascent_; }
  int descent() const { return descent_; }
  int height() const { return ascent_ + descent_; }
  int em() const { return em_; }
  int average_width() const { return average_width_; }
  bool underline() const { return underline_; }
  bool strike_out() const { return strike_out_; }
  LONG weight() const { return weight_; }
  bool italic() const { return italic_; }
  // The family of the primary face (empty when no face is installed).
  const std::wstring& family() const { return family_; }

  // The glyph for a character (an empty one when no face has it).
  const GlyphMask& Glyph(wchar_t c);
  // Whether a face of the font has the character.
  bool HasGlyph(wchar_t c);
  int Advance(wchar_t c) { return Glyph(c).advance; }
  // The width of text drawn one glyph per character.
  int Width(const wchar_t* text, size_t length);

  // For shaping, by the face index a character's GlyphMask names: whether
  // the face has |c|, a glyph of it by glyph index, its shaping font (null
  // without the shaping library) and what made-up bold adds to each
  // advance (26.6 pixels).
  bool FaceHas(int face, wchar_t c);
  const GlyphMask& FaceGlyph(int face, unsigned glyph_index);
  hb_font_t* ShapingFont(int face);
  long ExtraAdvance(int face);

 private:
  struct Face;
  Face* FaceAt(size_t i);
  // The first face with the character, or null.
  Face* FaceFor(wchar_t c, unsigned* glyph_index);
  // Renders a glyph of |face|, made up bold or slanted as the font asks.
  void Render(Face* face, unsigned glyph_index, GlyphMask* mask);
  bool Emboldened(const Face& face) const;

  std::vector<FaceFile> files_;
  std::vector<std::unique_ptr<Face>> faces_;  // opened as needed
  std::map<wchar_t, GlyphMask> glyphs_;
  std::map<std::pair<int, unsigned>, GlyphMask> shaped_glyphs_;
  int em_ = 0;
  int ascent_ = 0;
  int descent_ = 0;
  int average_width_ = 0;
  bool underline_ = false;
  bool strike_out_ = false;
  LONG weight_ = FW_NORMAL;
  bool italic_ = false;
  bool bold_wanted_ = false;
  LONG cell_height_ = 0;  // lfHeight > 0: the wanted cell height
  std::wstring family_;
};

}  // namespace gdi
}  // namespace platform

#endif  // PLATFORM_GDI_TEXT_FACES_H_
