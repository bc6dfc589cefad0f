/*
 * Answers typed settings from an ini file and falls back to a default table built in the
 * constructor. A ConfigKey is an index into entries_, whose row gives the text looked up in the
 * file and the default to answer when nothing is stored. Fonts, rectangles and colour lists are
 * packed into one text and split again on top of GetString and SetString. Folder keys that hold
 * the callback marker are worked out on request from their parent folder's current value. Load has
 * to come before the setters have any effect, since file_ is null until then.
 */
#include "core/Config/config_ex.h"

#include <stdlib.h>

#include "base/string_number_conversions.h"
#include "base/string_util.h"
#include "base/stringprintf.h"
#include "common/auto_save_file.h"
#include "common/path_util.h"
#include "core/Config/config_apply.h"
#include "platform/files.h"

namespace {

// Fields in the order ParseFont reads them: face, size, weight, italic, flag2, flag3.
const wchar_t kDefaultFont[] = L"黑体|28|700|0|0|0";
// Handed out as plain text; nothing in this class splits it into fields.
const wchar_t kDefaultPlayState[] = L"0|-1|0";
// Parses to the same four -1 values a fresh ConfigRect holds, so a missing and a malformed
// position look alike to callers of GetRect.
const wchar_t kNoRect[] = L"-1|-1|-1|-1";
// Kept as numbers here and turned into decimal text by BuildTable, the form in which GetColorList
// reads them back.
const uint32_t kUnplayedColors[] = {0xFFABABAB, 0xFFFF00FF, 0xFFFFFF00};
const uint32_t kPlayedColors[] = {0xFF43B1E0, 0xFFFF00FF, 0xFFFFFF00};
// One default for each key from kFirstHotKey to kLastHotKey, in key order. A hot key added to that
// range needs a number here too, or BuildTable would index past the end.
const uint16_t kHotKeyDefaults[] = {1616, 3621, 3623, 3622,
                                    3624, 1613, 1604, 1605};
const size_t kMaxFontText = 99;

// The key table in key order; numbers are the defaults of bool, int and
// int64 keys, texts those of text keys (null: computed when the table is
// built).
const struct {
  // The text looked up in the file, spelling included: changing it makes values already stored
  // under the old text unreachable. A row's position must equal its ConfigKey. An empty text marks
  // a reserved key.
  const wchar_t* key;
  // Kept for users of entry(); the getters and setters here do not check it.
  ConfigEx::ValueType type;
  // The hot key rows hold 0 here, which BuildTable replaces from kHotKeyDefaults.
  int64_t number;
  const wchar_t* text;
} kTable[kConfigKeyCount] = {
    {L"AutoLaunch", ConfigEx::kBool, 0, nullptr},
    {L"AsDefaultPlayer", ConfigEx::kBool, 1, nullptr},
    {L"CloseSelection", ConfigEx::kInt, 0, nullptr},
    {L"BindWeiboAccount", ConfigEx::kBool, 0, nullptr},
    {L"BindQQAccount", ConfigEx::kBool, 0, nullptr},
    {L"", ConfigEx::kNone, 0, nullptr},
    {L"", ConfigEx::kNone, 0, nullptr},
    {L"DownloadDirectory", ConfigEx::kText, 0, ConfigEx::kCallbackFolder},
    {L"CacheDirectory", ConfigEx::kText, 0, ConfigEx::kCallbackFolder},
    {L"LyricDirectory", ConfigEx::kText, 0, ConfigEx::kCallbackFolder},
    {L"SingerHeaderDirectory", ConfigEx::kText, 0, ConfigEx::kCallbackFolder},
    {L"ChannelPictureDirectory", ConfigEx::kText, 0, ConfigEx::kCallbackFolder},
    {L"SongListPictureDirectory", ConfigEx::kText, 0,
     ConfigEx::kCallbackFolder},
    {L"UserHeadCacheDirecotry", ConfigEx::kText, 0, ConfigEx::kCallbackFolder},
    {L"CacheLimitSizeInByte", ConfigEx::kInt64, 536870912, nullptr},
    {L"MaxDownloadingCount", ConfigEx::kInt, 4, nullptr},
    {L"MaxDownloadSpeedIndex", ConfigEx::kInt, 0, nullptr},
    {L"DownloadQualityLevel", ConfigEx::kInt, 3, nullptr},
    {L"PlayOnlineQualityLevel", ConfigEx::kInt, 3, nullptr},
    {L"DesktopLyricFont", ConfigEx::kText, 0, kDefaultFont},
    {L"DesktopLyrycSingleLine", ConfigEx::kBool, 0, nullptr},
    {L"DesktopLyricUnplayHistoryColorList", ConfigEx::kText, 0, nullptr},
    {L"DesktopLyricPlayedHistoryColorList", ConfigEx::kText, 0, nullptr},
    {L"DesktopLyricTransparent", ConfigEx::kInt, 0, nullptr},
    {L"DesktopLyricLock", ConfigEx::kBool, 0, nullptr},
    {L"DesktopLyricVisible", ConfigEx::kBool, 1, nullptr},
    {L"DesktopLyricWindowPosition", ConfigEx::kText, 0, kNoRect},
    {L"MakeLyricSaveDirectory", ConfigEx::kText, 0, ConfigEx::kCallbackFolder},
    {L"HotKeyPlayPause", ConfigEx::kInt64, 0, nullptr},
    {L"HotKeyPlayPrev", ConfigEx::kInt64, 0, nullptr},
    {L"HotKeyPlayNext", ConfigEx::kInt64, 0, nullptr},
    {L"HotKeyUpVolume", ConfigEx::kInt64, 0, nullptr},
    {L"HotKeyDownVolume", ConfigEx::kInt64, 0, nullptr},
    {L"HotKeyWIndowMode", ConfigEx::kInt64, 0, nullptr},
    {L"HotKeyDesktopLyricVisible", ConfigEx::kInt64, 0, nullptr},
    {L"HotKeyDesktopLyricLock", ConfigEx::kInt64, 0, nullptr},
    {L"EnableShutDownSystemTimer", ConfigEx::kBool, 0, nullptr},
    {L"TimeOfShutDownSystem", ConfigEx::kInt, 0, nullptr},
    {L"EnableStopPlayTimer", ConfigEx::kBool, 0, nullptr},
    {L"TimeOfStopPlay", ConfigEx::kInt, 0, nullptr},
    {L"ShutDownAfterDownloadFinish", ConfigEx::kBool, 0, nullptr},
    {L"PlayMode", ConfigEx::kInt, 0, nullptr},
    {L"SoundVolume", ConfigEx::kInt, 100, nullptr},
    {L"SoundVolumeMute", ConfigEx::kBool, 0, nullptr},
    {L"MyRadioExpand", ConfigEx::kBool, 1, nullptr},
    {L"CurrentPlayQueue", ConfigEx::kInt, 0, nullptr},
    {L"PlayProgress", ConfigEx::kText, 0, kDefaultPlayState},
    {L"ChannelProgress", ConfigEx::kText, 0, kDefaultPlayState},
    {L"MiniWindowPosition", ConfigEx::kText, 0, kNoRect},
    {L"UrlItemUpdateInterval", ConfigEx::kInt, 86400, nullptr},
    {L"LastStartTime", ConfigEx::kInt64, 0, nullptr},
    {L"EnableLogFile", ConfigEx::kBool, 0, nullptr},
    {L"MiniWindowShowList", ConfigEx::kBool, 1, nullptr},
    {L"LastCheckUpgradeTime", ConfigEx::kInt64, 0, nullptr},
    {L"AlertUpgradIntervalDay", ConfigEx::kInt, 0, nullptr},
};

// Holds the settings file's lock for one step.
class ScopedFileLock {
 public:
  // The file is borrowed, so it has to outlive the scope that holds the lock.
  explicit ScopedFileLock(AutoSaveFile* file) : file_(file) { file_->Lock(); }
  ~ScopedFileLock() { file_->Unlock(); }

