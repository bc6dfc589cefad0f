#include "platform/gdi/text_faces.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>

#include "platform/gdi/font.h"
#include "platform/gdi/font_file_mapping.h"
#include "platform/gdi/font_libraries.h"
#include "platform/gdi/harfbuzz_library.h"

namespace platform {
namespace gdi {

namespace {

// lfHeight 0 asks for the default size.
constexpr int kDefaultEm = 12;

FT_Library Library() {
  // One library for the process, used under GdiLock(); never destroyed.
  static FT_Library library = [] {
    FT_Library made = nullptr;
    FT_Init_FreeType(&made);
    return made;
  }();
  return library;
}

// The face's ascent and descent in font units, as GDI takes them (the
// OS/2 table's Windows metrics, else the horizontal header).
void UnitMetrics(FT_Face face, double* ascent, double* descent) {
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent) {
    *ascent = os2->usWinAscent;
    *descent = os2->usWinDescent;
  } else {
    *ascent = face->ascender;
    *descent = -face->descender;
  }
}

// What makes two logical fonts draw alike: every field, the face name up
// to its end.
using LogfontKey = std::tuple<LONG,
                              LONG,
                              LONG,
                              LONG,
                              LONG,
                              int,
                              int,
                              int,
                              int,
                              int,
                              int,
                              int,
                              int,
                              std::wstring>;

LogfontKey KeyOf(const LOGFONTW& font) {
  const size_t name_length =
      wcsnlen(font.lfFaceName, sizeof(font.lfFaceName) / sizeof(wchar_t));
  return LogfontKey(
      font.lfHeight, font.lfWidth, font.lfEscapement, font.lfOrientation,
      font.lfWeight, font.lfItalic, font.lfUnderline, font.lfStrikeOut,
      font.lfCharSet, font.lfOutPrecision, font.lfClipPrecision, font.lfQuality,
      font.lfPitchAndFamily, std::wstring(font.lfFaceName, name_length));
}

// Distinct fonts kept for sharing; past it, fonts no longer in use go.
constexpr size_t kSharedFacesLimit = 64;

// Fonts made alike share their faces and glyphs: windows make a font per
// control, and finding, opening and rendering the same faces again for each
// was a large part of showing a window. Never destroyed.
std::shared_ptr<TextFaces> SharedFacesFor(const LOGFONTW& logfont) {
  static std::mutex* const lock = new std::mutex;
  static auto* const shared =
      new std::map<LogfontKey, std::shared_ptr<TextFaces>>;
  const LogfontKey key = KeyOf(logfont);
  std::lock_guard<std::mutex> hold(*lock);
  auto found = shared->find(key);
  if (found != shared->end())
    return found->second;
  auto faces = std::make_shared<TextFaces>(logfont);
  if (shared->size() >= kSharedFacesLimit) {
    for (auto it = shared->begin(); it != shared->end();) {
      if (it->second.use_count() == 1)
        it = shared->erase(it);
      else
        ++it;
    }
  }
  if (shared->size() < kSharedFacesLimit)
    (*shared)[key] = faces;
  return faces;
}

}  // namespace

struct TextFaces::Face {
  FT_Face face = nullptr;
  // The face's bytes; released after the face is done.
  std::shared_ptr<const FontFileMapping> bytes;
  FaceFile file;
  int index = 0;
  hb_font_t* shaping = nullptr;  // made when the face first shapes text
  ~Face() {
    if (shaping)
      HarfBuzz()->hb_font_destroy(shaping);
    if (face)
      FT_Done_Face(face);
  }
};

TextFaces::TextFaces(const LOGFONTW& logfont)
    : files_(MatchFaces(logfont)),
      underline_(logfont.lfUnderline != 0),
      strike_out_(logfont.lfStrikeOut != 0),
      weight_(logfont.lfWeight == FW_DONTCARE ? FW_NORMAL : logfont.lfWeight),
      italic_(logfont.lfItalic != 0) {
  bold_wanted_ = weight_ >= 600;
  faces_.resize(files_.size());
  em_ = logfont.lfHeight < 0 ? -logfont.lfHeight : kDefaultEm;
  if (logfont.lfHeight > 0)
    cell_height_ = logfont.lfHeight;
  Face* primary = nullptr;
  for (size_t i = 0; i < files_.size() && !primary; ++i)
    primary = FaceAt(i);
  if (!primary)
    return;
  family_ = primary->file.family;
  double ascent, descent;
  UnitMetrics(primary->face, &ascent, &descent);
  double units = primary->face->units_per_EM;
  if (cell_height_ > 0) {
    // A positive height is the cell height: ascent + descent.
    em_ = static_cast<int>(lround(cell_height_ * units / (ascent + descent)));
    em_ = em_ > 0 ? em_ : 1;
    for (std::unique_ptr<Face>& face : faces_) {
      if (face)
        FT_Set_Pixel_Sizes(face->face, 0, em_);
    }
  }
  ascent_ = static_cast<int>(ceil(ascent * em_ / units));
  descent_ = static_cast<int>(ceil(descent * em_ / units));
  if (cell_height_ > 0)
    descent_ = cell_height_ - ascent_;
  average_width_ = Advance(L'x');
}

TextFaces::~TextFaces() = default;

TextFaces::Face* TextFaces::FaceAt(size_t i) {
  if (faces_[i])
    return faces_[i]->face ? faces_[i].get() : nullptr;
  faces_[i] = std::make_unique<Face>();
  Face* face = faces_[i].get();
  face->file = files_[i];
  face->index = static_cast<int>(i);
  face->bytes = FontFileMapping::Of(face->file.path);
  if (!face->bytes ||
      FT_New_Memory_Face(Library(), face->bytes->data(),
                         static_cast<FT_Long>(face->bytes->size()),
                         face->file.index, &face->face) != 0) {
    face->face = nullptr;
    return nullptr;
  }
  FT_Set_Pixel_Sizes(face->face, 0, em_);
  return face;
}

TextFaces::Face* TextFaces::FaceFor(wchar_t c, unsigned* glyph_index) {
  for (size_t i = 0; i < files_.size(); ++i) {
    Face* face = FaceAt(i);
    if (!face)
      continue;
    FT_UInt index = FT_Get_Char_Index(face->face, static_cast<FT_ULong>(c));
    if (index) {
      *glyph_index = index;
      return face;
    }
  }
  return nullptr;
}

bool TextFaces::HasGlyph(wchar_t c) {
  unsigned index = 0;
  return FaceFor(c, &index) != nullptr;
}

const GlyphMask& TextFaces::Glyph(wchar_t c) {
  auto found = glyphs_.find(c);
  if (found != glyphs_.end())
    return found->second;
  GlyphMask& mask = glyphs_[c];
  // Control characters are not drawn and take no room, as on the shaped
  // path: a tab or U+0001 in a title is no missing glyph.
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
    return mask;
  unsigned index = 0;
  Face* face = FaceFor(c, &index);
  if (face)
    mask.face = face->index;
  else if (c != L'?')
    face = FaceFor(L'?', &index);
  if (face)
    Render(face, index, &mask);
  return mask;
}

bool TextFaces::Emboldened(const Face& face) const {
  return face.file.embolden || (bold_wanted_ && !face.file.bold);
}

void TextFaces::Render(Face* face, unsigned index, GlyphMask* mask) {
  FT_Face ft = face->face;
  if (FT_Load_Glyph(ft, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0)
    return;
  FT_GlyphSlot slot = ft->glyph;
  FT_Pos extra = 0;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    // Styles the file lacks are made up, as GDI does: a thicker outline
    // (one pixel wider per glyph at most sizes) and a sheared one.
    if (Emboldened(*face)) {
      extra = ExtraAdvance(face->index);
      FT_Outline_Embolden(&slot->outline, extra);
    }
    double shear = face->file.shear;
    if (shear == 0 && italic_ && !face->file.italic)
      shear = 0.2;
    if (shear != 0) {
      FT_Matrix matrix = {0x10000, static_cast<FT_Fixed>(shear * 0x10000), 0,
                          0x10000};
      FT_Outline_Transform(&slot->outline, &matrix);
    }
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
    return;
  const FT_Bitmap& bitmap = slot->bitmap;
  mask->width = static_cast<int>(bitmap.width);
  mask->height = static_cast<int>(bitmap.rows);
  mask->left = slot->bitmap_left;
  mask->top = slot->bitmap_top;
  mask->advance = static_cast<int>((slot->advance.x + extra + 32) >> 6);
  mask->coverage.resize(static_cast<size_t>(mask->width) * mask->height);
  for (int y = 0; y < mask->height; ++y) {
    const uint8_t* row = bitmap.buffer + y * bitmap.pitch;
    uint8_t* out = mask->coverage.data() + y * mask->width;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
      std::copy(row, row + mask->width, out);
    } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
      for (int x = 0; x < mask->width; ++x)
        out[x] = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
    }
  }
}

