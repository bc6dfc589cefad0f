// A "[group]" / "key=value" text file of the desktop's own formats (desktop
// entries, mimeapps.list), edited in place: lines the editor does not touch
// (comments, other groups, other keys) are written back unchanged, so a
// file the user or another program keeps survives our edits.

#ifndef PLATFORM_SHELL_KEY_FILE_H_
#define PLATFORM_SHELL_KEY_FILE_H_

#include <string>
#include <vector>
#include "platform/types.h"

namespace platform {
namespace shell {

class PLATFORM_EXPORT_FOR_TESTING KeyFile {
 public:
  // A missing file reads as an empty one; false only when it exists and
  // cannot be read.
  bool Load(const std::string& path);
  // Replaces the file atomically, making its folder when missing.
  bool Save(const std::string& path) const;

  // The raw value (text after '=', blanks around '=' ignored) of the first
  // line of |key| in |group|.
  bool Get(const std::string& group,
           const std::string& key,
           std::string* value) const;
  // Replaces the key's line, or adds it at the end of the group (the group
  // at the end of the file when missing).
  void Set(const std::string& group,
           const std::string& key,
           const std::string& value);
  // Removes every line of |key| in |group|; false when there was none.
  bool Remove(const std::string& group, const std::string& key);

  std::string Text() const;

 private:
  // The line range [begin, end) of the group's keys; false when missing.
  bool FindGroup(const std::string& group, size_t* begin, size_t* end) const;
  // The key of a "key=value" line, or empty.
  static std::string KeyOf(const std::string& line);

  std::vector<std::string> lines_;
};

// The desktop entry rules for string values: backslash, newline, tab and
// carriage return written as escapes.
PLATFORM_EXPORT_FOR_TESTING std::string EscapeDesktopString(
    const std::string& text);

}  // namespace shell
}  // namespace platform

#endif  // PLATFORM_SHELL_KEY_FILE_H_
