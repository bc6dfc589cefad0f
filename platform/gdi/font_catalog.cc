/*
 * Answers font questions from the fonts installed on the system, through one private fontconfig
 * configuration. Face names and font file names known from the platform are mapped by tables to
 * lists of installed families, best first. MatchFaces turns a LOGFONTW into an ordered list of
 * font files, ListFamilies enumerates what can be offered, and the two file functions find or link
 * a replacement for a platform font file. Fontconfig is only used while CatalogLock() is held, and
 * the helpers that use it rely on their callers for that.
 */
#include "platform/gdi/font_catalog.h"

#include <dirent.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "platform/gdi/font_libraries.h"
#include "platform/kernel/text.h"

namespace platform {
namespace gdi {

namespace {

// Installed families that stand in for the platform's face names, best
// first. The CJK list ends every lookup, so Chinese text always finds a
// face with its glyphs.
const char* const kChineseSans[] = {"WenQuanYi Micro Hei", "Noto Sans CJK SC",
                                    "WenQuanYi Zen Hei", "Droid Sans Fallback",
                                    nullptr};
// Ends with sans families, so a system without a serif Chinese font still gets the right glyphs.
const char* const kChineseSerif[] = {"Noto Serif CJK SC", "AR PL UMing CN",
                                     "WenQuanYi Zen Hei", "WenQuanYi Micro Hei",
                                     "Noto Sans CJK SC",  nullptr};
const char* const kLatinSans[] = {"DejaVu Sans", "Liberation Sans", nullptr};
const char* const kLatinSerif[] = {"DejaVu Serif", "Liberation Serif", nullptr};
const char* const kLatinMono[] = {"DejaVu Sans Mono", "Liberation Mono",
                                  nullptr};

// |families| points to one of the null-terminated lists above. ListFamilies compares these
// pointers to tell the Chinese lists from the others.
struct Alias {
  const wchar_t* face;
  const char* const* families;
};

// Names must be in lower case here, because FamiliesFor lowers what it is given and then compares
// exactly.
const Alias kAliases[] = {
    {L"微软雅黑", kChineseSans},
    {L"microsoft yahei", kChineseSans},
    {L"microsoft yahei ui", kChineseSans},
    {L"黑体", kChineseSans},
    {L"simhei", kChineseSans},
    {L"微软正黑体", kChineseSans},
    {L"microsoft jhenghei", kChineseSans},
    {L"malgun gothic", kChineseSans},
    {L"gulim", kChineseSans},
    {L"meiryo", kChineseSans},
    {L"ms gothic", kChineseSans},
    {L"宋体", kChineseSerif},
    {L"simsun", kChineseSerif},
    {L"新宋体", kChineseSerif},
    {L"nsimsun", kChineseSerif},
    {L"楷体", kChineseSerif},
    {L"kaiti", kChineseSerif},
    {L"仿宋", kChineseSerif},
    {L"fangsong", kChineseSerif},
    {L"batang", kChineseSerif},
    {L"segoe ui", kLatinSans},
    {L"tahoma", kLatinSans},
    {L"arial", kLatinSans},
    {L"verdana", kLatinSans},
    {L"calibri", kLatinSans},
    {L"ms shell dlg", kLatinSans},
    {L"ms shell dlg 2", kLatinSans},
    {L"microsoft sans serif", kLatinSans},
    {L"times new roman", kLatinSerif},
    {L"georgia", kLatinSerif},
    {L"courier new", kLatinMono},
    {L"consolas", kLatinMono},
    {L"lucida console", kLatinMono},
};

// Face names listed by EnumFontFamiliesExW under their platform names.
const wchar_t* const kListedAliases[] = {
    L"微软雅黑",        L"Microsoft YaHei", L"宋体",     L"SimSun", L"黑体",
    L"SimHei",          L"新宋体",          L"Segoe UI", L"Tahoma", L"Arial",
    L"Times New Roman", L"Courier New",
};

struct FileAlias {
  const char* file;
  const char* const* families;
};

// Lower case for the same reason, as StandInForFontFile lowers its argument. LinkPlatformFontFiles
// also uses these names for the links it makes.
const FileAlias kFontFiles[] = {
    {"msyh.ttf", kChineseSans},    {"msyh.ttc", kChineseSans},
    {"msyhbd.ttc", kChineseSans},  {"simhei.ttf", kChineseSans},
    {"simsun.ttc", kChineseSerif}, {"simsunb.ttf", kChineseSerif},
    {"batang.ttc", kChineseSerif}, {"gulim.ttc", kChineseSans},
    {"malgun.ttf", kChineseSans},  {"meiryo.ttc", kChineseSans},
    {"segoeui.ttf", kLatinSans},   {"segoeui.ttc", kLatinSans},
    {"tahoma.ttf", kLatinSans},    {"arial.ttf", kLatinSans},
    {"times.ttf", kLatinSerif},    {"cour.ttf", kLatinMono},
};

std::wstring Lower(const std::wstring& text) {
  std::wstring lower = text;
  for (wchar_t& c : lower)
    c = static_cast<wchar_t>(towlower(c));
  return lower;
}

// Null for a name without an alias, the empty one included; callers have to check before walking
// the list.
const char* const* FamiliesFor(const std::wstring& face) {
  std::wstring lower = Lower(face);
  for (const Alias& alias : kAliases) {
    if (lower == alias.face)
      return alias.families;
  }
  return nullptr;
}

std::wstring Wide(const FcChar8* utf8) {
  return utf8 ? kernel::Utf8ToWide(reinterpret_cast<const char*>(utf8))
              : std::wstring();
}

// The layer's own fontconfig configuration, made once and kept for the
// process: the system's folders and every rule file of /etc/fonts/conf.d
// but the one that rejects bitmap fonts, whose parsing loses memory in
// fontconfig 2.14 (bitmap fonts are skipped here instead, see Scalable()).
// Never the library's default configuration: asking for it would load that
// file again.
FcConfig* Config() {
  // A function-local static, so the lambda runs once, at the first call, even if threads race for
  // it.
  static FcConfig* config = [] {
    std::string xml =
        "<fontconfig>"
        "<dir>/usr/share/fonts</dir><dir>/usr/local/share/fonts</dir>"
        "<dir prefix=\"xdg\">fonts</dir><dir>~/.fonts</dir>"
        "<cachedir>/var/cache/fontconfig</cachedir>"
        "<cachedir prefix=\"xdg\">fontconfig</cachedir>";
    std::vector<std::string> rules;
    if (DIR* dir = opendir("/etc/fonts/conf.d")) {
      while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // Keeps names that end in .conf with something before it, so "10-hinting.conf" passes
        // while "README" and a bare ".conf" do not.
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".conf") == 0 &&
            name.find("no-bitmaps") == std::string::npos)
          rules.push_back(name);
      }
      closedir(dir);
    }
    // readdir returns names in no fixed order, but the rules depend on theirs: the number in front
    // sets it, so 10-... must be included before 60-....
    std::sort(rules.begin(), rules.end());
    for (const std::string& rule : rules)
      xml += "<include ignore_missing=\"yes\">/etc/fonts/conf.d/" + rule +
             "</include>";
    xml += "</fontconfig>";
    FcConfig* made = FcConfigCreate();
    FcConfigParseAndLoadFromMemory(
        made, reinterpret_cast<const FcChar8*>(xml.c_str()), FcFalse);
    // Scans the folders named in the XML. It has to follow the parsing, which is what adds them.
    FcConfigBuildFonts(made);
    return made;
  }();
  return config;
}

