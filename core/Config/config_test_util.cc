#include "core/Config/config_test_util.h"

#include <stdlib.h>
#include <time.h>

#include "base/time.h"
#include "base/utf_string_conversions.h"
#include "platform/kernel.h"

namespace {

FILETIME g_now = {0, 0};
bool g_clock_set = false;

void FakeSystemTime(FILETIME* now) {
  *now = g_now;
}

void Remember(const char* name, std::string* value, bool* had) {
  const char* old = getenv(name);
  *had = old != nullptr;
  if (old)
    *value = old;
}

void Restore(const char* name, const std::string& value, bool had) {
  if (had)
    setenv(name, value.c_str(), 1);
  else
    unsetenv(name);
}

}  // namespace

ConfigTestBase::ConfigTestBase() : loop_(MessageLoop::TYPE_UI) {}

ConfigTestBase::~ConfigTestBase() {}

void ConfigTestBase::SetUp() {
  // On a memory file system when there is one: every registry change is
  // flushed to disk.
  char dir[] = "/dev/shm/config_test_XXXXXX";
  char fallback[] = "/tmp/config_test_XXXXXX";
  char* made = mkdtemp(dir);
  if (!made)
    made = mkdtemp(fallback);
  ASSERT_NE(nullptr, made);
  temp_dir_ = made;
  Remember("XDG_CONFIG_HOME", &old_config_home_, &had_config_home_);
  Remember("XDG_DATA_HOME", &old_data_home_, &had_data_home_);
  Remember("TZ", &old_tz_, &had_tz_);
  setenv("XDG_CONFIG_HOME", made, 1);
  // The desktop entries of a default player go here.
  setenv("XDG_DATA_HOME", (temp_dir_ + "/data").c_str(), 1);
  setenv("TZ", "UTC", 1);
  tzset();
  exit_manager_ = new base::AtExitManager;
}

void ConfigTestBase::TearDown() {
  delete exit_manager_;
  exit_manager_ = nullptr;
  if (g_clock_set) {
    base::Time::SetSystemTimeFunctionForTesting(nullptr);
    base::Time::ResetNowCalibrationForTesting();
    g_clock_set = false;
  }
  Restore("XDG_CONFIG_HOME", old_config_home_, had_config_home_);
  Restore("XDG_DATA_HOME", old_data_home_, had_data_home_);
  Restore("TZ", old_tz_, had_tz_);
  tzset();
  std::string command = "rm -rf '" + temp_dir_ + "'";
  ASSERT_EQ(0, system(command.c_str()));
}

// static
void ConfigTestBase::SetClock(int year,
                              int month,
                              int day,
                              int hour,
                              int minute,
                              int second) {
  SYSTEMTIME time = {};
  time.wYear = static_cast<WORD>(year);
  time.wMonth = static_cast<WORD>(month);
  time.wDay = static_cast<WORD>(day);
  time.wHour = static_cast<WORD>(hour);
  time.wMinute = static_cast<WORD>(minute);
  time.wSecond = static_cast<WORD>(second);
  ASSERT_TRUE(SystemTimeToFileTime(&time, &g_now));
  base::Time::SetSystemTimeFunctionForTesting(&FakeSystemTime);
  base::Time::ResetNowCalibrationForTesting();
  g_clock_set = true;
}

std::wstring ConfigTestBase::TempPath(const std::string& name) const {
  return UTF8ToWide(temp_dir_ + "/" + name);
}
