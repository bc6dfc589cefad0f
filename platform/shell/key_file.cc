#include "platform/shell/key_file.h"

#include <errno.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/registry/hive_file.h"
#include "platform/shell/make_folders.h"

namespace platform {
namespace shell {

namespace {

// A carriage return counts as a blank: a line written with "\r\r\n" keeps
// one after the line's own is dropped, and a group header ending in it is
// still that group's (else a Set made a second group of that name, whose
// value the next load never found).
const char kBlanks[] = " \t\r";

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(kBlanks);
  if (begin == std::string::npos)
    return std::string();
  size_t end = text.find_last_not_of(kBlanks);
  return text.substr(begin, end - begin + 1);
}

}  // namespace

bool KeyFile::Load(const std::string& path) {
  lines_.clear();
  std::ifstream in(path);
  if (!in) {
    struct stat info;
    return stat(path.c_str(), &info) != 0 && errno == ENOENT;
  }
  std::string line;
  // A line keeps its carriage returns (they read as blanks), so a file
  // saved back keeps the bytes of every line the edit did not touch.
  while (std::getline(in, line))
    lines_.push_back(line);
  return !in.bad();
}

bool KeyFile::Save(const std::string& path) const {
  size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 &&
      MakeFolders(path.substr(0, slash), 0700) != 0) {
    return false;
  }
  return platform::registry::WriteFileAtomically(path, Text());
}

std::string KeyFile::Text() const {
  std::string text;
  for (const std::string& line : lines_)
    text += line + "\n";
  return text;
}

// static
std::string KeyFile::KeyOf(const std::string& line) {
  std::string trimmed = Trim(line);
  if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == '[')
    return std::string();
  size_t equals = trimmed.find('=');
  if (equals == std::string::npos)
    return std::string();
  return Trim(trimmed.substr(0, equals));
}

bool KeyFile::FindGroup(const std::string& group,
                        size_t* begin,
                        size_t* end) const {
  const std::string header = "[" + group + "]";
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (Trim(lines_[i]) != header)
      continue;
    *begin = i + 1;
    *end = *begin;
    while (*end < lines_.size() && Trim(lines_[*end]).compare(0, 1, "[") != 0)
      ++*end;
    return true;
  }
  return false;
}

bool KeyFile::Get(const std::string& group,
                  const std::string& key,
                  std::string* value) const {
  size_t begin = 0;
  size_t end = 0;
  if (!FindGroup(group, &begin, &end))
    return false;
  for (size_t i = begin; i < end; ++i) {
    if (KeyOf(lines_[i]) != key)
      continue;
    *value = Trim(lines_[i].substr(lines_[i].find('=') + 1));
    return true;
  }
  return false;
}

void KeyFile::Set(const std::string& group,
                  const std::string& key,
                  const std::string& value) {
  const std::string line = key + "=" + value;
  size_t begin = 0;
  size_t end = 0;
  if (!FindGroup(group, &begin, &end)) {
    if (!lines_.empty() && !Trim(lines_.back()).empty())
      lines_.push_back(std::string());
    lines_.push_back("[" + group + "]");
    lines_.push_back(line);
    return;
  }
  for (size_t i = begin; i < end; ++i) {
    if (KeyOf(lines_[i]) == key) {
      lines_[i] = line;
      return;
    }
  }
  // After the group's last key, before the blank lines that part it from
  // the next group.
  size_t at = end;
  while (at > begin && Trim(lines_[at - 1]).empty())
    --at;
  lines_.insert(lines_.begin() + at, line);
}

bool KeyFile::Remove(const std::string& group, const std::string& key) {
  size_t begin = 0;
  size_t end = 0;
  if (!FindGroup(group, &begin, &end))
    return false;
  bool removed = false;
  for (size_t i = end; i-- > begin;) {
    if (KeyOf(lines_[i]) == key) {
      lines_.erase(lines_.begin() + i);
      removed = true;
    }
  }
  return removed;
}

std::string EscapeDesktopString(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace shell
}  // namespace platform
