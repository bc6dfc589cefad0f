// Makes a folder and every missing folder above it, as `mkdir -p` does.

#ifndef PLATFORM_SHELL_MAKE_FOLDERS_H_
#define PLATFORM_SHELL_MAKE_FOLDERS_H_

#include <sys/types.h>

#include <string>

namespace platform {
namespace shell {

// 0 when |path| is a folder afterwards (folders already there are kept as
// they are), else the errno of the first folder that could not be made.
// New folders get |mode|: 0700 for the user's own data, 0755 elsewhere.
int MakeFolders(const std::string& path, mode_t mode);

}  // namespace shell
}  // namespace platform

#endif  // PLATFORM_SHELL_MAKE_FOLDERS_H_
