/*
 * Prepares and undoes the process-wide state a settings test needs: the time zone, the at-exit
 * manager and a fixed clock. SetClock stores a time that base::Time then reads through a
 * replacement function, and TearDown removes that function again.
 */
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

}  // namespace

ConfigTestBase::ConfigTestBase() : loop_(MessageLoop::TYPE_UI) {}

ConfigTestBase::~ConfigTestBase() {}

void ConfigTestBase::SetUp() {
  ASSERT_FALSE(temp_dir_.empty());
  // Makes the C library read TZ again, now that the fixture's member has set it to UTC.
  tzset();
  exit_manager_ = new base::AtExitManager;
}

void ConfigTestBase::TearDown() {
  // Runs the at-exit callbacks while the message loop member still exists.
  delete exit_manager_;
  exit_manager_ = nullptr;
  if (g_clock_set) {
    base::Time::SetSystemTimeFunctionForTesting(nullptr);
    base::Time::ResetNowCalibrationForTesting();
    g_clock_set = false;
  }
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
  // An impossible date, such as month 13, stops here before the clock is replaced.
  ASSERT_TRUE(SystemTimeToFileTime(&time, &g_now));
  base::Time::SetSystemTimeFunctionForTesting(&FakeSystemTime);
  base::Time::ResetNowCalibrationForTesting();
  g_clock_set = true;
}

std::wstring ConfigTestBase::TempPath(const std::string& name) const {
  return UTF8ToWide(temp_dir_ + "/" + name);
}
