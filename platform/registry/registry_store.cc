/*
 * Serves registry calls from two hive files shared between processes, with parsed trees as a
 * cache. Handles hold a root and a path, never a node, because a refresh may replace a whole tree.
 * Readers hold lock_ and parse a hive again when its file's stamp changes; writers go through
 * Mutate, which adds a lock between processes and saves the hives marked dirty. HKEY_CLASSES_ROOT
 * has no file of its own: it merges Software\Classes of both hives, the user's first. Value
 * changes and deletions are announced to the desktop mirror once lock_ is free.
 */
#include "platform/registry/registry_store.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "platform/registry/hive_file.h"
#include "platform/registry/value_codec.h"
#include "platform/shell/desktop_mirror.h"

namespace platform {
namespace registry {

namespace {

const char kUserFile[] = "HKEY_CURRENT_USER.hive";
const char kMachineFile[] = "HKEY_LOCAL_MACHINE.hive";
const char kLockFile[] = ".lock";

std::string RegistryFolder() {
  std::string base;
  const char* config = getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored. The fallbacks are HOME, then the password database,
  // then /tmp.
  if (config && config[0] == '/') {
    base = config;
  } else {
    const char* home = getenv("HOME");
    if (!home || !*home) {
      struct passwd* entry = getpwuid(getuid());
      home = entry ? entry->pw_dir : "/tmp";
    }
    base = std::string(home) + "/.config";
  }
  return base + "/qirvo/registry";
}

bool MakeFolders(const std::string& path) {
  // For "/a/b" this makes "/a" and then "/a/b". The search starts at 1 to skip the leading slash,
  // and on the last round slash is npos, so substr takes the whole path. Folders that exist
  // already are fine.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
      return false;
    if (slash == std::string::npos)
      return true;
  }
}

// Maps a path below HKEY_CLASSES_ROOT to its place in a hive: ".txt" becomes
// Software\Classes\.txt.
std::vector<std::wstring> ClassesPath(const std::vector<std::wstring>& path) {
  std::vector<std::wstring> full = {L"Software", L"Classes"};
  full.insert(full.end(), path.begin(), path.end());
  return full;
}

bool ReadWholeFile(int fd, std::string* out) {
  out->clear();
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return false;
    if (n == 0)
      return true;
    out->append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

// Writers replace the file by rename, so a new version normally has another inode and is noticed
// even if size and time happen to agree.
bool RegistryStore::FileStamp::operator==(const FileStamp& other) const {
  return exists == other.exists && device == other.device &&
         inode == other.inode && size == other.size &&
         mtime_ns == other.mtime_ns;
}

// static
RegistryStore* RegistryStore::Get() {
  // Created on first use and never deleted, so calls made while the process shuts down still find
  // it.
  static RegistryStore* store = new RegistryStore;
  return store;
}

RegistryStore::RegistryStore() {
  user_.file_name = kUserFile;
  machine_.file_name = kMachineFile;
}

void RegistryStore::SyncFolder() {
  std::string folder = RegistryFolder();
  // The environment may change while the process runs. Both cached trees are then dropped, but
  // open handles stay valid and mean the same paths in the new folder.
  if (folder == folder_)
    return;
  folder_ = folder;
  temporaries_checked_ = false;
  user_.loaded = false;
  machine_.loaded = false;
}

std::string RegistryStore::HivePath(const Hive& hive) const {
  return folder_ + "/" + hive.file_name;
}

// Brings one cached tree up to date with its file. The caller holds lock_, and passes |under_lock|
// only while it also holds the lock file. Any KeyNode pointer taken from this hive earlier may be
// dead afterwards.
void RegistryStore::Refresh(Hive* hive, bool under_lock) {
  std::string path = HivePath(*hive);
  FileStamp now;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info;
  // The stamp comes from the open descriptor, not the path, so stamp and text belong to the same
  // file even if a writer renames a new one into place meanwhile.
  if (fd >= 0 && fstat(fd, &info) == 0) {
    now.exists = true;
    now.device = info.st_dev;
    now.inode = info.st_ino;
    now.size = info.st_size;
    now.mtime_ns = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                   info.st_mtim.tv_nsec;
  }
  if (hive->loaded && now == hive->stamp) {
    if (fd >= 0)
      close(fd);
    return;
  }
  // Starts from an empty tree, which is also the answer when the file doesn't exist yet.
  hive->root.reset(new KeyNode);
  hive->loaded = true;
  hive->stamp = now;
  if (fd < 0)
    return;
  std::string text;
  bool read_ok = ReadWholeFile(fd, &text);
  close(fd);
  // Parsed into a tree of its own, so a failure halfway leaves the empty tree in place and not a
  // partly filled one.
  std::unique_ptr<KeyNode> root(new KeyNode);
  if (read_ok && ParseHive(text, root.get())) {
    hive->root = std::move(root);
    return;
  }
  if (!read_ok) {
    hive->loaded = false;  // try again next time
    return;
  }
  // A damaged file (written by something else, or a disk fault) is set
  // aside for a human rather than overwritten by the next change. Only a
  // writer holding the lock may move it.
  if (under_lock) {
    rename(path.c_str(), (path + ".corrupt").c_str());
    // The file is gone from its path now, so the stamp becomes that of an absent file and the
    // empty tree counts as current.
    hive->stamp = FileStamp();
  } else {
    hive->loaded = false;  // the next writer sets it aside
  }
}

// Runs once per folder, as SyncFolder clears the flag when the folder changes. It must only be
// called with the lock file held, or it could delete a temporary that another process is still
// writing.
void RegistryStore::RemoveStaleTemporaries() {
  if (temporaries_checked_)
    return;
  temporaries_checked_ = true;
  DIR* dir = opendir(folder_.c_str());
  if (!dir)
    return;
  while (struct dirent* entry = readdir(dir)) {
    // Left by a writer that died before its rename; no writer is active
    // while the lock is held.
    if (strstr(entry->d_name, ".hive.tmp."))
      unlinkat(dirfd(dir), entry->d_name, 0);
  }
  closedir(dir);
}

// Runs |change| on fresh trees and saves what it touched. The caller holds lock_. The change must
// look up its nodes itself, since the refresh here may have replaced those found before, and must
// set dirty on each hive it alters, or the alteration isn't saved.
LSTATUS RegistryStore::Mutate(const std::function<LSTATUS()>& change) {
  if (!MakeFolders(folder_))
    return ERROR_CANTWRITE;
  // A separate file carries the lock because the hives are replaced by rename: a lock on an old
  // hive file wouldn't stop a writer that opened the new one.
  int fd = open((folder_ + "/" + kLockFile).c_str(),
                O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0)
    return ERROR_CANTWRITE;
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  RemoveStaleTemporaries();
  Refresh(&user_, true);
  Refresh(&machine_, true);
  user_.dirty = false;
  machine_.dirty = false;
  LSTATUS status = change();
  // Dirty alone decides about saving, whatever status |change| gave. A hive left clean keeps its
  // file and stamp, so other processes needn't parse it again.
  for (Hive* hive : {&user_, &machine_}) {
    if (!hive->dirty)
      continue;
    hive->dirty = false;
    if (!WriteFileAtomically(HivePath(*hive), SerializeHive(*hive->root))) {
      // An error from the change itself takes precedence over the failed write.
      if (status == ERROR_SUCCESS)
        status = ERROR_CANTWRITE;
      hive->loaded = false;  // memory is ahead of the file: reload
      continue;
    }
    // The reload builds a new tree, so nodes found inside |change| must not be used once Mutate
    // returns.
    hive->loaded = false;
    Refresh(hive, true);  // takes the new file's stamp (and our own tree)
  }
  flock(fd, LOCK_UN);
  close(fd);
  return status;
}

LSTATUS RegistryStore::Resolve(HKEY key, KeyRef* ref) const {
  ref->path.clear();
  // Predefined keys have no entry in handles_; they stand for an empty path with full access.
  ref->access = KEY_ALL_ACCESS;
  if (key == HKEY_CLASSES_ROOT) {
    ref->root = Root::kClasses;
    return ERROR_SUCCESS;
  }
  if (key == HKEY_CURRENT_USER) {
    ref->root = Root::kUser;
    return ERROR_SUCCESS;
  }
  if (key == HKEY_LOCAL_MACHINE) {
    ref->root = Root::kMachine;
    return ERROR_SUCCESS;
  }
  auto it = handles_.find(reinterpret_cast<uintptr_t>(key));
  if (it == handles_.end())
    return ERROR_INVALID_HANDLE;
  *ref = it->second;
  return ERROR_SUCCESS;
}

LSTATUS RegistryStore::BeginCall(HKEY key, REGSAM needed, KeyRef* ref) {
  // Comes before anything else so that the lookups that follow use the current folder.
  SyncFolder();
  LSTATUS status = Resolve(key, ref);
  if (status != ERROR_SUCCESS)
    return status;
  // Every needed bit must be present. KEY_QUERY_VALUE is 1 and KEY_SET_VALUE is 2, so a handle
  // opened with 1 fails a call that needs 2, as 1 & 2 is 0. A need of 0 passes with any handle.
  if ((ref->access & needed) != needed)
    return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

// Success doesn't promise a node: for the classes root *node is null when neither hive has
// Software\Classes. The node is good only until the next refresh, so lock_ must stay held while it
// is used.
LSTATUS RegistryStore::FindFresh(const KeyRef& ref, KeyNode** node) {
  Refresh(&user_, false);
  Refresh(&machine_, false);
  Hive* hive = nullptr;
  return FindForRead(ref, node, &hive) ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

HKEY RegistryStore::AddHandle(const KeyRef& ref) {
  // Values are never reused, so a closed handle can't reach another key.
  uintptr_t value = next_handle_;
  next_handle_ += 4;
  handles_[value] = ref;
  return reinterpret_cast<HKEY>(value);
}

KeyNode* RegistryStore::UserClassesNode(const std::vector<std::wstring>& path) {
  return user_.root->FindPath(ClassesPath(path));
}

KeyNode* RegistryStore::MachineClassesNode(
    const std::vector<std::wstring>& path) {
  return machine_.root->FindPath(ClassesPath(path));
}

// *hive tells which file the node belongs to, so that a writer marks the right one dirty.
bool RegistryStore::FindForRead(const KeyRef& ref,
                                KeyNode** node,
                                Hive** hive) {
  switch (ref.root) {
    case Root::kUser:
      *hive = &user_;
      *node = user_.root->FindPath(ref.path);
      return *node != nullptr;
    case Root::kMachine:
      *hive = &machine_;
      *node = machine_.root->FindPath(ref.path);
      return *node != nullptr;
    case Root::kClasses:
      // The user's copy of a class key hides the machine's as a whole: values of the two are not
      // merged, only subkeys are, in ChildList.
      if ((*node = UserClassesNode(ref.path)) != nullptr) {
        *hive = &user_;
        return true;
      }
      *hive = &machine_;
      *node = MachineClassesNode(ref.path);
      // The classes root counts as existing even when it is in neither hive, so the answer can be
      // true with a null *node.
      return *node != nullptr || ref.path.empty();
  }
  return false;
}

// Makes every missing key along the path. Only keys really made set dirty, and nothing here saves,
// so this belongs inside a change passed to Mutate.
KeyNode* RegistryStore::CreatePath(Hive* hive,
                                   const std::vector<std::wstring>& path,
                                   bool* created) {
  KeyNode* node = hive->root.get();
  *created = false;
  for (const std::wstring& part : path) {
    bool made = false;
    node = node->AddChild(part, &made);
    if (made) {
      *created = true;
      hive->dirty = true;
    }
  }
  return node;
}

LSTATUS RegistryStore::CreateKey(HKEY parent,
                                 LPCWSTR subkey,
                                 REGSAM access,
                                 HKEY* result,
                                 DWORD* disposition) {
  if (!result)
    return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> hold(lock_);
  KeyRef parent_ref;
  LSTATUS status = BeginCall(parent, 0, &parent_ref);
  if (status != ERROR_SUCCESS)
    return status;
  std::vector<std::wstring> sub;
  if (!SplitKeyPath(subkey ? subkey : L"", &sub))
    return ERROR_BAD_PATHNAME;
  KeyRef ref = parent_ref;
  ref.path.insert(ref.path.end(), sub.begin(), sub.end());
  // The new handle carries the access asked for, not the parent's, and BeginCall tests later calls
  // against it.
  ref.access = access;
  // Classes keys live below Software\Classes of a hive.
  if (!KeyPathWithinLimits(ref.root == Root::kClasses ? ClassesPath(ref.path)
                                                      : ref.path)) {
    return ERROR_BAD_PATHNAME;
  }

  KeyNode* node = nullptr;
  Hive* hive = nullptr;
  // A parent deleted since it was opened must fail here, because CreatePath would otherwise bring
  // it back along with the new key.
  status = FindFresh(parent_ref, &node);
  if (status != ERROR_SUCCESS)
    return status;
  bool created = false;
  // A key that already exists is opened without the lock file and without a write.
  if (!FindForRead(ref, &node, &hive)) {
    status = Mutate([&]() -> LSTATUS {
      // Both lookups are made again: between the check above and the file lock, another process
      // may have deleted the parent or made the key.
      if (!FindForRead(parent_ref, &node, &hive))
        return ERROR_KEY_DELETED;
      if (FindForRead(ref, &node, &hive))
        return ERROR_SUCCESS;  // made by another process meanwhile
      switch (ref.root) {
        case Root::kUser:
          CreatePath(&user_, ref.path, &created);
          break;
        case Root::kMachine:
          CreatePath(&machine_, ref.path, &created);
          break;
        case Root::kClasses:
          // New class keys belong to the machine.
          CreatePath(&machine_, ClassesPath(ref.path), &created);
          break;
      }
      return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS)
      return status;
  }
  *result = AddHandle(ref);
  if (disposition)
    *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LSTATUS RegistryStore::OpenKey(HKEY parent,
                               LPCWSTR subkey,
                               REGSAM access,
                               HKEY* result) {
  if (!result)
    return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> hold(lock_);
  KeyRef ref;
  LSTATUS status = BeginCall(parent, 0, &ref);
  if (status != ERROR_SUCCESS)
    return status;
  std::vector<std::wstring> sub;
  // A malformed path is simply not found here, whereas CreateKey answers ERROR_BAD_PATHNAME.
  if (!SplitKeyPath(subkey ? subkey : L"", &sub))
    return ERROR_FILE_NOT_FOUND;
  ref.path.insert(ref.path.end(), sub.begin(), sub.end());
  ref.access = access;
  KeyNode* node = nullptr;
  // A deleted parent also ends up here, so the caller sees ERROR_FILE_NOT_FOUND and not
  // ERROR_KEY_DELETED.
  if (FindFresh(ref, &node) != ERROR_SUCCESS)
    return ERROR_FILE_NOT_FOUND;
  *result = AddHandle(ref);
  return ERROR_SUCCESS;
}

LSTATUS RegistryStore::CloseKey(HKEY key) {
  // These have no entry in handles_, so closing them does nothing and they stay usable.
  if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER ||
      key == HKEY_LOCAL_MACHINE) {
    return ERROR_SUCCESS;
  }
  std::lock_guard<std::mutex> hold(lock_);
  return handles_.erase(reinterpret_cast<uintptr_t>(key))
             ? ERROR_SUCCESS
             : ERROR_INVALID_HANDLE;
}

LSTATUS RegistryStore::QueryValue(HKEY key,
                                  const std::wstring& name,
                                  RegValue* value) {
  std::lock_guard<std::mutex> hold(lock_);
  KeyRef ref;
  LSTATUS status = BeginCall(key, KEY_QUERY_VALUE, &ref);
  if (status != ERROR_SUCCESS)
    return status;
  KeyNode* node = nullptr;
  status = FindFresh(ref, &node);
  if (status != ERROR_SUCCESS)
    return status;
  // A null node is the classes root present in neither hive; it has no values.
  const RegValue* found = node ? node->FindValue(name) : nullptr;
  if (!found)
    return ERROR_FILE_NOT_FOUND;
  *value = *found;
  return ERROR_SUCCESS;
}

LSTATUS RegistryStore::SetValue(HKEY key,
                                const std::wstring& name,
                                DWORD type,
                                std::string data) {
  KeyRef ref;
  // The work is in a function of its own so that lock_ is free before Announce. lock_ isn't
  // recursive, and a registry call made on this thread from within KeyChanged would otherwise
  // deadlock.
  LSTATUS status = SetValueLocked(key, name, type, std::move(data), &ref);
  if (status == ERROR_SUCCESS)
    Announce(ref);
  return status;
}

LSTATUS RegistryStore::SetValueLocked(HKEY key,
                                      const std::wstring& name,
                                      DWORD type,
                                      std::string data,
                                      KeyRef* changed) {
  std::lock_guard<std::mutex> hold(lock_);
  KeyRef& ref = *changed;
  LSTATUS status = BeginCall(key, KEY_SET_VALUE, &ref);
  if (status != ERROR_SUCCESS)
    return status;
  return Mutate([&]() -> LSTATUS {
    KeyNode* node = nullptr;
    Hive* hive = nullptr;
    // A class key is changed where it was found: in the user's hive if it exists there, else in
    // the machine's.
    if (!FindForRead(ref, &node, &hive))
      return ERROR_KEY_DELETED;
    if (!node) {
      bool created = false;  // the classes root, present on neither side
      node = CreatePath(&machine_, ClassesPath(ref.path), &created);
      hive = &machine_;
    }
    const RegValue* old = node->FindValue(name);
    // Setting what is already there leaves the hive clean, so neither the file nor the key's time
    // changes. SetValue still announces it.
    if (old && old->type == type && old->data == data && old->name == name)
      return ERROR_SUCCESS;
    node->SetValue(name, type, std::move(data));
    hive->dirty = true;
    return ERROR_SUCCESS;
  });
}

LSTATUS RegistryStore::DeleteValue(HKEY key, const std::wstring& name) {
  KeyRef ref;
  LSTATUS status = DeleteValueLocked(key, name, &ref);
  if (status == ERROR_SUCCESS)
    Announce(ref);
  return status;
}

LSTATUS RegistryStore::DeleteValueLocked(HKEY key,
                                         const std::wstring& name,
                                         KeyRef* changed) {
  std::lock_guard<std::mutex> hold(lock_);
  KeyRef& ref = *changed;
  LSTATUS status = BeginCall(key, KEY_SET_VALUE, &ref);
  if (status != ERROR_SUCCESS)
    return status;
  return Mutate([&]() -> LSTATUS {
    KeyNode* node = nullptr;
    Hive* hive = nullptr;
    if (!FindForRead(ref, &node, &hive))
      return ERROR_KEY_DELETED;
    // Looks only at the copy FindForRead chose. If a class key is in both hives and the value only
    // in the machine's, it isn't found, just as QueryValue wouldn't find it.
    if (!node || !node->DeleteValue(name))
      return ERROR_FILE_NOT_FOUND;
    hive->dirty = true;
    return ERROR_SUCCESS;
  });
}

LSTATUS RegistryStore::DeleteKey(HKEY key, LPCWSTR subkey) {
  KeyRef ref;
  LSTATUS status = DeleteKeyLocked(key, subkey, &ref);
  if (status == ERROR_SUCCESS)
    Announce(ref);
  return status;
}

LSTATUS RegistryStore::DeleteKeyLocked(HKEY key,
                                       LPCWSTR subkey,
                                       KeyRef* changed) {
  if (!subkey)
    return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> hold(lock_);
  KeyRef& ref = *changed;
  LSTATUS status = BeginCall(key, 0, &ref);
  if (status != ERROR_SUCCESS)
    return status;
  std::vector<std::wstring> sub;
  if (!SplitKeyPath(subkey, &sub))
    return ERROR_FILE_NOT_FOUND;
  ref.path.insert(ref.path.end(), sub.begin(), sub.end());
  // Happens when a predefined key comes with an empty subkey. With an opened handle, an empty
  // subkey deletes that handle's own key.
  if (ref.path.empty())
    return ERROR_ACCESS_DENIED;  // a hive's root stays
  return Mutate([&]() -> LSTATUS {
    KeyNode* node = nullptr;
    Hive* hive = nullptr;
    if (!FindForRead(ref, &node, &hive) || !node)
      return ERROR_FILE_NOT_FOUND;
    // Only a key without subkeys can go. For a class key this checks the copy found first; once
    // the user's copy is removed, one in the machine's hive shows through.
    if (!node->children().empty())
      return ERROR_ACCESS_DENIED;
    // Removal is done by the parent, so the path is put in the hive's own terms and its last part
    // split off: ".txt\shell" becomes the parent Software\Classes\.txt and the name "shell".
    std::vector<std::wstring> parent_path =
        ref.root == Root::kClasses ? ClassesPath(ref.path) : ref.path;
    std::wstring last = parent_path.back();
    parent_path.pop_back();
    KeyNode* parent = hive->root->FindPath(parent_path);
    if (!parent || !parent->RemoveChild(last))
      return ERROR_FILE_NOT_FOUND;
    hive->dirty = true;
    return ERROR_SUCCESS;
  });
}

// Must be called without lock_. The path goes out relative to its root, so class keys come without
// the Software\Classes prefix.
void RegistryStore::Announce(const KeyRef& ref) {
  using platform::shell::DesktopMirror;
  DesktopMirror::Root root =
      ref.root == Root::kUser      ? DesktopMirror::Root::kCurrentUser
      : ref.root == Root::kMachine ? DesktopMirror::Root::kLocalMachine
                                   : DesktopMirror::Root::kClassesRoot;
  DesktopMirror::Get()->KeyChanged(root, ref.path);
}

// Lists subkeys as a caller sees them. The pointers lead into the cached trees, so call this under
// lock_, after FindFresh, and drop the list before the next refresh.
std::vector<std::pair<std::wstring, const KeyNode*>> RegistryStore::ChildList(
    const KeyRef& ref) {
  std::vector<std::pair<std::wstring, const KeyNode*>> list;
  std::vector<KeyNode*> sources;
  if (ref.root == Root::kClasses) {
    sources.push_back(UserClassesNode(ref.path));
    sources.push_back(MachineClassesNode(ref.path));
  } else {
    sources.push_back(
        (ref.root == Root::kUser ? user_ : machine_).root->FindPath(ref.path));
  }
  // The user's node comes first in sources, so it wins when names differ only in case: "Foo" there
  // and "foo" in the machine's hive give the one entry "Foo".
  std::set<std::wstring, KeyNameLess> seen;
  for (KeyNode* source : sources) {
    if (!source)
      continue;
    for (const auto& child : source->children()) {
      if (seen.insert(child.first).second)
        list.emplace_back(child.first, child.second.get());
    }
  }
  // The merged names would otherwise be two sorted runs; sorting gives the same order a single
  // hive has.
  std::sort(list.begin(), list.end(),
            [](const std::pair<std::wstring, const KeyNode*>& a,
               const std::pair<std::wstring, const KeyNode*>& b) {
              return KeyNameLess()(a.first, b.first);
            });
  return list;
}

LSTATUS RegistryStore::QueryInfo(HKEY key, KeyInfo* info) {
  std::lock_guard<std::mutex> hold(lock_);
  KeyRef ref;
  LSTATUS status = BeginCall(key, KEY_QUERY_VALUE, &ref);
  if (status != ERROR_SUCCESS)
    return status;
  KeyNode* node = nullptr;
  status = FindFresh(ref, &node);
  if (status != ERROR_SUCCESS)
    return status;
  *info = KeyInfo();
  // Subkeys are counted over both hives for a class key, while the values and the time below come
  // from the one node found.
  for (const auto& child : ChildList(ref)) {
    ++info->subkeys;
    info->max_subkey_length = std::max(info->max_subkey_length,
                                       static_cast<DWORD>(child.first.size()));
  }
  if (node) {
    info->last_write = node->last_write();
    for (const RegValue& value : node->values()) {
      ++info->values;
      info->max_value_name_length = std::max(
          info->max_value_name_length, static_cast<DWORD>(value.name.size()));
      info->max_value_size = std::max(info->max_value_size,
                                      CallerDataSize(value.type, value.data));
    }
  }
  return ERROR_SUCCESS;
}

LSTATUS RegistryStore::EnumKey(HKEY key,
                               DWORD index,
                               std::wstring* name,
                               FILETIME* last_write) {
  std::lock_guard<std::mutex> hold(lock_);
  KeyRef ref;
  LSTATUS status = BeginCall(key, KEY_ENUMERATE_SUB_KEYS, &ref);
  if (status != ERROR_SUCCESS)
    return status;
  KeyNode* node = nullptr;
  status = FindFresh(ref, &node);
  if (status != ERROR_SUCCESS)
    return status;
  // Built anew for each index, so walking n subkeys to ERROR_NO_MORE_ITEMS builds the list n + 1
  // times.
  auto list = ChildList(ref);
  if (index >= list.size())
    return ERROR_NO_MORE_ITEMS;
  *name = list[index].first;
  *last_write = list[index].second->last_write();
  return ERROR_SUCCESS;
}

LSTATUS RegistryStore::EnumValue(HKEY key, DWORD index, RegValue* value) {
  std::lock_guard<std::mutex> hold(lock_);
  KeyRef ref;
  LSTATUS status = BeginCall(key, KEY_QUERY_VALUE, &ref);
  if (status != ERROR_SUCCESS)
    return status;
  KeyNode* node = nullptr;
  status = FindFresh(ref, &node);
  if (status != ERROR_SUCCESS)
    return status;
  // Values are numbered in the order they were first set. Deleting number 0 moves number 1 to 0,
  // so a caller that deletes while counting up skips entries.
  if (!node || index >= node->values().size())
    return ERROR_NO_MORE_ITEMS;
  *value = node->values()[index];
  return ERROR_SUCCESS;
}

}  // namespace registry
}  // namespace platform