// Outline fonts only, as the system's rules ask.
bool Scalable(FcPattern* font) {
  // Starts as true, so a font that does not carry the property counts as an outline font.
  FcBool scalable = FcTrue;
  FcPatternGetBool(font, FC_SCALABLE, 0, &scalable);
  return scalable != FcFalse;
}

// Allocated and never freed, so the mutex stays usable while other statics are destroyed at exit.
std::mutex& CatalogLock() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}

// The installed file of the first family that is installed.
std::string FirstInstalledFile(const char* const* families) {
  // One query per family, in list order, so a later family is tried only when the earlier ones
  // gave no file.
  for (const char* const* family = families; *family; ++family) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(*family));
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FILE, FC_WEIGHT, FC_SCALABLE, nullptr);
    FcFontSet* set = FcFontList(Config(), pattern, objects);
    std::string best;
    // Larger than any distance between fontconfig weights, so the first file found is always
    // taken.
    int best_weight = 1000;
    for (int i = 0; set && i < set->nfont; ++i) {
      FcChar8* file = nullptr;
      int weight = FC_WEIGHT_REGULAR;
      FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
        continue;
      // The regular face rather than a bold or light one.
      int distance = abs(weight - FC_WEIGHT_REGULAR);
      // With regular at 80, a light face at 50 is 30 away and a bold one at 200 is 120 away, so
      // light wins if there is no regular. At equal distance the first one listed stays.
      if (distance < best_weight) {
        best_weight = distance;
        // Copied into a string, because |file| points into the font set that is destroyed below.
        best = reinterpret_cast<const char*>(file);
      }
    }
    if (set)
      FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!best.empty())
      return best;
  }
  return std::string();
}

}  // namespace

