/*
 * Turns a key tree into text and back, and puts text on disk. SerializeHive walks the tree depth
 * first, escaping names, hex-coding data and counting records; ParseHive replays the lines into an
 * empty root and accepts the result only if the closing counts agree. WriteFileAtomically knows
 * nothing of the format and swaps any bytes in by rename.
 */
#include "platform/registry/hive_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

#include "platform/kernel/text.h"

namespace platform {
namespace registry {

namespace {

const char kMagic[] = "QIRVO-REGISTRY 1";
const char kHex[] = "0123456789ABCDEF";

// Works on UTF-8 bytes, so a space becomes "%20" and can't end a field, a line break can't end a
// record, and '%' becomes "%25", which keeps decoding unambiguous. Bytes from 0x80 up pass
// unchanged.
std::string Escape(const std::wstring& text) {
  std::string utf8 = kernel::WideToUtf8(text);
  std::string out;
  for (unsigned char c : utf8) {
    if (c < 0x21 || c == 0x7F || c == '%') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

bool Unescape(const std::string& text, std::wstring* out) {
  std::string utf8;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      utf8 += text[i];
      continue;
    }
    // Two digits must follow the sign: in "a%4" i is 1 and the size 3, so 1 + 2 >= 3 refuses the
    // text.
    if (i + 2 >= text.size())
      return false;
    int hi = HexDigit(text[i + 1]);
    int lo = HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0)
      return false;
    utf8 += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  bool valid = true;
  *out = kernel::Utf8ToWide(utf8.data(), utf8.size(), &valid);
  return valid;
}

std::string ToHex(const std::string& bytes) {
  if (bytes.empty())
    return "-";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

bool FromHex(const std::string& hex, std::string* out) {
  out->clear();
  if (hex == "-")
    return true;
  // No data is written as "-", so an empty field is an error and not an empty value.
  if (hex.empty() || hex.size() % 2)
    return false;
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = HexDigit(hex[i]);
    int lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0)
      return false;
    *out += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

// Stricter than strtoull: signs, blanks and an empty field are refused.
bool ParseUnsigned(const std::string& text, unsigned long long* out) {
  if (text.empty() || text.size() > 20)
    return false;
  unsigned long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  *out = value;
  return true;
}

// Each key's line goes out before those of its subkeys. ParseHive depends on that order to keep
// the parents' times.
void SerializeKey(const KeyNode& key,
                  const std::wstring& path,
                  std::string* out,
                  size_t* keys,
                  size_t* values) {
  // The two 32-bit halves become one number: high 1 and low 5 give 4294967301. ParseHive splits it
  // again.
  unsigned long long time =
      (static_cast<unsigned long long>(key.last_write().dwHighDateTime) << 32) |
      key.last_write().dwLowDateTime;
  *out += "K " + std::to_string(time) + " " + Escape(path) + "\n";
  ++*keys;
  for (const RegValue& value : key.values()) {
    *out += "V " + std::to_string(value.type) + " " + ToHex(value.data) + " " +
            Escape(value.name) + "\n";
    ++*values;
  }
  for (const auto& child : key.children()) {
    std::wstring child_path =
        path.empty() ? child.first : path + L"\\" + child.first;
    SerializeKey(*child.second, child_path, out, keys, values);
  }
}

// Splits "a b rest" into its first |count| words and the rest of the line
// (which may hold anything but a line break, and may be empty).
bool SplitFields(const std::string& line,
                 size_t count,
                 std::vector<std::string>* fields) {
  // An empty name is legal and leaves an empty last field: "1 - " with count 2 gives "1", "-" and
  // "".
  fields->clear();
  size_t start = 0;
  for (size_t i = 0; i < count; ++i) {
    size_t space = line.find(' ', start);
    if (space == std::string::npos)
      return false;
    fields->push_back(line.substr(start, space - start));
    start = space + 1;
  }
  fields->push_back(line.substr(start));
  return true;
}

}  // namespace

std::string SerializeHive(const KeyNode& root) {
  std::string out = std::string(kMagic) + "\n";
  size_t keys = 0;
  size_t values = 0;
  SerializeKey(root, std::wstring(), &out, &keys, &values);
  out += "E " + std::to_string(keys) + " " + std::to_string(values) + "\n";
  return out;
}

bool ParseHive(const std::string& text, KeyNode* root) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      return false;  // every record ends with a line break
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (lines.size() < 2 || lines[0] != kMagic)
    return false;

