// A temporary HOME holding the XDG data and configuration folders
// ("data", "config", both made), for tests of code that finds the user's
// folders through the environment. The environment is put back after.

#ifndef TESTS_SUPPORT_TEMP_HOME_H_
#define TESTS_SUPPORT_TEMP_HOME_H_

#include <string>

#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace test_support {

class TempHome {
 public:
  TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  // Empty when the folder could not be made.
  const std::string& path() const { return folder_.path(); }
  // |name| below HOME.
  std::string Path(const std::string& name) const { return folder_.Path(name); }

 private:
  TempFolder folder_;
  ScopedEnvironment home_;
  ScopedEnvironment data_;
  ScopedEnvironment config_;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_TEMP_HOME_H_