// Builds a fontconfig pattern from the LOGFONTW, lets the rules complete it and returns the sorted
// matches, best first. Callers can go down the list for characters that the first face lacks.
std::vector<FaceFile> MatchFaces(const LOGFONTW& logfont) {
  std::lock_guard<std::mutex> hold(CatalogLock());
  FcPattern* pattern = FcPatternCreate();
  // The length is bounded because the name may fill the whole array without a terminating null.
  std::wstring face(logfont.lfFaceName,
                    wcsnlen(logfont.lfFaceName, LF_FACESIZE));
  auto add_family = [&](const char* family) {
    FcPatternAddString(pattern, FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(family));
  };
  // Families added earlier are preferred. A known platform name brings its whole list, another
  // name is asked for as it is, and an empty one leaves only the fallbacks below.
  if (const char* const* families = FamiliesFor(face)) {
    for (const char* const* f = families; *f; ++f)
      add_family(*f);
  } else if (!face.empty()) {
    add_family(kernel::WideToUtf8(face).c_str());
  }
  add_family(kLatinSans[0]);
  for (const char* const* f = kChineseSans; *f; ++f)
    add_family(*f);
  // FW_DONTCARE is 0 and would otherwise be converted as an extremely thin weight. The conversion
  // is needed because the scales differ: 400 becomes 80 and 700 becomes 200.
  LONG weight = logfont.lfWeight == FW_DONTCARE ? FW_NORMAL : logfont.lfWeight;
  FcPatternAddInteger(pattern, FC_WEIGHT,
                      FcWeightFromOpenType(static_cast<int>(weight)));
  FcPatternAddInteger(pattern, FC_SLANT,
                      logfont.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (logfont.lfCharSet == GB2312_CHARSET)
    FcPatternAddString(pattern, FC_LANG,
                       reinterpret_cast<const FcChar8*>("zh-cn"));
  // Fontconfig expects both substitutions before a sort: first the configured rules, then defaults
  // for whatever is still unset.
  FcConfigSubstitute(Config(), pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  // FcTrue trims the list: a font that adds no characters beyond those of the fonts before it is
  // left out.
  FcFontSet* set = FcFontSort(Config(), pattern, FcTrue, nullptr, &result);
  std::vector<FaceFile> faces;
  for (int i = 0; set && i < set->nfont; ++i) {
    if (!Scalable(set->fonts[i]))
      continue;
    // Merges the request with the font and applies the rules meant for fonts, which is where
    // emboldening and a slanting matrix come from. The result is a new pattern, so it is destroyed
    // separately from the set.
    FcPattern* font = FcFontRenderPrepare(Config(), pattern, set->fonts[i]);
    if (!font)
      continue;
    FaceFile file;
    FcChar8* path = nullptr;
    FcChar8* family = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &path) == FcResultMatch) {
      file.path = reinterpret_cast<const char*>(path);
      FcPatternGetInteger(font, FC_INDEX, 0, &file.index);
      if (FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch)
        file.family = Wide(family);
      FcBool embolden = FcFalse;
      FcPatternGetBool(font, FC_EMBOLDEN, 0, &embolden);
      file.embolden = embolden;
      FcMatrix* matrix = nullptr;
      if (FcPatternGetMatrix(font, FC_MATRIX, 0, &matrix) == FcResultMatch)
        file.shear = matrix->xy;
      int file_weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
      // Read from the installed font and not from the prepared one, which the rules may have
      // altered, so bold and italic describe the file itself.
      FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &file_weight);
      FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &slant);
      file.bold = file_weight >= FC_WEIGHT_BOLD;
      file.italic = slant != FC_SLANT_ROMAN;
      faces.push_back(file);
    }
    FcPatternDestroy(font);
  }
  if (set)
    FcFontSetDestroy(set);
  FcPatternDestroy(pattern);
  return faces;
}

