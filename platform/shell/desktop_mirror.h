// Gives two kinds of registry entries the effect they have on the platform's
// own desktop, on a desktop that reads XDG files instead:
//
// - A value under HKCU\Software\Microsoft\Windows\CurrentVersion\Run starts
//   its command at log-in: each one is mirrored as an autostart entry,
//   $XDG_CONFIG_HOME/autostart/<name>.desktop, removed with the value.
// - An extension key of the classes (".mp3") whose default value names a
//   ProgID with a shell\open\command makes that command the extension's
//   player: the command's program gets a desktop entry in
//   $XDG_DATA_HOME/applications listing the extension's audio MIME types,
//   and becomes their default in $XDG_CONFIG_HOME/mimeapps.list. The
//   default it replaced is kept ($XDG_CONFIG_HOME/qirvo/mimeapps-backup.list)
//   and put back when the extension stops naming it, unless the user chose
//   another default meanwhile; that choice then stays.
//
// Only files carrying the mirror's marker key are ever changed or removed.

#ifndef PLATFORM_SHELL_DESKTOP_MIRROR_H_
#define PLATFORM_SHELL_DESKTOP_MIRROR_H_

#include <mutex>
#include <string>
#include <vector>

#include "platform/types.h"

namespace platform {
namespace shell {

class PLATFORM_EXPORT_FOR_TESTING KeyFile;

class DesktopMirror {
 public:
  enum class Root { kCurrentUser, kLocalMachine, kClassesRoot };

  static DesktopMirror* Get();

  DesktopMirror(const DesktopMirror&) = delete;
  DesktopMirror& operator=(const DesktopMirror&) = delete;

  // The registry calls this, outside its own lock, after a value of the key
  // at |path| below |root| was set or deleted, or the key was deleted.
  void KeyChanged(Root root, const std::vector<std::wstring>& path);

 private:
  struct Claim {
    std::string entry_id;  // "<program>.desktop"
    std::string name;
    std::string exec;
  };

  DesktopMirror() = default;

  void SyncAutostart();
  // Makes |type|'s default follow the extension keys that map to it.
  void SyncMimeType(const std::string& type);
  // The claim of the first extension of |type| whose ProgID has an open
  // command; false when none has.
  bool FindClaim(const std::string& type, Claim* claim);
  void TakeType(const std::string& type, const Claim& claim);
  void ReleaseType(const std::string& type, const std::string& entry_id);

  std::mutex lock_;
};

}  // namespace shell
}  // namespace platform

#endif  // PLATFORM_SHELL_DESKTOP_MIRROR_H_