  KeyNode* current = nullptr;
  unsigned long long keys = 0;
  unsigned long long values = 0;
  std::vector<std::string> fields;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.size() < 2 || line[1] != ' ')
      return false;
    std::string rest = line.substr(2);
    if (line[0] == 'K') {
      unsigned long long time = 0;
      std::wstring path;
      if (!SplitFields(rest, 1, &fields) || !ParseUnsigned(fields[0], &time) ||
          !Unescape(fields[1], &path)) {
        return false;
      }
      std::vector<std::wstring> components;
      if (!SplitKeyPath(path, &components) ||
          !KeyPathWithinLimits(components)) {
        return false;
      }
      // The hive's own record has an empty path and so no components; node then stays at root and
      // only its time is set.
      KeyNode* node = root;
      for (const std::wstring& part : components) {
        // Adding a subkey touches its parent; the file already holds the
        // parent's own time (parents come first), which must survive.
        const FILETIME parent_stamp = node->last_write();
        bool created = false;
        KeyNode* child = node->AddChild(part, &created);
        node->set_last_write(parent_stamp);
        node = child;
      }
      FILETIME stamp;
      stamp.dwLowDateTime = static_cast<DWORD>(time);
      stamp.dwHighDateTime = static_cast<DWORD>(time >> 32);
      node->set_last_write(stamp);
      current = node;
      ++keys;
    } else if (line[0] == 'V') {
      unsigned long long type = 0;
      std::string data;
      std::wstring name;
      // A value line before the first key line has no owner and fails the parse.
      if (!current || !SplitFields(rest, 2, &fields) ||
          !ParseUnsigned(fields[0], &type) || type > 0xFFFFFFFFull ||
          !FromHex(fields[1], &data) || !Unescape(fields[2], &name)) {
        return false;
      }
      // SetValue stamps the key with the present time, so the time read from the file is saved and
      // put back.
      FILETIME stamp = current->last_write();
      current->SetValue(name, static_cast<DWORD>(type), std::move(data));
      current->set_last_write(stamp);
      ++values;
    } else if (line[0] == 'E') {
      unsigned long long want_keys = 0;
      unsigned long long want_values = 0;
      // The closing record must be the last line; anything after it fails the parse.
      if (i + 1 != lines.size() || !SplitFields(rest, 1, &fields) ||
          !ParseUnsigned(fields[0], &want_keys) ||
          !ParseUnsigned(fields[1], &want_values)) {
        return false;
      }
      return want_keys == keys && want_values == values;
    } else {
      return false;
    }
  }
  return false;  // no closing record: the file was cut
}

bool WriteFileAtomically(const std::string& path, const std::string& contents) {
  // The temporary sits in the same folder because rename can't cross file systems, and the process
  // id keeps two processes apart. RegistryStore::RemoveStaleTemporaries looks for the ".tmp."
  // part, so the two must change together.
  std::string temp = path + ".tmp." + std::to_string(getpid());
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0)
    return false;
  size_t done = 0;
  bool ok = true;
  while (done < contents.size()) {
    // write may take only part of the data; done moves on by what was taken and the loop sends the
    // rest.
    ssize_t n = write(fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on a
  // file with missing contents.
  if (ok && fsync(fd) != 0)
    ok = false;
  if (close(fd) != 0)
    ok = false;
  if (ok && rename(temp.c_str(), path.c_str()) != 0)
    ok = false;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable.
  std::string folder = path.substr(0, path.rfind('/') + 1);
  // Without a '/' in the path, rfind gives npos, npos + 1 wraps to 0, and the empty folder becomes
  // ".". Failing here doesn't fail the call, since the new file is already in place.
  int dir = open(folder.empty() ? "." : folder.c_str(),
                 O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

}  // namespace registry
}  // namespace platform
