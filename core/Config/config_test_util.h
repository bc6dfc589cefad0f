// What the settings tests share: a temporary folder that also holds the
// registry, a message loop and at-exit manager for the singletons, and a
// clock the tests set.

#ifndef CORE_CONFIG_CONFIG_TEST_UTIL_H_
#define CORE_CONFIG_CONFIG_TEST_UTIL_H_

#include <string>

#include "base/at_exit.h"
#include "base/message_loop.h"
#include "gtest/gtest.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

class ConfigTestBase : public testing::Test {
 protected:
  ConfigTestBase();
  ~ConfigTestBase() override;

  void SetUp() override;
  void TearDown() override;

  // The local time (UTC here) the clock shows from now on.
  static void SetClock(int year,
                       int month,
                       int day,
                       int hour,
                       int minute,
                       int second);

  std::wstring TempPath(const std::string& name) const;

 private:
  // On a memory file system when there is one: every registry change is
  // flushed to disk.
  test_support::TempFolder folder_{test_support::kMemoryFolder};

 protected:
  // Also the configuration folder, which holds the registry.
  const std::string temp_dir_ = folder_.path();

  MessageLoop loop_;

 private:
  test_support::ScopedEnvironment config_home_{"XDG_CONFIG_HOME", temp_dir_};
  // The desktop entries of a default player go here.
  test_support::ScopedEnvironment data_home_{"XDG_DATA_HOME",
                                             temp_dir_ + "/data"};
  test_support::ScopedEnvironment tz_{"TZ", "UTC"};
  // After the loop, so the singletons go first.
  base::AtExitManager* exit_manager_ = nullptr;
};

#endif  // CORE_CONFIG_CONFIG_TEST_UTIL_H_
