/*
 * Makes a uniquely named folder, builds paths inside it and deletes the tree with a shell command
 * on destruction; files are read back as raw bytes.
 */
#include "kestrel/foundation/temp_folder_test_util.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>

#include "base/utf_string_conversions.h"

TempFolder::TempFolder() {
  // mkdtemp overwrites the X's in place, so the pattern must be a writable array.
  char pattern[] = "/tmp/kestrel_test_XXXXXX";
  if (mkdtemp(pattern))
    path_ = pattern;
}

TempFolder::~TempFolder() {
  if (path_.empty())
    return;
  const std::string command = "rm -rf '" + path_ + "' >/dev/null 2>&1";
  int ignored = system(command.c_str());
  (void)ignored;
}

std::string TempFolder::Path(const std::string& name) const {
  return path_ + "/" + name;
}

std::wstring TempFolder::File(const std::wstring& name) const {
  return UTF8ToWide(path_) + L"/" + name;
}

std::wstring Wide(const std::string& ascii) {
  return std::wstring(ascii.begin(), ascii.end());
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Stream-buffer iterators keep whitespace bytes; a file that fails to open gives an empty
  // vector.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                              std::istreambuf_iterator<char>());
}

std::vector<uint8_t> ReadFileBytes(const std::wstring& path) {
  return ReadFileBytes(WideToUTF8(path));
}
