/*
 * Writes the registry entries that make the program the opener of its flagged audio types, and
 * takes them back. SetDefaultPlayer drives both directions: turning on writes the ProgIDs and
 * Explorer entries, then points the extension keys at them, while turning off restores the
 * extension keys before the ProgIDs are deleted. The application's own registration is a separate
 * path that shares only the open verb. Both directions rebuild the same names from the file type
 * row and the program path, so a changed name or executable file name would leave earlier entries
 * unrecognised.
 */
#include "core/Config/register_util.h"

#include "base/registry.h"
#include "common/path_util.h"

namespace {

const REGSAM kAccess = KEY_ALL_ACCESS;
// The backup value lies in the same key as the value it saves. These two names must stay the same
// between runs, or a backup taken earlier is no longer found on removal.
const wchar_t kFileTypeBackup[] = L"QirvoFileTypeBackup";
const wchar_t kProgIdBackup[] = L"QirvoProgidBack";

// Opens |subkey| below |root|, creating it when it is missing.
bool OpenOrCreate(base::win::RegKey* key, HKEY root, const wchar_t* subkey) {
  // Create runs only after Open has failed, so an existing key keeps its values and subkeys.
  return key->Open(root, subkey, kAccess) == ERROR_SUCCESS ||
         key->Create(root, subkey, kAccess) == ERROR_SUCCESS;
}

// A missing value and an empty one look the same to the caller. Code that must tell them apart
// calls ReadValue and checks its result.
std::wstring ReadOrEmpty(const base::win::RegKey& key, const wchar_t* name) {
  std::wstring value;
  key.ReadValue(name, &value);
  return value;
}

// Zero bytes of REG_SZ leave a value that exists and reads as an empty string, which is not the
// same as deleting it.
bool WriteEmptyString(base::win::RegKey* key, const wchar_t* name) {
  return key->WriteValue(name, nullptr, 0, REG_SZ) == ERROR_SUCCESS;
}

}  // namespace

// The array size is fixed at 30: with fewer rows the rest would hold null pointers, and with more
// it would not compile. The icon index is text because it is appended to the program path as it
// stands. Setting the flag on another row brings it into association, removal and the
// default-player check at once.
const RegisterUtil::FileType RegisterUtil::kFileTypes[30] = {
    {L"MP1", L"MPEG Audio Layer 1压缩音频文件", L"1", false},
    {L"MP2", L"MPEG Audio Layer 2压缩音频文件", L"1", false},
    {L"MP3", L"MPEG Audio Layer 3压缩音频文件", L"3", true},
    {L"MP4", L"MP4压缩音频文件", L"1", false},
    {L"M4A", L"M4A压缩音频文件", L"5", true},
    {L"M3U", L"Winamp播放列表", L"1", false},
    {L"WMA", L"Windows音频文件", L"7", true},
    {L"WAV", L"Windows波形文件", L"6", true},
    {L"OGG", L"Ogg Vorbis 音频压缩文件", L"8", false},
    {L"AAC", L"AAC压缩音频文件", L"1", false},
    {L"AA", L"AA压缩音频文件", L"1", false},
    {L"APE", L"APE无损音频压缩文件", L"2", true},
    {L"FLAC", L"FLAC无损音频压缩文件", L"4", true},
    {L"FLA", L"FLA无损音频压缩文件", L"4", false},
    {L"CUE", L"CUE音频索引文件", L"8", true},
    {L"CDA", L"CD音轨文件", L"1", false},
    {L"MPC", L"MusePack压缩音频文件", L"1", false},
    {L"MP+", L"MusePack压缩音频文件", L"1", false},
    {L"AIF", L"音频互交换文件", L"1", false},
    {L"AIFC", L"AIF压缩文件", L"1", false},
    {L"AIFF", L"音频互交换文件", L"1", false},
    {L"MID", L"MIDI音频文件", L"1", false},
    {L"MIDI", L"MIDI音频文件", L"1", false},
    {L"RMI", L"MIDI乐器序列文件", L"1", false},
    {L"SND", L"MAC音频文件", L"1", false},
    {L"AU", L"AU压缩音频文件", L"1", false},
    {L"AC3", L"Doldy压缩音频文件", L"1", false},
    {L"A52", L"Doldy压缩音频文件", L"1", false},
    {L"DTS", L"DTS压缩音频文件", L"1", false},
    {L"DTSWAV", L"DTSWAV压缩音频文件", L"1", false},
};
const size_t RegisterUtil::kFileTypeCount =
    sizeof(RegisterUtil::kFileTypes) / sizeof(RegisterUtil::kFileTypes[0]);