 private:
  AutoSaveFile* file_;
};

// Follows wcstol: leading blanks and a sign are accepted, reading stops at the first other
// character, and a text without a number gives 0. So " 6 " gives 6 and "x" gives 0.
int WideToInt(const std::wstring& text) {
  return static_cast<int>(wcstol(text.c_str(), nullptr, 10));
}

// Only a forward slash counts as a separator already present. An empty folder becomes "/".
std::wstring WithSeparator(const std::wstring& folder) {
  if (!folder.empty() && folder.back() == L'/')
    return folder;
  return folder + L"/";
}

// Overrides the fields of |font| that |text| holds.
void ParseFont(const std::wstring& text, ConfigFont* font) {
  // Each field is tested on its own so that a short text leaves the later members as the caller
  // set them; GetFont relies on this to layer the stored text over the default.
  std::vector<std::wstring> fields;
  SplitString(text, L'|', &fields);
  if (fields.size() > 0)
    font->face = fields[0];
  if (fields.size() > 1)
    font->size = WideToInt(fields[1]);
  if (fields.size() > 2)
    font->weight = WideToInt(fields[2]);
  // Exactly "1" is true; other texts, "true" among them, are false.
  if (fields.size() > 3)
    font->italic = fields[3] == L"1";
  if (fields.size() > 4)
    font->flag2 = fields[4] == L"1";
  if (fields.size() > 5)
    font->flag3 = fields[5] == L"1";
}

}  // namespace

