// One key of a registry hive in memory: its subkeys by name (compared
// without regard to case, listed in that order) and its values in the order
// they were first set.

#ifndef PLATFORM_REGISTRY_KEY_NODE_H_
#define PLATFORM_REGISTRY_KEY_NODE_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"

namespace platform {
namespace registry {

// Orders names the way the registry compares them: by upper-cased characters.
struct KeyNameLess {
  bool operator()(const std::wstring& a, const std::wstring& b) const;
};
bool KeyNamesEqual(const std::wstring& a, const std::wstring& b);

struct RegValue {
  std::wstring name;
  DWORD type = 0;
  std::string data;  // the stored bytes (UTF-16LE for the string types)
};

class PLATFORM_EXPORT_FOR_TESTING KeyNode {
 public:
  typedef std::map<std::wstring, std::unique_ptr<KeyNode>, KeyNameLess>
      Children;

  KeyNode();
  KeyNode(const KeyNode&) = delete;
  KeyNode& operator=(const KeyNode&) = delete;
  ~KeyNode();

  KeyNode* FindChild(const std::wstring& name) const;
  // The existing child of that name, or a new one. *created tells which.
  KeyNode* AddChild(const std::wstring& name, bool* created);
  bool RemoveChild(const std::wstring& name);
  // The key at the end of |components| below this one, or null.
  KeyNode* FindPath(const std::vector<std::wstring>& components);

  const RegValue* FindValue(const std::wstring& name) const;
  void SetValue(const std::wstring& name, DWORD type, std::string data);
  bool DeleteValue(const std::wstring& name);

  const Children& children() const { return children_; }
  const std::vector<RegValue>& values() const { return values_; }

  const FILETIME& last_write() const { return last_write_; }
  void set_last_write(const FILETIME& time) { last_write_ = time; }
  void Touch();

 private:
  Children children_;
  std::vector<RegValue> values_;
  FILETIME last_write_;
};

// No real hive nests keys deeper than 512 levels or holds a path below its
// root longer than a counted platform string (32767 characters). Deeper
// trees would overflow the stack of the recursive walks (save, destruction)
// and, since each key is saved with its whole path, make the file grow with
// the square of the depth; such a path is refused wherever it comes from.
constexpr size_t kMaxKeyDepth = 512;
constexpr size_t kMaxKeyPathLength = 32767;
// Whether a key of these components (below a hive's root) keeps both limits.
bool KeyPathWithinLimits(const std::vector<std::wstring>& components);

// Splits "a\b\c" into its components. A trailing '\' is allowed; a leading
// one or an empty component in the middle gives false, as does a component
// longer than the platform allows.
bool SplitKeyPath(const std::wstring& path, std::vector<std::wstring>* out);

}  // namespace registry
}  // namespace platform

#endif  // PLATFORM_REGISTRY_KEY_NODE_H_
