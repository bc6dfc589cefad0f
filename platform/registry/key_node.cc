/*
 * Keeps a hive's keys and values in memory and checks key paths. One case fold drives both the
 * order of the child map and the lookup of values, so both agree on which names are the same.
 * Changes stamp the key through Touch, and code that loads a stored tree must put the old times
 * back with set_last_write. Nothing here locks, so callers must serialize access.
 */
#include "platform/registry/key_node.h"

#include <wctype.h>

#include <algorithm>

#include "platform/kernel.h"
#include "platform/registry.h"

namespace platform {
namespace registry {

namespace {

// ASCII is folded by arithmetic and comes out the same in every locale; towupper follows the
// current one.
wchar_t FoldChar(wchar_t c) {
  if (c >= L'a' && c <= L'z')
    return c - L'a' + L'A';
  if (c < 0x80)
    return c;
  return static_cast<wchar_t>(towupper(static_cast<wint_t>(c)));
}

}  // namespace

bool KeyNameLess::operator()(const std::wstring& a,
                             const std::wstring& b) const {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    wchar_t x = FoldChar(a[i]);
    wchar_t y = FoldChar(b[i]);
    if (x != y)
      return x < y;
  }
  // With an equal prefix the shorter name comes first: "ab" sorts before "ABC".
  return a.size() < b.size();
}

bool KeyNamesEqual(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldChar(a[i]) != FoldChar(b[i]))
      return false;
  }
  return true;
}

KeyNode::KeyNode() {
  Touch();
}

KeyNode::~KeyNode() = default;

void KeyNode::Touch() {
  GetSystemTimeAsFileTime(&last_write_);
}

KeyNode* KeyNode::FindChild(const std::wstring& name) const {
  auto it = children_.find(name);
  return it == children_.end() ? nullptr : it->second.get();
}

// Only a new child stamps this key; finding an existing one changes nothing and keeps its first
// spelling.
KeyNode* KeyNode::AddChild(const std::wstring& name, bool* created) {
  auto it = children_.find(name);
  if (it != children_.end()) {
    *created = false;
    return it->second.get();
  }
  *created = true;
  Touch();
  KeyNode* child = new KeyNode;
  children_.emplace(name, std::unique_ptr<KeyNode>(child));
  return child;
}

bool KeyNode::RemoveChild(const std::wstring& name) {
  if (children_.erase(name) == 0)
    return false;
  Touch();
  return true;
}

KeyNode* KeyNode::FindPath(const std::vector<std::wstring>& components) {
  KeyNode* node = this;
  for (const std::wstring& part : components) {
    node = node->FindChild(part);
    if (!node)
      return nullptr;
  }
  return node;
}

const RegValue* KeyNode::FindValue(const std::wstring& name) const {
  for (const RegValue& value : values_) {
    if (KeyNamesEqual(value.name, name))
      return &value;
  }
  return nullptr;
}

void KeyNode::SetValue(const std::wstring& name, DWORD type, std::string data) {
  Touch();
  // An existing value keeps its position and its stored name, so indexes used for enumeration
  // don't move.
  for (RegValue& value : values_) {
    if (KeyNamesEqual(value.name, name)) {
      value.type = type;
      value.data = std::move(data);
      return;
    }
  }
  values_.push_back(RegValue{name, type, std::move(data)});
}

bool KeyNode::DeleteValue(const std::wstring& name) {
  for (auto it = values_.begin(); it != values_.end(); ++it) {
    if (KeyNamesEqual(it->name, name)) {
      values_.erase(it);
      Touch();
      return true;
    }
  }
  return false;
}

bool KeyPathWithinLimits(const std::vector<std::wstring>& components) {
  if (components.size() > kMaxKeyDepth)
    return false;
  size_t length = 0;
  // Counts one separator between parts: "a" and "bc" give 1, then 1 + 2 + 1 = 4, the length of
  // "a\bc".
  for (const std::wstring& part : components)
    length += part.size() + (length ? 1 : 0);
  return length <= kMaxKeyPathLength;
}

bool SplitKeyPath(const std::wstring& path, std::vector<std::wstring>* out) {
  out->clear();
  if (path.empty())
    return true;
  size_t start = 0;
  // For "a\" the first round ends with start at 2, the size, so the loop stops with just "a". On
  // failure *out may hold the parts split so far and must not be used.
  while (start < path.size()) {
    size_t end = path.find(L'\\', start);
    if (end == std::wstring::npos)
      end = path.size();
    if (end == start)
      return false;  // leading '\' or "\\" in the middle
    if (end - start > REG_MAX_KEY_NAME)
      return false;
    out->push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

}  // namespace registry
}  // namespace platform
