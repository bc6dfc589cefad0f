/*
 * Rebuilds desktop entries and MIME defaults from what the registry holds now, using a change
 * notice only to decide what to look at again. KeyChanged holds the lock for the whole run and
 * calls SyncAutostart, SyncMimeType or both. SyncMimeType finds the current claim, releases the
 * type from other marked entries, and only then takes it for the claimed one. The state lives in
 * the files themselves: marker keys tell which entries may be touched, and the backup list
 * remembers replaced defaults.
 */
#include "platform/shell/desktop_mirror.h"

#include <dirent.h>
#include <unistd.h>
#include <wchar.h>

#include <set>

#include "platform/kernel/text.h"
#include "platform/registry.h"
#include "platform/shell/desktop_exec.h"
#include "platform/shell/key_file.h"
#include "platform/shell/xdg_folders.h"

namespace platform {
namespace shell {

namespace {

using platform::kernel::WideToUtf8;

// Kept as components so that KeyChanged can compare a path piece by piece; its limit of 5 is the
// length of this array.
const wchar_t* const kRunPath[] = {L"Software", L"Microsoft", L"Windows",
                                   L"CurrentVersion", L"Run"};
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

const char kEntryGroup[] = "Desktop Entry";
const char kDefaultsGroup[] = "Default Applications";
const char kBackupGroup[] = "Previous Defaults";
// Marker keys: the mirror changes only files that carry one.
const char kRunMarker[] = "X-Platform-Registry-Run";
const char kClassesMarker[] = "X-Platform-Registry-Classes";

// The audio MIME types of the extensions the platform's players register,
// as the shared MIME database names them.
const struct {
  const wchar_t* extension;
  const char* type;
} kAudioTypes[] = {
    {L".mp1", "audio/mpeg"},       {L".mp2", "audio/mp2"},
    {L".mp3", "audio/mpeg"},       {L".m4a", "audio/mp4"},
    {L".m3u", "audio/x-mpegurl"},  {L".wma", "audio/x-ms-wma"},
    {L".wav", "audio/x-wav"},      {L".ogg", "audio/ogg"},
    {L".aac", "audio/aac"},        {L".ape", "audio/x-ape"},
    {L".flac", "audio/flac"},      {L".mpc", "audio/x-musepack"},
    {L".mp+", "audio/x-musepack"}, {L".aif", "audio/x-aiff"},
    {L".aiff", "audio/x-aiff"},    {L".aifc", "audio/x-aifc"},
    {L".mid", "audio/midi"},       {L".midi", "audio/midi"},
    {L".rmi", "audio/midi"},       {L".snd", "audio/basic"},
    {L".au", "audio/basic"},       {L".ac3", "audio/ac3"},
    {L".a52", "audio/ac3"},        {L".dts", "audio/vnd.dts"},
};

// Registry key names ignore case, so ".MP3" has to match the table's ".mp3".
bool SameName(const std::wstring& a, const wchar_t* b) {
  return wcscasecmp(a.c_str(), b) == 0;
}

// A text value of the key at |path| below |root|; empty when missing.
std::wstring ReadText(HKEY root, const std::wstring& path, LPCWSTR name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS) {
    return std::wstring();
  }
  DWORD type = 0;
  DWORD size = 0;
  std::wstring text;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) ==
          ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
    // Sizes count two bytes per WCHAR (platform/registry.h).
    std::wstring buffer(size / 2 + 1, L'\0');
    if (RegQueryValueExW(key, name, nullptr, &type,
                         reinterpret_cast<LPBYTE>(&buffer[0]),
                         &size) == ERROR_SUCCESS) {
      // Going through c_str() cuts at the first null, dropping the stored terminator and the spare
      // character: "abc" stored with its terminator counts 8 bytes, gets a buffer of 5 characters
      // and returns 3.
      text = buffer.c_str();
    }
  }
  RegCloseKey(key);
  return text;
}

// A desktop file id for |name|: lower-case letters, digits, '-', '_' and
// '.', anything else as '_'.
std::string FileIdFor(const std::wstring& name) {
  // Works on UTF-8 bytes, so a two-byte letter becomes two underscores; "My App" gives
  // my_app.desktop.
  std::string id;
  for (char c : WideToUtf8(name)) {
    if (c >= 'A' && c <= 'Z')
      id += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
             c == '_' || c == '.')
      id += c;
    else
      id += '_';
  }
  return id + ".desktop";
}

