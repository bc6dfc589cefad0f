/*
 * Points the variables into folder_, which is declared first and so is made before them and
 * removed after them.
 */
#include "support/temp_home.h"

#include <sys/stat.h>

namespace test_support {

TempHome::TempHome()
    : home_("HOME", folder_.path()),
      data_("XDG_DATA_HOME", folder_.Path("data")),
      config_("XDG_CONFIG_HOME", folder_.Path("config")) {
  mkdir(folder_.Path("data").c_str(), 0700);
  mkdir(folder_.Path("config").c_str(), 0700);
}

}  // namespace test_support
