// Test files: a temporary folder removed with everything in it when the
// object goes (held in a static, when the test binary exits), the wide form
// of the ASCII paths tests make in it, and a file's bytes read back.

#ifndef KESTREL_FOUNDATION_TEMP_FOLDER_TEST_UTIL_H_
#define KESTREL_FOUNDATION_TEMP_FOLDER_TEST_UTIL_H_

#include <stdint.h>

#include <string>
#include <vector>

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Empty when the folder could not be made.
  const std::string& path() const { return path_; }
  std::string Path(const std::string& name) const;
  // |name| may hold any characters; the path is converted through UTF-8.
  std::wstring File(const std::wstring& name) const;

 private:
  std::string path_;
};

// Widens ASCII text (test paths and names) character by character.
std::wstring Wide(const std::string& ascii);

// The whole content of a file; empty when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::string& path);
std::vector<uint8_t> ReadFileBytes(const std::wstring& path);

#endif  // KESTREL_FOUNDATION_TEMP_FOLDER_TEST_UTIL_H_