std::string FirstId(const std::string& list) {
  // Without a ';' find gives npos and substr returns the whole text, so "a.desktop" and
  // "a.desktop;b.desktop;" both answer a.desktop.
  return list.substr(0, list.find(';'));
}

std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> items;
  size_t begin = 0;
  while (begin < list.size()) {
    size_t end = list.find(';', begin);
    if (end == std::string::npos)
      end = list.size();
    // Empty items are dropped: "a;;b;" gives a and b.
    if (end > begin)
      items.push_back(list.substr(begin, end - begin));
    begin = end + 1;
  }
  return items;
}

// Ends each item with ';', the last one too, as desktop entry lists are written; no items give an
// empty text.
std::string JoinList(const std::vector<std::string>& items) {
  std::string list;
  for (const std::string& item : items)
    list += item + ";";
  return list;
}

// The files of |folder| named *.desktop that carry |marker|.
std::vector<std::string> MarkedEntries(const std::string& folder,
                                       const char* marker) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  // A folder that can't be opened counts as having no entries.
  if (!dir)
    return names;
  while (struct dirent* item = readdir(dir)) {
    std::string name = item->d_name;
    // The size test comes first because size() - 8 would wrap around for shorter names; it also
    // rejects a file called just ".desktop".
    if (name.size() <= 8 || name.compare(name.size() - 8, 8, ".desktop") != 0)
      continue;
    KeyFile entry;
    std::string value;
    if (entry.Load(folder + "/" + name) &&
        entry.Get(kEntryGroup, marker, &value)) {
      names.push_back(name);
    }
  }
  closedir(dir);
  return names;
}

// Writes |entry| to |path| when its text differs from the file's.
void SaveIfChanged(const KeyFile& entry, const std::string& path) {
  KeyFile old;
  // When the old file can't be loaded the texts are not compared and the entry is saved.
  if (old.Load(path) && old.Text() == entry.Text())
    return;
  entry.Save(path);
}

std::string ApplicationsFolder() {
  return XdgDataHome() + "/applications";
}

std::string MimeAppsPath() {
  return XdgConfigHome() + "/mimeapps.list";
}

std::string BackupPath() {
  return XdgConfigHome() + "/qirvo/mimeapps-backup.list";
}

}  // namespace

// static
DesktopMirror* DesktopMirror::Get() {
  // Created on first use and kept until the process ends, so no destructor runs at exit while
  // another thread may still report a change.
  static DesktopMirror* mirror = new DesktopMirror;
  return mirror;
}

void DesktopMirror::KeyChanged(Root root,
                               const std::vector<std::wstring>& path) {
  std::lock_guard<std::mutex> hold(lock_);
  // Shorter paths count when they are a prefix of the Run path, as deleting a parent key takes Run
  // with it. {Software, Microsoft} syncs; a path ending in RunOnce fails on its fifth component.
  if (root == Root::kCurrentUser && path.size() <= 5) {
    bool on_run_path = true;
    for (size_t i = 0; i < path.size(); ++i)
      on_run_path = on_run_path && SameName(path[i], kRunPath[i]);
    if (on_run_path)
      SyncAutostart();
  }

  // The path below the classes: HKCR\x, or HKCU/HKLM\Software\Classes\x.
  size_t skip = 0;
  if (root != Root::kClassesRoot) {
    if (path.size() < 2 || !SameName(path[0], L"Software") ||
        !SameName(path[1], L"Classes")) {
      return;
    }
    skip = 2;
  }
  // A set, because extensions share types: a change of the whole classes key finds .aif and .aiff,
  // but audio/x-aiff is synced once.
  std::set<std::string> types;
  for (const auto& row : kAudioTypes) {
    // A path that ends at the classes key itself concerns each row. Otherwise only the component
    // right below it is compared, so a change deeper under an extension key counts as well.
    if (path.size() == skip || SameName(path[skip], row.extension))
      types.insert(row.type);
  }
  for (const std::string& type : types)
    SyncMimeType(type);
}

