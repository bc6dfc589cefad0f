/*
 * Finds the user's base folders from the environment anew on each call; the config and data
 * lookups share one helper that falls back to a folder under the home.
 */
#include "platform/shell/xdg_folders.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

namespace platform {
namespace shell {

namespace {

std::string XdgBase(const char* variable, const char* fallback) {
  const char* value = getenv(variable);
  // An empty or relative value counts as unset.
  if (value && value[0] == '/')
    return value;
  return HomeFolder() + fallback;
}

}  // namespace

std::string HomeFolder() {
  const char* home = getenv("HOME");
  if (home && *home)
    return home;
  struct passwd* entry = getpwuid(getuid());
  return entry ? entry->pw_dir : "/tmp";
}

std::string XdgConfigHome() {
  return XdgBase("XDG_CONFIG_HOME", "/.config");
}

std::string XdgDataHome() {
  return XdgBase("XDG_DATA_HOME", "/.local/share");
}

}  // namespace shell
}  // namespace platform
