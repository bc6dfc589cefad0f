#include "platform/dshow/midi/soundfont_locator.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace dshow {

namespace {

// Debian's choice of General MIDI soundfont first (an alternatives link),
// then the packages that provide one.
constexpr const char* kInstalledSoundFonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf3/default-GM.sf3",
};

bool IsReadableFile(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISREG(info.st_mode) &&
         access(path, R_OK) == 0;
}

}  // namespace

std::string FindMidiSoundFont() {
  const char* chosen = getenv(kMidiSoundFontEnvironmentVariable);
  if (chosen && *chosen)
    return IsReadableFile(chosen) ? chosen : std::string();
  for (const char* path : kInstalledSoundFonts) {
    if (IsReadableFile(path))
      return path;
  }
  return std::string();
}

}  // namespace dshow
}  // namespace platform
