/*
 * Makes the prefixes of a path from left to right, "/a" before "/a/b", because mkdir needs the
 * parent, and stops at the first real error.
 */
#include "platform/shell/make_folders.h"

#include <errno.h>
#include <sys/stat.h>

namespace platform {
namespace shell {

int MakeFolders(const std::string& path, mode_t mode) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string part = path.substr(0, slash);
    if (!part.empty() && mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
      return errno;
    if (slash == std::string::npos)
      return 0;
  }
}

}  // namespace shell
}  // namespace platform
