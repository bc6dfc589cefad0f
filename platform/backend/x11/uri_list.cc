/*
 * Converts between uri-list text and file paths, in both directions. Reading cuts the list into
 * lines, has PathOf check scheme and host and undo the escapes, then converts the bytes from
 * UTF-8; a line that fails a step is dropped and the rest still count. Writing escapes each path's
 * UTF-8 bytes. No state is kept between calls.
 */
#include "platform/backend/x11/uri_list.h"

#include "platform/kernel/text.h"

namespace platform {
namespace backend {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// The path of one file: URI; false when it is none.
bool PathOf(const std::string& uri, std::string* path) {
  const std::string scheme = "file:";
  if (uri.compare(0, scheme.size(), scheme) != 0)
    return false;
  std::string rest = uri.substr(scheme.size());
  if (rest.compare(0, 2, "//") == 0) {
    // The search starts past the two slashes: in //localhost/x it finds index 11, so the host is
    // the 9 characters from index 2.
    size_t slash = rest.find('/', 2);
    if (slash == std::string::npos)
      return false;
    std::string host = rest.substr(2, slash - 2);
    if (!host.empty() && host != "localhost")
      return false;  // Another machine's file.
    rest = rest.substr(slash);
  }
  if (rest.empty() || rest[0] != '/')
    return false;
  path->clear();
  for (size_t i = 0; i < rest.size(); ++i) {
    // Both digits must lie inside the string: in /a%2 the sign is at 2 and 2 + 2 is not below 4,
    // so the path is refused.
    if (rest[i] == '%' && i + 2 < rest.size()) {
      int high = HexValue(rest[i + 1]), low = HexValue(rest[i + 2]);
      if (high < 0 || low < 0)
        return false;
      char byte = static_cast<char>(high * 16 + low);
      if (byte == '\0')
        return false;
      path->push_back(byte);
      i += 2;
    } else if (rest[i] == '%' || rest[i] == '\0') {
      // A NUL would end the name early wherever it is used, escaped or not.
      return false;
    } else {
      path->push_back(rest[i]);
    }
  }
  return true;
}

}  // namespace

std::vector<std::wstring> FilesFromUriList(const std::string& list) {
  std::vector<std::wstring> files;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find('\n', start);
    if (end == std::string::npos)
      end = list.size();
    std::string line = list.substr(start, end - start);
    // On a last line without a line end this passes the size, which ends the loop.
    start = end + 1;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty() || line[0] == '#')
      continue;
    std::string path;
    if (!PathOf(line, &path))
      continue;
    bool valid = false;
    // Converted only once the path is whole, since one character may span several escapes.
    std::wstring wide = kernel::Utf8ToWide(path.data(), path.size(), &valid);
    if (valid)
      files.push_back(wide);
  }
  return files;
}

std::string UriListFromFiles(const std::vector<std::wstring>& paths) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string list;
  for (const std::wstring& path : paths) {
    list += "file://";
    // Unsigned, so that the shift below gives an index from 0 to 15 for bytes above 0x7F too: 0xE9
    // becomes E and 9.
    for (unsigned char c : kernel::WideToUtf8(path)) {
      bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                   (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                   c == '~' || c == '/';
      if (plain) {
        list.push_back(static_cast<char>(c));
      } else {
        list.push_back('%');
        list.push_back(kHex[c >> 4]);
        list.push_back(kHex[c & 15]);
      }
    }
    list += "\r\n";
  }
  return list;
}

}  // namespace backend
}  // namespace platform
