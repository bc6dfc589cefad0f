#include "platform/kernel/open_files.h"

#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace files {

OpenFiles& OpenFiles::Get() {
  static OpenFiles* files = new OpenFiles();  // Lives as long as handles do.
  return *files;
}

OpenFiles::Key OpenFiles::Opened(int fd, const std::string& delete_path) {
  struct stat info;
  if (fstat(fd, &info) != 0)
    return Key(0, 0);
  Key key(info.st_dev, info.st_ino);
  std::lock_guard<std::mutex> lock(mutex_);
  Entry& entry = entries_[key];
  ++entry.open;
  if (!delete_path.empty())
    entry.delete_path = delete_path;
  return key;
}

void OpenFiles::Closed(const Key& key) {
  std::string delete_path;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end() || --it->second.open > 0)
      return;
    delete_path = std::move(it->second.delete_path);
    entries_.erase(it);
  }
  if (delete_path.empty())
    return;
  // Only while the name still leads to this file: a file put in its place
  // since is not ours to remove.
  struct stat info;
  if (lstat(delete_path.c_str(), &info) != 0 || info.st_dev != key.first ||
      info.st_ino != key.second)
    return;
  if (S_ISDIR(info.st_mode))
    rmdir(delete_path.c_str());
  else
    unlink(delete_path.c_str());
}

}  // namespace files
}  // namespace platform
