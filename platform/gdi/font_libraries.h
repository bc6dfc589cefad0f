// The glyph and face libraries behind GDI text, loaded when text is first
// measured or drawn, so that a process that never shows text never maps
// them (nor the compression and XML libraries they pull in).

#ifndef PLATFORM_GDI_FONT_LIBRARIES_H_
#define PLATFORM_GDI_FONT_LIBRARIES_H_

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include "platform/kernel/library_binder.h"

namespace platform {
namespace gdi {

// Expanded twice with a different X: in FontLibraries to declare a member for each name, and in
// Fonts() to bind it. A function added here also needs a forwarding macro at the end of this
// header, or calls by its plain name will not go through the table.
#define PLATFORM_FREETYPE_FUNCTIONS(X) \
  X(FT_Done_Face)                      \
  X(FT_Get_Char_Index)                 \
  X(FT_Get_Sfnt_Table)                 \
  X(FT_Init_FreeType)                  \
  X(FT_Load_Glyph)                     \
  X(FT_MulFix)                         \
  X(FT_New_Memory_Face)                \
  X(FT_Outline_Embolden)               \
  X(FT_Outline_Transform)              \
  X(FT_Render_Glyph)                   \
  X(FT_Set_Pixel_Sizes)

// Kept apart from the FreeType names because each list is bound against its own library file.
#define PLATFORM_FONTCONFIG_FUNCTIONS(X) \
  X(FcConfigBuildFonts)                  \
  X(FcConfigCreate)                      \
  X(FcConfigParseAndLoadFromMemory)      \
  X(FcConfigSubstitute)                  \
  X(FcDefaultSubstitute)                 \
  X(FcFontList)                          \
  X(FcFontRenderPrepare)                 \
  X(FcFontSetDestroy)                    \
  X(FcFontSort)                          \
  X(FcLangSetHasLang)                    \
  X(FcObjectSetBuild)                    \
  X(FcObjectSetDestroy)                  \
  X(FcPatternAddInteger)                 \
  X(FcPatternAddString)                  \
  X(FcPatternCreate)                     \
  X(FcPatternDestroy)                    \
  X(FcPatternGetBool)                    \
  X(FcPatternGetInteger)                 \
  X(FcPatternGetLangSet)                 \
  X(FcPatternGetMatrix)                  \
  X(FcPatternGetString)                  \
  X(FcWeightFromOpenType)                \
  X(FcWeightToOpenType)

// The names are the libraries' own, which is what lets a forwarding macro turn a plain call into a
// member call of the same name.
struct FontLibraries {
  // The number is the library's ABI version, which has to agree with the headers included above.
  static constexpr char kFreeTypeFile[] = "libfreetype.so.6";
  static constexpr char kFontconfigFile[] = "libfontconfig.so.1";

  PLATFORM_FREETYPE_FUNCTIONS(PLATFORM_LIBRARY_FUNCTION)
  PLATFORM_FONTCONFIG_FUNCTIONS(PLATFORM_LIBRARY_FUNCTION)
};

// Loaded on the first call and kept; a process without them ends saying
// so.
const FontLibraries& Fonts();

}  // namespace gdi
}  // namespace platform

// The libraries' functions keep their own names in the sources: each call
// goes through the table (loading the library on the first one).
#define FT_Done_Face(...) ::platform::gdi::Fonts().FT_Done_Face(__VA_ARGS__)
// These macros have to follow the library headers, whose prototypes they would otherwise rewrite.
// A macro is not expanded again inside its own replacement, so the member name after the dot stays
// as it is.
#define FT_Get_Char_Index(...) \
  ::platform::gdi::Fonts().FT_Get_Char_Index(__VA_ARGS__)
#define FT_Get_Sfnt_Table(...) \
  ::platform::gdi::Fonts().FT_Get_Sfnt_Table(__VA_ARGS__)
// Only a name followed by a parenthesis is replaced. A bare name, as when a function is passed as
// a pointer, still means the library's own symbol and skips the table.
#define FT_Init_FreeType(...) \
  ::platform::gdi::Fonts().FT_Init_FreeType(__VA_ARGS__)
#define FT_Load_Glyph(...) ::platform::gdi::Fonts().FT_Load_Glyph(__VA_ARGS__)
// The second factor is usually a 16.16 scale: FT_MulFix(1000, 0x8000) gives 500.
#define FT_MulFix(...) ::platform::gdi::Fonts().FT_MulFix(__VA_ARGS__)
// FreeType reads the caller's bytes in place, so a FontFileMapping given to it must be held until
// FT_Done_Face.
#define FT_New_Memory_Face(...) \
  ::platform::gdi::Fonts().FT_New_Memory_Face(__VA_ARGS__)