// Writes an entry for each usable Run value, then deletes the marked entries that no value
// accounts for. If the Run key can't be opened, wanted stays empty and that last step clears all
// marked entries.
void DesktopMirror::SyncAutostart() {
  const std::string folder = XdgConfigHome() + "/autostart";
  std::set<std::string> wanted;
  HKEY run = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, &run) ==
      ERROR_SUCCESS) {
    std::vector<std::wstring> names;
    for (DWORD index = 0;; ++index) {
      wchar_t name[16384];
      // Set again on each pass, since the call replaces it with the length of the name it found.
      // Value names have at most 16383 characters, which leaves room for the terminator.
      DWORD length = 16384;
      if (RegEnumValueW(run, index, name, &length, nullptr, nullptr, nullptr,
                        nullptr) != ERROR_SUCCESS) {
        break;
      }
      names.push_back(std::wstring(name, length));
    }
    RegCloseKey(run);
    for (const std::wstring& name : names) {
      std::wstring command = ReadText(HKEY_CURRENT_USER, kRunKey, name.c_str());
      // The key's unnamed default value has no name to build a file from, and an empty or non-text
      // command has nothing to start.
      if (name.empty() || command.empty())
        continue;
      const std::string file = FileIdFor(name);
      const std::string path = folder + "/" + file;
      KeyFile old;
      std::string marker;
      if (!old.Load(path) ||
          (!old.Text().empty() && !old.Get(kEntryGroup, kRunMarker, &marker)))
        continue;  // someone else's entry of that name stays as it is
      // Recorded only after the ownership check and before saving, so the clean-up below spares
      // the entry even when its text was already up to date.
      wanted.insert(file);
      KeyFile entry;
      const std::string escaped_name = EscapeDesktopString(WideToUtf8(name));
      entry.Set(kEntryGroup, "Type", "Application");
      entry.Set(kEntryGroup, "Name", escaped_name);
      entry.Set(kEntryGroup, "Exec",
                EscapeDesktopString(ExecFromCommandLine(command)));
      entry.Set(kEntryGroup, "Terminal", "false");
      // Only the presence of this key is tested; its value is the name as it stands in the Name
      // line.
      entry.Set(kEntryGroup, kRunMarker, escaped_name);
      SaveIfChanged(entry, path);
    }
  }
  // Runs after the writing loop because it needs the complete wanted set; files without the marker
  // are never listed here.
  for (const std::string& file : MarkedEntries(folder, kRunMarker)) {
    if (!wanted.count(file))
      unlink((folder + "/" + file).c_str());
  }
}

// Goes through the table in order, so for audio/mpeg a working .mp1 claim wins over .mp3. An
// extension without a ProgID, or whose ProgID has no open command, is passed over rather than
// ending the search.
bool DesktopMirror::FindClaim(const std::string& type, Claim* claim) {
  for (const auto& row : kAudioTypes) {
    if (type != row.type)
      continue;
    std::wstring prog_id = ReadText(HKEY_CLASSES_ROOT, row.extension, nullptr);
    if (prog_id.empty())
      continue;
    std::wstring command = ReadText(
        HKEY_CLASSES_ROOT, prog_id + L"\\shell\\open\\command", nullptr);
    std::wstring program = ProgramOfCommandLine(command);
    if (program.empty())
      continue;
    // With no separator find_last_of gives npos, and adding 1 wraps to 0, which keeps the whole
    // text. /opt/qirvo/Qirvo gives Qirvo and so the entry qirvo.desktop.
    std::wstring base = program.substr(program.find_last_of(L"/\\") + 1);
    std::wstring name = ReadText(HKEY_CLASSES_ROOT, prog_id + L"\\shell\\open",
                                 L"FriendlyAppName");
    // The id comes from the program, not the ProgID, so several ProgIDs that open with one program
    // share one entry and their types gather in its MimeType list.
    claim->entry_id = FileIdFor(base);
    claim->name = WideToUtf8(name.empty() ? base : name);
    claim->exec = ExecFromCommandLine(command);
    return true;
  }
  return false;
}

// Releasing comes before taking: it puts the earlier default back, so TakeType then saves that one
// in the backup. The other way round, the mirror's own old entry would be saved as the previous
// default.
void DesktopMirror::SyncMimeType(const std::string& type) {
  Claim claim;
  bool claimed = FindClaim(type, &claim);
  for (const std::string& id :
       MarkedEntries(ApplicationsFolder(), kClassesMarker)) {
    // The claimed entry keeps the type; releasing it here would restore the old default only to
    // replace it again.
    if (claimed && id == claim.entry_id)
      continue;
    KeyFile entry;
    std::string types;
    entry.Load(ApplicationsFolder() + "/" + id);
    entry.Get(kEntryGroup, "MimeType", &types);
    for (const std::string& held : SplitList(types)) {
      if (held == type)
        ReleaseType(type, id);
    }
  }
  if (claimed)
    TakeType(type, claim);
}

