// The desktop's trash (the freedesktop trash layout): a trashed file moves
// into files/ of the trash folder of its own file system, and info/ gets a
// NAME.trashinfo with its old path and the time, so a file manager can list
// and restore it.
//
// The trash folder: $XDG_DATA_HOME/Trash for files on the file system of the
// user's data folder; else, on the file's own file system (its mount point
// is the top folder), TOP/.Trash/UID when TOP/.Trash is a real folder with
// the sticky bit, else TOP/.Trash-UID. A file is never copied across file
// systems: where neither top folder trash can be used, trashing fails and
// the file stays.

#ifndef PLATFORM_SHELL_TRASH_H_
#define PLATFORM_SHELL_TRASH_H_

#include <string>

namespace platform {
namespace shell {

// Moves |path| (a file, a link or a folder tree) into its trash; a name the
// trash holds already gets a number before its extension ("a.2.mp3").
// Answers 0 or an ERROR_ code.
int MoveToTrash(const std::string& path);

}  // namespace shell
}  // namespace platform

#endif  // PLATFORM_SHELL_TRASH_H_