// Works on the loaded outline, so it belongs between FT_Load_Glyph and FT_Render_Glyph.
#define FT_Outline_Embolden(...) \
  ::platform::gdi::Fonts().FT_Outline_Embolden(__VA_ARGS__)
#define FT_Outline_Transform(...) \
  ::platform::gdi::Fonts().FT_Outline_Transform(__VA_ARGS__)
#define FT_Render_Glyph(...) \
  ::platform::gdi::Fonts().FT_Render_Glyph(__VA_ARGS__)
#define FT_Set_Pixel_Sizes(...) \
  ::platform::gdi::Fonts().FT_Set_Pixel_Sizes(__VA_ARGS__)
#define FcConfigBuildFonts(...) \
  ::platform::gdi::Fonts().FcConfigBuildFonts(__VA_ARGS__)
// With no arguments __VA_ARGS__ is empty and the call keeps its empty parentheses.
#define FcConfigCreate(...) ::platform::gdi::Fonts().FcConfigCreate(__VA_ARGS__)
#define FcConfigParseAndLoadFromMemory(...) \
  ::platform::gdi::Fonts().FcConfigParseAndLoadFromMemory(__VA_ARGS__)
#define FcConfigSubstitute(...) \
  ::platform::gdi::Fonts().FcConfigSubstitute(__VA_ARGS__)
#define FcDefaultSubstitute(...) \
  ::platform::gdi::Fonts().FcDefaultSubstitute(__VA_ARGS__)
#define FcFontList(...) ::platform::gdi::Fonts().FcFontList(__VA_ARGS__)
#define FcFontRenderPrepare(...) \
  ::platform::gdi::Fonts().FcFontRenderPrepare(__VA_ARGS__)
#define FcFontSetDestroy(...) \
  ::platform::gdi::Fonts().FcFontSetDestroy(__VA_ARGS__)
// The set returned belongs to the caller, who frees it with FcFontSetDestroy.
#define FcFontSort(...) ::platform::gdi::Fonts().FcFontSort(__VA_ARGS__)
#define FcLangSetHasLang(...) \
  ::platform::gdi::Fonts().FcLangSetHasLang(__VA_ARGS__)
// Takes a list of names ended by a null pointer; __VA_ARGS__ passes the whole list on, terminator
// included.
#define FcObjectSetBuild(...) \
  ::platform::gdi::Fonts().FcObjectSetBuild(__VA_ARGS__)
#define FcObjectSetDestroy(...) \
  ::platform::gdi::Fonts().FcObjectSetDestroy(__VA_ARGS__)
#define FcPatternAddInteger(...) \
  ::platform::gdi::Fonts().FcPatternAddInteger(__VA_ARGS__)
#define FcPatternAddString(...) \
  ::platform::gdi::Fonts().FcPatternAddString(__VA_ARGS__)
#define FcPatternCreate(...) \
  ::platform::gdi::Fonts().FcPatternCreate(__VA_ARGS__)
#define FcPatternDestroy(...) \
  ::platform::gdi::Fonts().FcPatternDestroy(__VA_ARGS__)
#define FcPatternGetBool(...) \
  ::platform::gdi::Fonts().FcPatternGetBool(__VA_ARGS__)
#define FcPatternGetInteger(...) \
  ::platform::gdi::Fonts().FcPatternGetInteger(__VA_ARGS__)
#define FcPatternGetLangSet(...) \
  ::platform::gdi::Fonts().FcPatternGetLangSet(__VA_ARGS__)
#define FcPatternGetMatrix(...) \
  ::platform::gdi::Fonts().FcPatternGetMatrix(__VA_ARGS__)
// The string handed back belongs to the pattern and lasts no longer than it does.
#define FcPatternGetString(...) \
  ::platform::gdi::Fonts().FcPatternGetString(__VA_ARGS__)
// Fontconfig has its own weight scale: 400 (regular) becomes 80 and 700 (bold) becomes 200.
// FcWeightToOpenType goes the other way.
#define FcWeightFromOpenType(...) \
  ::platform::gdi::Fonts().FcWeightFromOpenType(__VA_ARGS__)
#define FcWeightToOpenType(...) \
  ::platform::gdi::Fonts().FcWeightToOpenType(__VA_ARGS__)

#endif  // PLATFORM_GDI_FONT_LIBRARIES_H_
