// What the settings tests share: a temporary folder that also holds the
// registry, a message loop and at-exit manager for the singletons, and a
// clock the tests set.

#ifndef CORE_CONFIG_CONFIG_TEST_UTIL_H_
#define CORE_CONFIG_CONFIG_TEST_UTIL_H_

#include <string>

#include "base/at_exit.h"
#include "base/message_loop.h"
#include "gtest/gtest.h"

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
  std::string temp_dir_;

  MessageLoop loop_;

 private:
  std::string old_config_home_;
  std::string old_data_home_;
  bool had_data_home_ = false;
  bool had_config_home_ = false;
  std::string old_tz_;
  bool had_tz_ = false;
  // After the loop, so the singletons go first.
  base::AtExitManager* exit_manager_ = nullptr;
};

#endif  // CORE_CONFIG_CONFIG_TEST_UTIL_H_
