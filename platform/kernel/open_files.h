// The files this process holds open, by identity (device and inode), so
// that a file opened with FILE_FLAG_DELETE_ON_CLOSE goes when the last of
// its handles closes, not while another handle of ours still uses it.
// Internal to the layer.

#ifndef PLATFORM_KERNEL_OPEN_FILES_H_
#define PLATFORM_KERNEL_OPEN_FILES_H_

#include <sys/types.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace platform {
namespace files {

class OpenFiles {
 public:
  using Key = std::pair<dev_t, ino_t>;

  static OpenFiles& Get();

  // |fd| was opened. A non-empty |delete_path| marks the file to be removed
  // from there once no handle holds it. Returns the key to pass to Closed.
  Key Opened(int fd, const std::string& delete_path);
  // A descriptor of the file was closed.
  void Closed(const Key& key);

 private:
  struct Entry {
    int open = 0;
    std::string delete_path;  // Empty: kept.
  };

  std::mutex mutex_;
  std::map<Key, Entry> entries_;
};

}  // namespace files
}  // namespace platform

#endif  // PLATFORM_KERNEL_OPEN_FILES_H_