// Works as a marker, not a path: GetFolder compares the whole text with it, so a file that stores
// this word also gets the computed folder.
const wchar_t ConfigEx::kCallbackFolder[] = L"callback";

// The table is built here rather than in Load because entry() and the getters index entries_
// without a check, even before a file is loaded.
ConfigEx::ConfigEx() : largest_free_drive_(&GetLargestFreeDrive) {
  BuildTable();
}

ConfigEx::~ConfigEx() {}

// Copies kTable into entries_ and fills in the defaults that the table leaves out. The check for
// existing entries makes a second call do nothing.
void ConfigEx::BuildTable() {
  if (!entries_.empty())
    return;
  entries_.resize(kConfigKeyCount);
  for (int i = 0; i < kConfigKeyCount; ++i) {
    Entry& entry = entries_[i];
    entry.key = kTable[i].key;
    entry.type = kTable[i].type;
    int64_t number = kTable[i].number;
    if (i >= kFirstHotKey && i <= kLastHotKey)
      number = kHotKeyDefaults[i - kFirstHotKey];
    // All four defaults are filled whatever the key's type, so a getter of another type still has
    // a converted answer: SoundVolume gives true, 100, 100 and "100".
    entry.bool_default = number != 0;
    entry.int_default = static_cast<int>(number);
    entry.int64_default = number;
    entry.text_default =
        kTable[i].text ? kTable[i].text : base::Int64ToString16(number);
  }
  // The two colour rows have no text in the table, so the loop has just given them "0". The lists
  // replace it; the unplayed one becomes "4289440683|4294902015|4294967040".
  entries_[kConfigDesktopLyricUnplayHistoryColorList].text_default =
      ColorListToString(std::vector<uint32_t>(std::begin(kUnplayedColors),
                                              std::end(kUnplayedColors)));
  entries_[kConfigDesktopLyricPlayedHistoryColorList].text_default =
      ColorListToString(std::vector<uint32_t>(std::begin(kPlayedColors),
                                              std::end(kPlayedColors)));
  // The loop gave the reserved keys "0" as well; they are to answer an empty text.
  entries_[kConfigReserved5].text_default.clear();
  entries_[kConfigReserved6].text_default.clear();
}

const std::wstring& ConfigEx::KeyText(ConfigKey key) const {
  return entries_[key].key;
}

bool ConfigEx::Load(const std::wstring& ini_path) {
  // Set before reading and kept when reading fails, so that later writes still have a file object
  // to go to.
  file_ = new AutoSaveFile(ini_path, false);
  bool loaded;
  {
    // The inner block releases the lock before the applier is made below.
    ScopedFileLock lock(file_.get());
    loaded = file_->GetIniFile()->Load();
  }
  if (!loaded)
    return false;
  ConfigApply::GetInstance();
  return true;
}

// Before Load, and for the reserved keys, reads answer the defaults and
// writes are dropped.

bool ConfigEx::GetBool(ConfigKey key) {
  const Entry& e = entries_[key];
  if (!file_ || e.key.empty())
    return e.bool_default;
  ScopedFileLock lock(file_.get());
  // The value is read as a number and anything but 0 is true, so a stored 2 counts as true.
  return file_->GetIniFile()->GetInt(kQirvoConfigSection, e.key,
                                     e.bool_default ? 1 : 0) != 0;
}

