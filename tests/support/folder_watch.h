// Names leaving a folder, as the kernel reports them: a test waits on a
// file another process writes and then removes (a temporary file of a save)
// at the removal itself, however briefly the file lived.

#ifndef TESTS_SUPPORT_FOLDER_WATCH_H_
#define TESTS_SUPPORT_FOLDER_WATCH_H_

#include <set>
#include <string>

#include "support/no_hang.h"

namespace test_support {

class FolderWatch {
 public:
  // Watches |folder| (which must exist) from now on.
  explicit FolderWatch(const std::string& folder);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Waits until a file named |name| was removed from the folder or renamed
  // away since the watch began; false after |bound_ms| or without a watch.
  bool AwaitGone(const std::string& name, int bound_ms = kNoHangMs);

 private:
  int fd_ = -1;
  // Every name that left so far.
  std::set<std::string> gone_;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_FOLDER_WATCH_H_
