/*
 * Keeps a process-wide table from path to weak reference, so that callers naming the same path
 * share one read-only mapping until the last of them lets go.
 */
#include "platform/gdi/font_file_mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

namespace platform {
namespace gdi {

std::shared_ptr<const FontFileMapping> FontFileMapping::Of(
    const std::string& path) {
  // Weak: a file no face reads any more is unmapped. Never destroyed.
  static std::mutex* const lock = new std::mutex;
  static auto* const mapped =
      new std::map<std::string, std::weak_ptr<const FontFileMapping>>;
  // Held through the open and the map, so two threads asking at once cannot map a file twice.
  std::lock_guard<std::mutex> hold(*lock);
  std::weak_ptr<const FontFileMapping>& entry = (*mapped)[path];
  if (std::shared_ptr<const FontFileMapping> held = entry.lock())
    return held;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return nullptr;
  struct stat info = {};
  void* data = MAP_FAILED;
  // mmap refuses a length of zero, so an empty file gives null like an unreadable one.
  if (fstat(fd, &info) == 0 && info.st_size > 0) {
    data = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ,
                MAP_PRIVATE, fd, 0);
  }
  // The mapping stays valid without its descriptor.
  close(fd);
  if (data == MAP_FAILED)
    return nullptr;
  std::shared_ptr<const FontFileMapping> made(
      new FontFileMapping(data, static_cast<size_t>(info.st_size)));
  entry = made;
  return made;
}

FontFileMapping::~FontFileMapping() {
  munmap(data_, size_);
}

}  // namespace gdi
}  // namespace platform