int ConfigEx::GetInt(ConfigKey key) {
  const Entry& e = entries_[key];
  if (!file_ || e.key.empty())
    return e.int_default;
  ScopedFileLock lock(file_.get());
  return file_->GetIniFile()->GetInt(kQirvoConfigSection, e.key, e.int_default);
}

int64_t ConfigEx::GetInt64(ConfigKey key) {
  const Entry& e = entries_[key];
  if (!file_ || e.key.empty())
    return e.int64_default;
  ScopedFileLock lock(file_.get());
  return file_->ReadInt64(kQirvoConfigSection, e.key, e.int64_default);
}

std::wstring ConfigEx::GetString(ConfigKey key) {
  const Entry& e = entries_[key];
  if (!file_ || e.key.empty())
    return e.text_default;
  return file_->ReadString(kQirvoConfigSection, e.key, e.text_default);
}

void ConfigEx::SetBool(ConfigKey key, bool value) {
  if (file_ && !KeyText(key).empty())
    file_->WriteBool(KeyText(key), value);
}

void ConfigEx::SetInt(ConfigKey key, int value) {
  if (file_ && !KeyText(key).empty())
    file_->WriteInt(kQirvoConfigSection, KeyText(key), value);
}

// Written as decimal text, with a minus sign for negative values, which keeps the full 64-bit
// range.
void ConfigEx::SetInt64(ConfigKey key, int64_t value) {
  if (file_ && !KeyText(key).empty())
    file_->WriteString(kQirvoConfigSection, KeyText(key),
                       base::Int64ToString16(value));
}

void ConfigEx::SetString(ConfigKey key, const std::wstring& value) {
  if (file_ && !KeyText(key).empty())
    file_->WriteString(kQirvoConfigSection, KeyText(key), value);
}

// With use_default the stored value is ignored and the table's text is used. A stored folder comes
// back exactly as stored: it is neither made on disk nor given a separator, which is why
// CreateDefaultFolders passes parents through WithSeparator.
std::wstring ConfigEx::GetFolder(ConfigKey key, bool use_default) {
  std::wstring text = use_default ? entries_[key].text_default : GetString(key);
  if (text == kCallbackFolder)
    text = CreateDefaultFolders(key);
  return text;
}

// Builds the folder below its parent, which it gets through GetFolder and so may lead back here:
// lyrics ask for the cache, the cache for the download folder. The chain ends there, because the
// download folder depends on no other key; a new case must not form a circle. Parents are asked
// for with use_default false, so a stored parent moves its computed children even when the child's
// default was requested.
std::wstring ConfigEx::CreateDefaultFolders(ConfigKey key) {
  std::wstring folder;
  switch (key) {
    case kConfigDownloadDirectory: {
      std::wstring root = largest_free_drive_ ? largest_free_drive_() : L"";
      // Trailing slashes go first so that "/data/" gives "/data/Qirvo/" without a doubled
      // separator. An empty root gives "/Qirvo/".
      while (!root.empty() && root.back() == L'/')
        root.pop_back();
      folder = root + L"/Qirvo/";
      break;
    }
    case kConfigCacheDirectory:
      folder =
          WithSeparator(GetFolder(kConfigDownloadDirectory, false)) + L"Temp/";
      break;
    case kConfigLyricDirectory:
      folder =
          WithSeparator(GetFolder(kConfigCacheDirectory, false)) + L"Lyric/";
      break;
    case kConfigSingerHeaderDirectory:
      folder = WithSeparator(GetFolder(kConfigCacheDirectory, false)) +
               L"SingerHeader/";
      break;
    case kConfigChannelPictureDirectory:
      folder = WithSeparator(GetFolder(kConfigCacheDirectory, false)) +
               L"ChannelPicture/";
      break;
    case kConfigSongListPictureDirectory:
      folder = WithSeparator(GetFolder(kConfigCacheDirectory, false)) +
               L"SongListPicture/";
      break;
    case kConfigUserHeadCacheDirectory:
      folder = WithSeparator(GetFolder(kConfigCacheDirectory, false)) +
               L"UserHeadCache/";
      break;
    case kConfigMakeLyricSaveDirectory:
      folder = WithSeparator(GetFolder(kConfigDownloadDirectory, false)) +
               L"TLyrics/";
      break;
    default:
      // Keys that are not folders leave here, before the disk is touched.
      return std::wstring();
  }
  // A folder that cannot be made is still answered; its users find out.
  CreateDirectoryRecursive(folder);
  // Only the computed cache folder is hidden; one chosen by the user does not pass through here.
  if (key == kConfigCacheDirectory) {
    DWORD attributes = GetFileAttributesW(folder.c_str());
    // The hidden bit is added to the attributes just read so the others survive. If they could not
    // be read, nothing is set.
    if (attributes != INVALID_FILE_ATTRIBUTES)
      SetFileAttributesW(folder.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN);
  }
  return folder;
}