std::vector<FamilyEntry> ListFamilies() {
  std::lock_guard<std::mutex> hold(CatalogLock());
  // An empty pattern matches every installed font, so a family with several styles yields one
  // entry for each.
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects =
      FcObjectSetBuild(FC_FAMILY, FC_FULLNAME, FC_STYLE, FC_WEIGHT, FC_SLANT,
                       FC_LANG, FC_SCALABLE, nullptr);
  FcFontSet* set = FcFontList(Config(), pattern, objects);
  std::vector<FamilyEntry> entries;
  std::set<std::wstring> installed;
  std::vector<FamilyEntry> chinese_regular;
  for (int i = 0; set && i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    FcChar8* family = nullptr;
    if (!Scalable(font) ||
        FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch)
      continue;
    FamilyEntry entry;
    entry.family = Wide(family);
    FcChar8* text = nullptr;
    entry.full_name =
        FcPatternGetString(font, FC_FULLNAME, 0, &text) == FcResultMatch
            ? Wide(text)
            : entry.family;
    if (FcPatternGetString(font, FC_STYLE, 0, &text) == FcResultMatch)
      entry.style = Wide(text);
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    // Back to the scale of LOGFONTW, where regular is 400.
    entry.weight = FcWeightToOpenType(weight);
    entry.italic = slant != FC_SLANT_ROMAN;
    FcLangSet* langs = nullptr;
    entry.chinese =
        FcPatternGetLangSet(font, FC_LANG, 0, &langs) == FcResultMatch &&
        FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("zh-cn")) ==
            FcLangEqual;
    // Stored in lower case, to match the lookup of the aliases below.
    installed.insert(Lower(entry.family));
    entries.push_back(entry);
  }
  if (set)
    FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  // The platform's names whose stand-ins are installed.
  for (const wchar_t* name : kListedAliases) {
    const char* const* families = FamiliesFor(name);
    // The check of f skips a listed name that has no alias. The first installed family is enough,
    // and the break keeps it to one entry per name.
    for (const char* const* f = families; f && *f; ++f) {
      std::wstring target = kernel::Utf8ToWide(*f);
      if (!installed.count(Lower(target)))
        continue;
      FamilyEntry entry;
      entry.family = name;
      entry.full_name = name;
      entry.style = L"Regular";
      entry.chinese = families == kChineseSans || families == kChineseSerif;
      entries.push_back(entry);
      break;
    }
  }
  return entries;
}

std::string StandInForFontFile(const std::string& file_name) {
  std::string lower;
  // The cast to unsigned char matters: tolower is undefined for negative values, which bytes of
  // non-ASCII names can be.
  for (char c : file_name)
    lower += static_cast<char>(tolower(static_cast<unsigned char>(c)));
  for (const FileAlias& alias : kFontFiles) {
    if (lower == alias.file) {
      // Taken only around the fontconfig query. "SimSun.ttc" becomes "simsun.ttc" and gets the
      // file of the first installed family in kChineseSerif; an unknown name returns empty without
      // locking.
      std::lock_guard<std::mutex> hold(CatalogLock());
      return FirstInstalledFile(alias.families);
    }
  }
  return std::string();
}

void LinkPlatformFontFiles(const std::string& fonts_folder) {
  for (const FileAlias& alias : kFontFiles) {
    // Takes CatalogLock() itself, so this function must not hold it. An empty result means no
    // family of the list is installed, and no link is made.
    std::string target = StandInForFontFile(alias.file);
    if (target.empty())
      continue;
    std::string link = fonts_folder + "/" + alias.file;
    // Whatever is already reachable under that name is kept, so real font files and earlier links
    // are not replaced.
    if (access(link.c_str(), F_OK) != 0)
      symlink(target.c_str(), link.c_str());
  }
}

}  // namespace gdi
}  // namespace platform