bool TextFaces::FaceHas(int face, wchar_t c) {
  Face* opened = face >= 0 ? FaceAt(static_cast<size_t>(face)) : nullptr;
  return opened &&
         FT_Get_Char_Index(opened->face, static_cast<FT_ULong>(c)) != 0;
}

const GlyphMask& TextFaces::FaceGlyph(int face, unsigned glyph_index) {
  auto key = std::make_pair(face, glyph_index);
  auto found = shaped_glyphs_.find(key);
  if (found != shaped_glyphs_.end())
    return found->second;
  GlyphMask& mask = shaped_glyphs_[key];
  mask.face = face;
  if (Face* opened = face >= 0 ? FaceAt(static_cast<size_t>(face)) : nullptr)
    Render(opened, glyph_index, &mask);
  return mask;
}

hb_font_t* TextFaces::ShapingFont(int face) {
  const HarfBuzzLibrary* harfbuzz = HarfBuzz();
  Face* opened = face >= 0 ? FaceAt(static_cast<size_t>(face)) : nullptr;
  if (!harfbuzz || !opened)
    return nullptr;
  if (!opened->shaping) {
    // Made once the face has its final size: the font takes its scale
    // from the face as it is now. Advances are hinted as the glyphs are.
    opened->shaping = harfbuzz->hb_ft_font_create_referenced(opened->face);
    harfbuzz->hb_ft_font_set_load_flags(opened->shaping,
                                        FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT);
  }
  return opened->shaping;
}

long TextFaces::ExtraAdvance(int face) {
  Face* opened = face >= 0 ? FaceAt(static_cast<size_t>(face)) : nullptr;
  if (!opened || !Emboldened(*opened))
    return 0;
  FT_Face ft = opened->face;
  return FT_MulFix(ft->units_per_EM, ft->size->metrics.y_scale) / 24;
}

int TextFaces::Width(const wchar_t* text, size_t length) {
  int width = 0;
  for (size_t i = 0; i < length; ++i)
    width += Advance(text[i]);
  return width;
}

TextFaces& Font::faces() {
  if (!faces_)
    faces_ = SharedFacesFor(logfont_);
  return *faces_;
}

}  // namespace gdi
}  // namespace platform
