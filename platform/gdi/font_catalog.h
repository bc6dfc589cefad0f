// The installed fonts, through fontconfig: which files draw a LOGFONTW
// (the platform's face names mapped to installed families, with every
// other installed face after them for characters the first lacks), the
// families EnumFontFamiliesExW lists, and the installed file that stands
// for a platform font file name.

#ifndef PLATFORM_GDI_FONT_CATALOG_H_
#define PLATFORM_GDI_FONT_CATALOG_H_

#include <string>
#include <vector>

#include "platform/gdi.h"

namespace platform {
namespace gdi {

struct FaceFile {
  std::string path;
  int index = 0;
  std::wstring family;
  // Synthetic styles fontconfig asks for when the file lacks them.
  bool embolden = false;
  double shear = 0;   // x += shear * y, for a synthetic italic
  bool bold = false;  // the file's own weight is bold or heavier
  bool italic = false;
};

struct FamilyEntry {
  std::wstring family;  // the name callers pass back in LOGFONTW
  std::wstring full_name;
  std::wstring style;
  LONG weight = FW_NORMAL;
  bool italic = false;
  bool chinese = false;  // covers simplified Chinese (charset 134)
};

// The files for the font, best first: the primary face, then fallbacks.
std::vector<FaceFile> MatchFaces(const LOGFONTW& logfont);

// Installed families and styles, and the platform face names that map to
// installed ones (listed under those names).
std::vector<FamilyEntry> ListFamilies();

// The installed file for a platform font file name ("msyh.ttc",
// "tahoma.ttf", ...), empty when it has no stand-in.
std::string StandInForFontFile(const std::string& file_name);

// Links every known platform font file name in |fonts_folder| to its
// stand-in (existing entries are left alone).
void LinkPlatformFontFiles(const std::string& fonts_folder);

}  // namespace gdi
}  // namespace platform

#endif  // PLATFORM_GDI_FONT_CATALOG_H_