// The closing backslash lets a key name be appended directly. Calls for HKEY_CLASSES_ROOT pass an
// empty prefix instead, since the names lie directly below that root.
const wchar_t RegisterUtil::kClassesPrefix[] = L"Software\\Classes\\";
const wchar_t RegisterUtil::kFileExtsPath[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\";

RegisterUtil::RegisterUtil() : program_path_(GetModuleFilePath()) {}

RegisterUtil::~RegisterUtil() {}

std::wstring RegisterUtil::program_file_name() const {
  // Accepts both kinds of slash, so "/opt/app/Player" gives "Player". A path without any slash is
  // returned whole.
  size_t slash = program_path_.find_last_of(L"/\\");
  return slash == std::wstring::npos ? program_path_
                                     : program_path_.substr(slash + 1);
}

void RegisterUtil::SetProgramPathForTesting(const std::wstring& path) {
  program_path_ = path;
}

// The program path and the file placeholder are each quoted, so a space in either does not split
// the command line.
std::wstring RegisterUtil::OpenCommand() const {
  // Switches start with "--" here, so the file reaches the program as the
  // value of its "open" switch.
  return L"\"" + program_path_ + L"\" --Open=\"%1\"";
}

// static
std::wstring RegisterUtil::MakeExtensionKey(const std::wstring& extension) {
  // "MP3" and ".MP3" both give ".MP3", so callers may pass either form.
  if (!extension.empty() && extension[0] == L'.')
    return extension;
  return L"." + extension;
}

// static
std::wstring RegisterUtil::MakeProgId(const std::wstring& extension) {
  // The dot comes from the extension key, so "FLAC" and ".FLAC" give the same ProgID. Letter case
  // is kept, which matters because the comparisons with registry values are case-sensitive.
  return L"Qirvo" + MakeExtensionKey(extension);
}

bool RegisterUtil::RegisterApplication() {
  // The shell's list of applications always exists on a desktop; a fresh
  // registry here may not have it yet.
  base::win::RegKey applications;
  if (!OpenOrCreate(&applications, HKEY_CLASSES_ROOT, L"Applications"))
    return false;
  base::win::RegKey application;
  std::wstring name = program_file_name();
  // The key is looked up by file name alone, so a program of the same name in another folder also
  // counts as registered and its command stays. UnregisterApplication has to run first for a new
  // path to be written.
  if (application.Open(applications.Handle(), name.c_str(), kAccess) ==
      ERROR_SUCCESS)
    return true;  // An existing registration is left as it is.
  if (application.Create(applications.Handle(), name.c_str(), kAccess) !=
      ERROR_SUCCESS)
    return false;
  return WriteOpenVerb(&application);
}

bool RegisterUtil::UnregisterApplication() {
  base::win::RegKey applications;
  if (applications.Open(HKEY_CLASSES_ROOT, L"Applications", kAccess) !=
      ERROR_SUCCESS)
    return false;
  // Only the program's own subkey goes; the shared Applications key stays for other programs. The
  // result tells that Applications could be opened, not that something was deleted.
  DeleteKeyTree(applications.Handle(), program_file_name());
  return true;
}

// Builds Shell\Open\Command below the given key, which is either the application's key or a
// ProgID, so both start the program the same way. False means that a key could not be opened or
// created; the results of the value writes are not part of it.
bool RegisterUtil::WriteOpenVerb(base::win::RegKey* key) {
  base::win::RegKey shell;
  if (!OpenOrCreate(&shell, key->Handle(), L"Shell"))
    return false;
  base::win::RegKey open;
  if (!OpenOrCreate(&open, shell.Handle(), L"Open"))
    return false;
  // A null name addresses the key's default value, which the shell shows as the menu text. The
  // ampersand marks the letter that selects the entry.
  open.WriteValueString(nullptr, L"使用 Qirvo 播放(&O)");
  open.WriteValueString(L"FriendlyAppName", L"Qirvo音乐播放器");
  base::win::RegKey command;
  if (!OpenOrCreate(&command, open.Handle(), L"Command"))
    return false;
  command.WriteValueString(nullptr, OpenCommand().c_str());
  return true;
}

// The prefix decides where the ProgID lies: empty for HKEY_CLASSES_ROOT, kClassesPrefix for a
// per-user or machine root. The existing key is reused, so a repeated call refreshes the
// description, icon and command in place.
bool RegisterUtil::WriteProgId(HKEY root,
                               const FileType& row,
                               const std::wstring& prefix) {
  base::win::RegKey prog_id;
  std::wstring path = prefix + MakeProgId(row.extension);
  if (!OpenOrCreate(&prog_id, root, path.c_str()))
    return false;
  prog_id.WriteValueString(nullptr, row.description);
  base::win::RegKey icon;
  if (!OpenOrCreate(&icon, prog_id.Handle(), L"DefaultIcon"))
    return false;
  // The shell reads this as a file and an icon number: path "/opt/app/Player" and index "3" give
  // "/opt/app/Player,3".
  std::wstring icon_text = program_path_ + L"," + row.icon_index;
  icon.WriteValueString(nullptr, icon_text.c_str());
  return WriteOpenVerb(&prog_id);
}

void RegisterUtil::DeleteProgId(const std::wstring& prefix,
                                const FileType& row,
                                HKEY root) {
  DeleteKeyTree(root, prefix + MakeProgId(row.extension));
}

void RegisterUtil::DeleteKeyTree(HKEY root, const std::wstring& path) {
  DeleteKeyTree(root, path, 0);
}

// RegDeleteKeyW refuses a key that still has subkeys, so the tree is emptied from the bottom up.
// For a ProgID holding Shell\Open\Command, depth 0 meets Shell, depth 1 meets Open and depth 2
// deletes Command. Open and Shell then go as the calls return, and the ProgID itself goes last. A
// path that cannot be opened is silently left alone.
void RegisterUtil::DeleteKeyTree(HKEY root,
                                 const std::wstring& path,
                                 int depth) {
  base::win::RegKey key;
  if (key.Open(root, path.c_str(), kAccess) != ERROR_SUCCESS)
    return;
  DWORD count = 0;
  RegQueryInfoKeyW(key.Handle(), nullptr, nullptr, nullptr, &count, nullptr,
                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  // Counts down because deleting a subkey shifts the ones after it; counting up would skip some.
  for (DWORD index = count; index-- > 0;) {
    wchar_t name[513];
    // Reset in each round: RegEnumKeyExW takes the buffer size here and overwrites it with the
    // length of the name.
    DWORD length = 513;
    if (RegEnumKeyExW(key.Handle(), index, name, &length, nullptr, nullptr,
                      nullptr, nullptr) != ERROR_SUCCESS)
      continue;
    std::wstring child = path + L"\\" + name;
    DWORD grandchildren = 0;
    {
      // The inner block closes this handle before the child is deleted below.
      base::win::RegKey child_key;
      if (child_key.Open(root, child.c_str(), kAccess) == ERROR_SUCCESS) {
        RegQueryInfoKeyW(child_key.Handle(), nullptr, nullptr, nullptr,
                         &grandchildren, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr);
      }
    }
    // The recursive call empties the child but leaves the child key itself, which the next
    // statement deletes.
    if (grandchildren > 0)
      DeleteKeyTree(root, child, depth + 1);
    RegDeleteKeyW(root, child.c_str());
  }
  // Only the outermost call deletes its own path, since deeper keys are deleted by their parent's
  // loop. The handle is closed first, so the key is not held open during its deletion.
  if (depth == 0) {
    key.Close();
    RegDeleteKeyW(root, path.c_str());
  }
}

// Writes the ProgIDs and Explorer's entries but not the default values of the extension keys.
// IsDefaultPlayer reads those, so this call alone does not turn it true; SetDefaultPlayer adds
// them through BackupFileTypes.
bool RegisterUtil::AssociateAllTypes() {
  for (const FileType& row : kFileTypes) {
    if (!row.default_player)
      continue;
    WriteProgId(HKEY_CLASSES_ROOT, row, std::wstring());
    WriteProgId(HKEY_CURRENT_USER, row, kClassesPrefix);
    AssociateExplorerFileExt(row);
  }
  return true;
}

bool RegisterUtil::DisassociateAllTypes() {
  for (const FileType& row : kFileTypes) {
    if (!row.default_player)
      continue;
    DeleteProgId(std::wstring(), row, HKEY_CLASSES_ROOT);
    DeleteProgId(kClassesPrefix, row, HKEY_CURRENT_USER);
    // Association writes no ProgID directly under this root, but one found there is removed too. A
    // missing key is no error, as DeleteKeyTree returns at once.
    DeleteProgId(kClassesPrefix, row, HKEY_LOCAL_MACHINE);
    RestoreExplorerFileExt(row);
  }
  return true;
}

// Looks only at the per-user extension keys, not at Explorer's UserChoice or the other roots. One
// flagged type taken by another player is enough for false: six matches out of seven do not count
// as default.
bool RegisterUtil::IsDefaultPlayer() {
  int flagged = 0;
  int ours = 0;
  for (const FileType& row : kFileTypes) {
    if (!row.default_player)
      continue;
    ++flagged;
    base::win::RegKey key;
    std::wstring path = kClassesPrefix + MakeExtensionKey(row.extension);
    std::wstring value;
    if (key.Open(HKEY_CURRENT_USER, path.c_str(), kAccess) == ERROR_SUCCESS &&
        key.ReadValue(nullptr, &value) == ERROR_SUCCESS &&
        value == MakeProgId(row.extension))
      ++ours;
  }
  return flagged == ours;
}

void RegisterUtil::SetDefaultPlayer(bool set) {
  // One pass of each kind: a second association pass would take the
  // program's own choice for the user's previous one, and a second removal
  // pass would wipe the choice the first one restored.
  if (set) {
    // The ProgIDs come first, so that an extension key is not pointed at one that has yet to be
    // written.
    AssociateAllTypes();
    for (const FileType& row : kFileTypes) {
      if (!row.default_player)
        continue;
      BackupFileTypes(row, HKEY_CLASSES_ROOT, std::wstring());
      BackupFileTypes(row, HKEY_CURRENT_USER, kClassesPrefix);
    }
    return;
  }
  for (const FileType& row : kFileTypes) {
    if (!row.default_player)
      continue;
    // Runs before the ProgIDs are deleted, for the same reason in reverse. Both calls visit
    // HKEY_CLASSES_ROOT; once the first has put back another player's name there, the second no
    // longer finds our ProgID and changes nothing.
    RestoreFileTypes(row, std::wstring());
    RestoreFileTypes(row, kClassesPrefix);
  }
  DisassociateAllTypes();
}

// Saves what the extension key named and then names our ProgID. With "Other.mp3" as the old
// default, the first call stores it as the backup. A second call finds our ProgID and stops, so
// the backup still says "Other.mp3". A key without a default value gets no backup, which
// RestoreFileTypeValue later turns into an empty default.
bool RegisterUtil::BackupFileTypes(const FileType& row,
                                   HKEY root,
                                   const std::wstring& prefix) {
  std::wstring prog_id = MakeProgId(row.extension);
  std::wstring path = prefix + MakeExtensionKey(row.extension);
  base::win::RegKey key;
  if (key.Open(root, path.c_str(), kAccess) == ERROR_SUCCESS) {
    std::wstring current;
    if (key.ReadValue(nullptr, &current) == ERROR_SUCCESS) {
      // A substring match: a longer value that contains our ProgID also counts as ours and is left
      // unchanged, although IsDefaultPlayer would not accept it.
      if (current.find(prog_id) != std::wstring::npos)
        return true;
      key.WriteValueString(kFileTypeBackup, current.c_str());
    }
  } else if (key.Create(root, path.c_str(), kAccess) != ERROR_SUCCESS) {
    return false;
  }
  return key.WriteValueString(nullptr, prog_id.c_str()) == ERROR_SUCCESS;
}

bool RegisterUtil::RestoreFileTypes(const FileType& row,
                                    const std::wstring& prefix) {
  std::wstring extension_key = MakeExtensionKey(row.extension);
  const struct {
    HKEY root;
    std::wstring path;
  } keys[] = {
      {HKEY_CLASSES_ROOT, extension_key},
      {HKEY_CURRENT_USER, prefix + extension_key},
      {HKEY_LOCAL_MACHINE, prefix + extension_key},
  };
  // Only existing keys are restored; none is created here. A root that cannot be opened does not
  // stop the others, and the result is true regardless.
  for (const auto& entry : keys) {
    base::win::RegKey key;
    if (key.Open(entry.root, entry.path.c_str(), kAccess) == ERROR_SUCCESS)
      RestoreFileTypeValue(MakeProgId(row.extension), &key);
  }
  return true;
}

void RegisterUtil::RestoreFileTypeValue(const std::wstring& prog_id,
                                        base::win::RegKey* key) {
  // A value without our ProgID belongs to a player chosen since, so neither it nor the backup is
  // touched.
  std::wstring current = ReadOrEmpty(*key, nullptr);
  if (current.find(prog_id) == std::wstring::npos)
    return;
  std::wstring backup;
  if (key->ReadValue(kFileTypeBackup, &backup) != ERROR_SUCCESS) {
    WriteEmptyString(key, nullptr);
    return;
  }
  // The backup is used once. Removing it keeps a later restore from bringing back an outdated
  // player.
  key->DeleteValue(kFileTypeBackup);
  // Writing back a backup that names our own ProgID would leave the type pointing at a key about
  // to be deleted, so the default is emptied instead.
  if (backup.find(prog_id) != std::wstring::npos)
    WriteEmptyString(key, nullptr);
  else
    key->WriteValueString(nullptr, backup.c_str());
}

// Adds the program to three places below the type's FileExts key: the list of programs, the list
// of ProgIDs and the user's choice. They are handled in that order, and a key that cannot be
// opened or created ends the work with the earlier parts already written.
bool RegisterUtil::AssociateExplorerFileExt(const FileType& row) {
  std::wstring prog_id = MakeProgId(row.extension);
  std::wstring file_name = program_file_name();
  std::wstring path = kFileExtsPath + MakeExtensionKey(row.extension);
  base::win::RegKey extension;
  if (!OpenOrCreate(&extension, HKEY_CURRENT_USER, path.c_str()))
    return false;

  base::win::RegKey list;
  if (!OpenOrCreate(&list, extension.Handle(), L"OpenWithList"))
    return false;
  // Each letter in MRUList names a value holding a program's file name, with the most recent
  // first. The search follows these letters, so a repeated call finds the program and adds no
  // second entry.
  std::wstring mru = ReadOrEmpty(list, L"MRUList");
  bool listed = false;
  for (wchar_t letter : mru) {
    std::wstring name(1, letter);
    if (ReadOrEmpty(list, name.c_str()) == file_name) {
      listed = true;
      break;
    }
  }
  if (!listed) {
    // With all 26 letters taken the entry is left out; the list stays as
    // it is.
    for (wchar_t letter = L'a'; letter <= L'z'; ++letter) {
      // A letter is free when MRUList does not contain it. With "ba" the first free one is c, and
      // putting it in front gives "cba".
      if (mru.find(letter) != std::wstring::npos)
        continue;
      std::wstring name(1, letter);
      list.WriteValueString(name.c_str(), file_name.c_str());
      list.WriteValueString(L"MRUList", (name + mru).c_str());
      break;
    }
  }

  base::win::RegKey prog_ids;
  if (!OpenOrCreate(&prog_ids, extension.Handle(), L"OpenWithProgids"))
    return false;
  // The name of the value carries the information, so it has no data.
  prog_ids.WriteValue(prog_id.c_str(), nullptr, 0, REG_NONE);

  base::win::RegKey choice;
  if (choice.Open(extension.Handle(), L"UserChoice", kAccess) !=
      ERROR_SUCCESS) {
    // If creation fails, whatever is in the way is deleted and creation is tried once more. No
    // earlier choice was read on this path, so no backup is written.
    if (choice.Create(extension.Handle(), L"UserChoice", kAccess) !=
        ERROR_SUCCESS) {
      extension.DeleteKey(L"UserChoice");
      if (choice.Create(extension.Handle(), L"UserChoice", kAccess) !=
          ERROR_SUCCESS)
        return false;
    }
    choice.WriteValueString(L"Progid", prog_id.c_str());
    return true;
  }
  // Both values must be read before the key is deleted below, because the deletion takes them with
  // it.
  std::wstring old_choice = ReadOrEmpty(choice, L"Progid");
  std::wstring old_backup = ReadOrEmpty(choice, kProgIdBackup);
  choice.Close();
  extension.DeleteKey(L"UserChoice");
  if (choice.Create(extension.Handle(), L"UserChoice", kAccess) !=
      ERROR_SUCCESS)
    return false;
  // Our own choice found there is not the user's previous one: the backup
  // taken when we first came keeps its place.
  std::wstring backup =
      !old_choice.empty() && old_choice != prog_id ? old_choice : old_backup;
  // With an old choice of "Other.mp3" the backup becomes "Other.mp3". On the next call the old
  // choice is our own ProgID, so the saved "Other.mp3" is written again into the new key. With
  // neither, no backup value appears.
  if (!backup.empty())
    choice.WriteValueString(kProgIdBackup, backup.c_str());
  choice.WriteValueString(L"Progid", prog_id.c_str());
  return true;
}

bool RegisterUtil::RestoreExplorerFileExt(const FileType& row) {
  std::wstring prog_id = MakeProgId(row.extension);
  std::wstring file_name = program_file_name();
  std::wstring path = kFileExtsPath + MakeExtensionKey(row.extension);
  base::win::RegKey extension;
  // The extension and list keys are created when missing, even though this is the removal path.
  if (!OpenOrCreate(&extension, HKEY_CURRENT_USER, path.c_str()))
    return false;
  base::win::RegKey list;
  if (!OpenOrCreate(&list, extension.Handle(), L"OpenWithList"))
    return false;
  // Tries all letters, not only those in MRUList, and stops after the first entry that names the
  // program.
  for (wchar_t letter = L'a'; letter <= L'z'; ++letter) {
    std::wstring name(1, letter);
    std::wstring value;
    if (list.ReadValue(name.c_str(), &value) != ERROR_SUCCESS ||
        value != file_name)
      continue;
    list.DeleteValue(name.c_str());
    std::wstring mru;
    if (list.ReadValue(L"MRUList", &mru) == ERROR_SUCCESS) {
      // Only the program's letter is cut out, so the others keep their order: "cba" becomes "ba".
      size_t at = mru.find(letter);
      if (at != std::wstring::npos)
        mru.erase(at, 1);
      list.WriteValueString(L"MRUList", mru.c_str());
    }
    break;
  }

  base::win::RegKey prog_ids;
  if (prog_ids.Open(extension.Handle(), L"OpenWithProgids", kAccess) ==
      ERROR_SUCCESS)
    prog_ids.DeleteValue(prog_id.c_str());

  base::win::RegKey choice;
  if (choice.Open(extension.Handle(), L"UserChoice", kAccess) ==
      ERROR_SUCCESS) {
    std::wstring current = ReadOrEmpty(choice, L"Progid");
    std::wstring backup = ReadOrEmpty(choice, kProgIdBackup);
    // An empty choice does not count as another player; it goes on to the restore below.
    if (!current.empty() && current != prog_id) {
      // The user chose another player since: that choice stays.
      if (!backup.empty())
        choice.DeleteValue(kProgIdBackup);
      return true;
    }
    choice.Close();
    extension.DeleteKey(L"UserChoice");
    if (choice.Create(extension.Handle(), L"UserChoice", kAccess) !=
        ERROR_SUCCESS)
      return true;
    // The new key starts empty. Without a usable backup it stays so, and the type has no Progid
    // rather than one that names a deleted key.
    if (!backup.empty() && backup != prog_id)
      choice.WriteValueString(L"Progid", backup.c_str());
  }
  return true;
}