void DesktopMirror::TakeType(const std::string& type, const Claim& claim) {
  const std::string path = ApplicationsFolder() + "/" + claim.entry_id;
  KeyFile entry;
  std::string value;
  if (!entry.Load(path) || (!entry.Text().empty() &&
                            !entry.Get(kEntryGroup, kClassesMarker, &value)))
    return;  // a desktop entry of that name that is not ours
  // Types taken earlier through other extensions are carried over; the new one is added at the end
  // unless it is listed already.
  std::string types;
  entry.Get(kEntryGroup, "MimeType", &types);
  std::vector<std::string> list = SplitList(types);
  bool listed = false;
  for (const std::string& held : list)
    listed = listed || held == type;
  if (!listed)
    list.push_back(type);
  // Built anew instead of edited, so Name and Exec follow the present command and only the type
  // list survives from the old file.
  KeyFile fresh;
  fresh.Set(kEntryGroup, "Type", "Application");
  fresh.Set(kEntryGroup, "Name", EscapeDesktopString(claim.name));
  fresh.Set(kEntryGroup, "Exec", EscapeDesktopString(claim.exec));
  fresh.Set(kEntryGroup, "Terminal", "false");
  // The entry serves the file types; it is no menu item.
  fresh.Set(kEntryGroup, "NoDisplay", "true");
  fresh.Set(kEntryGroup, "MimeType", JoinList(list));
  fresh.Set(kEntryGroup, kClassesMarker, "true");
  SaveIfChanged(fresh, path);

  KeyFile defaults;
  if (!defaults.Load(MimeAppsPath()))
    return;
  std::string current;
  defaults.Get(kDefaultsGroup, type, &current);
  if (FirstId(current) == claim.entry_id)
    return;  // already ours: the kept previous default stays as it is
  KeyFile backup;
  if (!backup.Load(BackupPath()))
    return;
  // The backup must be on disk before the default is replaced; if saving it fails, the user's
  // default stays. With no default so far an empty text is stored, which ReleaseType reads as
  // nothing to restore.
  backup.Set(kBackupGroup, type, current);
  if (!backup.Save(BackupPath()))
    return;
  defaults.Set(kDefaultsGroup, type, claim.entry_id + ";");
  defaults.Save(MimeAppsPath());
}

void DesktopMirror::ReleaseType(const std::string& type,
                                const std::string& entry_id) {
  KeyFile defaults;
  KeyFile backup;
  if (defaults.Load(MimeAppsPath()) && backup.Load(BackupPath())) {
    std::string current;
    std::string previous;
    defaults.Get(kDefaultsGroup, type, &current);
    bool kept = backup.Get(kBackupGroup, type, &previous);
    // A default the user chose since is left alone.
    if (FirstId(current) == entry_id) {
      // A previous default is restored only if it names some other entry; else the key is removed,
      // so the list doesn't go on naming an entry that may be deleted below.
      if (kept && !previous.empty() && FirstId(previous) != entry_id)
        defaults.Set(kDefaultsGroup, type, previous);
      else
        defaults.Remove(kDefaultsGroup, type);
      defaults.Save(MimeAppsPath());
    }
    // Dropped even when the user's own choice was kept, so that the next claim saves the default
    // of its own moment.
    if (kept && backup.Remove(kBackupGroup, type))
      backup.Save(BackupPath());
  }

  const std::string path = ApplicationsFolder() + "/" + entry_id;
  KeyFile entry;
  std::string types;
  if (!entry.Load(path))
    return;
  entry.Get(kEntryGroup, "MimeType", &types);
  std::vector<std::string> left;
  for (const std::string& held : SplitList(types)) {
    if (held != type)
      left.push_back(held);
  }
  // An entry that serves no more types is deleted; otherwise it stays for the rest, as with
  // audio/flac after audio/mpeg is released.
  if (left.empty()) {
    unlink(path.c_str());
    return;
  }
  entry.Set(kEntryGroup, "MimeType", JoinList(left));
  entry.Save(path);
}

}  // namespace shell
}  // namespace platform
