#include "platform/gdi/text_faces.h"

#include <math.h>
#include <string.h>

#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "platform/gdi/font.h"
#include "platform/gdi/font_libraries.h"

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
  FaceFile file;
  ~Face() {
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
  if (FT_New_Face(Library(), face->file.path.c_str(), face->file.index,
                  &face->face) != 0) {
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
  unsigned index = 0;
  Face* face = FaceFor(c, &index);
  if (!face && c != L'?')
    face = FaceFor(L'?', &index);
  if (!face)
    return mask;
  FT_Face ft = face->face;
  if (FT_Load_Glyph(ft, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0)
    return mask;
  FT_GlyphSlot slot = ft->glyph;
  FT_Pos extra = 0;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    // Styles the file lacks are made up, as GDI does: a thicker outline
    // (one pixel wider per glyph at most sizes) and a sheared one.
    bool embolden = face->file.embolden || (bold_wanted_ && !face->file.bold);
    if (embolden) {
      FT_Pos strength =
          FT_MulFix(ft->units_per_EM, ft->size->metrics.y_scale) / 24;
      FT_Outline_Embolden(&slot->outline, strength);
      extra = strength;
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
    return mask;
  const FT_Bitmap& bitmap = slot->bitmap;
  mask.width = static_cast<int>(bitmap.width);
  mask.height = static_cast<int>(bitmap.rows);
  mask.left = slot->bitmap_left;
  mask.top = slot->bitmap_top;
  mask.advance = static_cast<int>((slot->advance.x + extra + 32) >> 6);
  mask.coverage.resize(static_cast<size_t>(mask.width) * mask.height);
  for (int y = 0; y < mask.height; ++y) {
    const uint8_t* row = bitmap.buffer + y * bitmap.pitch;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
      std::copy(row, row + mask.width, mask.coverage.begin() + y * mask.width);
    } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
      for (int x = 0; x < mask.width; ++x)
        mask.coverage[y * mask.width + x] =
            (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
    }
  }
  return mask;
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