ConfigFont ConfigEx::GetFont(bool use_default) {
  const std::wstring& default_text =
      entries_[kConfigDesktopLyricFont].text_default;
  // The default is parsed first and the stored text over it: a stored "Arial|30" gives that face
  // and size with the default's weight of 700.
  ConfigFont font;
  // Fields a stored text lacks keep the default's.
  ParseFont(default_text, &font);
  if (!use_default)
    ParseFont(GetString(kConfigDesktopLyricFont), &font);
  return font;
}

void ConfigEx::SetFont(const ConfigFont& font) {
  std::wstring text = base::StringPrintf(
      L"%s|%d|%d|%d|%d|%d", font.face.c_str(), font.size, font.weight,
      font.italic ? 1 : 0, font.flag2 ? 1 : 0, font.flag3 ? 1 : 0);
  // The cut falls at the end of the text, so a very long face pushes out the numbers after it, and
  // GetFont then takes those from the default.
  if (text.size() > kMaxFontText)
    text.resize(kMaxFontText);
  SetString(kConfigDesktopLyricFont, text);
}

ConfigRect ConfigEx::GetRect(ConfigKey key) {
  ConfigRect rect;
  std::vector<std::wstring> fields;
  SplitString(GetString(key), L'|', &fields);
  // Exactly four fields are required. With any other count the rectangle keeps -1 on all sides
  // rather than being partly filled.
  if (fields.size() == 4) {
    rect.left = WideToInt(fields[0]);
    rect.top = WideToInt(fields[1]);
    rect.right = WideToInt(fields[2]);
    rect.bottom = WideToInt(fields[3]);
  }
  return rect;
}

void ConfigEx::SetRect(ConfigKey key, const ConfigRect& rect) {
  SetString(key, base::StringPrintf(L"%d|%d|%d|%d", rect.left, rect.top,
                                    rect.right, rect.bottom));
}

// Each piece gives one colour, so positions are kept: a piece without a number becomes 0 instead
// of being skipped.
std::vector<uint32_t> ConfigEx::GetColorList(ConfigKey key, bool use_default) {
  std::wstring text = use_default ? entries_[key].text_default : GetString(key);
  std::vector<std::wstring> pieces;
  SplitString(text, L'|', &pieces);
  std::vector<uint32_t> colors;
  for (const std::wstring& piece : pieces) {
    // An unsigned decimal number with an optional sign; "-" negates.
    colors.push_back(
        static_cast<uint32_t>(wcstoul(piece.c_str(), nullptr, 10)));
  }
  return colors;
}

void ConfigEx::SetColorList(ConfigKey key,
                            const std::vector<uint32_t>& colors) {
  SetString(key, ColorListToString(colors));
}

// static
std::wstring ConfigEx::ColorListToString(const std::vector<uint32_t>& colors) {
  std::wstring text;
  for (size_t i = 0; i < colors.size(); ++i) {
    // Separators go between colours only, so an empty list gives an empty text and a single colour
    // has no bar.
    if (i > 0)
      text += L"|";
    text += base::UintToString16(colors[i]);
  }
  return text;
}

void ConfigEx::SetLargestFreeDriveProviderForTesting(
    std::function<std::wstring()> provider) {
  // Asked anew each time a default download folder is computed, so a replacement takes effect at
  // the next request.
  largest_free_drive_ = std::move(provider);
}
