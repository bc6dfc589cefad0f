// The process's view of the registry: the two hives, kept in step with their
// files, and the table of open keys. Every call of the registry area goes
// through the one instance.

#ifndef PLATFORM_REGISTRY_REGISTRY_STORE_H_
#define PLATFORM_REGISTRY_REGISTRY_STORE_H_

#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/registry/key_node.h"

namespace platform {
namespace registry {

struct KeyInfo {
  DWORD subkeys = 0;
  DWORD max_subkey_length = 0;
  DWORD values = 0;
  DWORD max_value_name_length = 0;
  DWORD max_value_size = 0;  // caller-side bytes
  FILETIME last_write = {0, 0};
};

class RegistryStore {
 public:
  static RegistryStore* Get();

  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;

  LSTATUS CreateKey(HKEY parent,
                    LPCWSTR subkey,
                    REGSAM access,
                    HKEY* result,
                    DWORD* disposition);
  LSTATUS OpenKey(HKEY parent, LPCWSTR subkey, REGSAM access, HKEY* result);
  LSTATUS CloseKey(HKEY key);
  LSTATUS QueryValue(HKEY key, const std::wstring& name, RegValue* value);
  LSTATUS SetValue(HKEY key,
                   const std::wstring& name,
                   DWORD type,
                   std::string data);
  LSTATUS DeleteValue(HKEY key, const std::wstring& name);
  LSTATUS DeleteKey(HKEY key, LPCWSTR subkey);
  LSTATUS QueryInfo(HKEY key, KeyInfo* info);
  LSTATUS EnumKey(HKEY key,
                  DWORD index,
                  std::wstring* name,
                  FILETIME* last_write);
  LSTATUS EnumValue(HKEY key, DWORD index, RegValue* value);

 private:
  enum class Root { kUser, kMachine, kClasses };

  struct KeyRef {
    Root root = Root::kUser;
    std::vector<std::wstring> path;
    REGSAM access = 0;
  };

  // File identity, to notice a hive another process replaced.
  struct FileStamp {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t mtime_ns = 0;
    bool operator==(const FileStamp& other) const;
  };

  struct Hive {
    const char* file_name;
    std::unique_ptr<KeyNode> root;
    bool loaded = false;
    bool dirty = false;
    FileStamp stamp;
  };

  RegistryStore();

  // The bodies of the changing calls, under |lock_|; |changed| receives
  // the key they changed.
  LSTATUS SetValueLocked(HKEY key,
                         const std::wstring& name,
                         DWORD type,
                         std::string data,
                         KeyRef* changed);
  LSTATUS DeleteValueLocked(HKEY key,
                            const std::wstring& name,
                            KeyRef* changed);
  LSTATUS DeleteKeyLocked(HKEY key, LPCWSTR subkey, KeyRef* changed);
  // Tells the desktop mirror about a change, outside |lock_|: what the
  // desktop does with some keys (start-up commands, file types) happens
  // through its files.
  void Announce(const KeyRef& ref);

  // Follows the configuration folder; a new folder starts from its files.
  void SyncFolder();
  // Reloads a hive whose file changed. Only a caller holding the lock file
  // may set a damaged file aside.
  void Refresh(Hive* hive, bool under_lock);
  std::string HivePath(const Hive& hive) const;
  // Runs |change| under the cross-process lock with fresh hives and writes
  // back every hive it marked dirty.
  LSTATUS Mutate(const std::function<LSTATUS()>& change);
  void RemoveStaleTemporaries();

  LSTATUS Resolve(HKEY key, KeyRef* ref) const;
  // The start of a call on |key|, under |lock_|: follows the folder,
  // resolves the key and checks it was opened with the |needed| rights.
  LSTATUS BeginCall(HKEY key, REGSAM needed, KeyRef* ref);
  // Reloads the hives that changed and finds the node a read of |ref| shows
  // (see FindForRead); ERROR_KEY_DELETED when the key is gone.
  LSTATUS FindFresh(const KeyRef& ref, KeyNode** node);
  HKEY AddHandle(const KeyRef& ref);
  // The key's node in one hive (classes keys: user or machine side).
  KeyNode* UserClassesNode(const std::vector<std::wstring>& path);
  KeyNode* MachineClassesNode(const std::vector<std::wstring>& path);
  // The node whose values a key shows; *hive tells where it lives. A
  // classes root with neither side present gives null with success.
  bool FindForRead(const KeyRef& ref, KeyNode** node, Hive** hive);
  // Creates the path's missing keys in |hive| below |base| path.
  KeyNode* CreatePath(Hive* hive,
                      const std::vector<std::wstring>& path,
                      bool* created);

  // The subkeys a key lists (classes keys: both sides), in name order.
  std::vector<std::pair<std::wstring, const KeyNode*>> ChildList(
      const KeyRef& ref);

  std::mutex lock_;
  std::string folder_;
  bool temporaries_checked_ = false;
  Hive user_;
  Hive machine_;
  std::map<uintptr_t, KeyRef> handles_;
  uintptr_t next_handle_ = 0x1000;
};

}  // namespace registry
}  // namespace platform

#endif  // PLATFORM_REGISTRY_REGISTRY_STORE_H_
