// A fresh folder under the test's TMPDIR (inside its private world), removed
// with everything in it when the object goes.

#ifndef TESTS_SUPPORT_TEMP_FOLDER_H_
#define TESTS_SUPPORT_TEMP_FOLDER_H_

#include <string>

namespace test_support {

class TempFolder {
 public:
  TempFolder();
  // In |parent| (e.g. a memory file system for tests that flush often);
  // under TMPDIR when the folder cannot be made there.
  explicit TempFolder(const std::string& parent);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder without a trailing separator; empty when it could not be made.
  const std::string& path() const { return path_; }
  // |name| in the folder.
  std::string Path(const std::string& name) const;
  // The same, widened through UTF-8 for the wide-text interfaces.
  std::wstring WidePath(const std::string& name) const;

 private:
  std::string path_;
};

// |utf8| widened, for paths handed to the wide-text interfaces; a byte that
// starts no valid sequence stands for itself.
std::wstring Wide(const std::string& utf8);

// A memory file system, where there is one.
extern const char kMemoryFolder[];

// Removes |path| and everything below it; true when nothing is left.
bool RemoveTree(const std::string& path);

}  // namespace test_support

#endif  // TESTS_SUPPORT_TEMP_FOLDER_H_
