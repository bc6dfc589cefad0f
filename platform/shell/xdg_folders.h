// The user's home and XDG base folders, as every area of the layer that
// writes the user's files finds them.

#ifndef PLATFORM_SHELL_XDG_FOLDERS_H_
#define PLATFORM_SHELL_XDG_FOLDERS_H_

#include <string>

namespace platform {
namespace shell {

// $HOME, else the password entry's home, else "/tmp".
std::string HomeFolder();
// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::string XdgConfigHome();
// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::string XdgDataHome();

}  // namespace shell
}  // namespace platform

#endif  // PLATFORM_SHELL_XDG_FOLDERS_H_
