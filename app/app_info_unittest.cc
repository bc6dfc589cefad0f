/*
 * Tests the launch counting, the device identifier and the client system record against a real ini
 * file in a temporary folder. The fixture points AppInfo at that file and gives each test its own
 * AtExitManager, so the singletons are made anew for each. Launches are simulated by moving a fake
 * clock and calling ReportStartupStatistics with a recorder in place of the real statistics.
 * Results are read through AppInfo and, for some keys, from the disk.
 */
#include "app/app_info.h"

#include <stdlib.h>
#include <time.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/usage_stats.h"
#include "base/at_exit.h"
#include "base/message_loop.h"
#include "base/time.h"
#include "base/utf_string_conversions.h"
#include "common/ini_file.h"
#include "core/Config/config_ex.h"
#include "gtest/gtest.h"
#include "platform/kernel.h"
#include "support/temp_folder.h"

namespace {

// The time FakeSystemTime hands to base::Time; SetClock writes it.
FILETIME g_now = {0, 0};

void FakeSystemTime(FILETIME* now) {
  *now = g_now;
}

// Sets a moment in 2024, in UTC. A failed ASSERT here leaves only this helper, not the test that
// called it.
void SetClock(int month, int day, int hour, int minute) {
  SYSTEMTIME time = {};
  time.wYear = 2024;
  time.wMonth = static_cast<WORD>(month);
  time.wDay = static_cast<WORD>(day);
  time.wHour = static_cast<WORD>(hour);
  time.wMinute = static_cast<WORD>(minute);
  ASSERT_TRUE(SystemTimeToFileTime(&time, &g_now));
  base::Time::SetSystemTimeFunctionForTesting(&FakeSystemTime);
  // base::Time works from a remembered starting point; without the reset, Now() could go on from
  // the previous clock setting.
  base::Time::ResetNowCalibrationForTesting();
}

// The clock set runs on with the real time from there, which a loaded
// machine makes seconds: a time the launch stored lies between the reads
// around it.
void ExpectBetween(int64_t before, int64_t after, int64_t stored) {
  EXPECT_LE(before, stored);
  EXPECT_GE(after, stored);
}

// Keeps the calls in order, so the tests check the sequence of the statistics as well as their
// number.
class RecordingStats : public UsageStats {
 public:
  void StatCount(int type, int group) override {
    counted.emplace_back(type, group);
  }
  void ReportStatInfo(int group) override { reported.push_back(group); }
  std::vector<std::pair<int, int>> counted;
  std::vector<int> reported;
};

class AppInfoTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_dir_.empty());
    // Days are compared by the calendar, so the time zone is fixed; otherwise the machine's own
    // zone could move midnight between the test's launches.
    setenv("TZ", "UTC", 1);
    tzset();
    // Must come before the first GetInstance, because the constructor reads the path once.
    AppInfo::SetFilePathForTesting(UTF8ToWide(temp_dir_ + "/qirvo.ini"));
    exit_manager_.reset(new base::AtExitManager);
  }
  void TearDown() override {
    // Destroys the singletons made during the test, while the test path and the fake clock are
    // still in place.
    exit_manager_.reset();
    AppInfo::SetFilePathForTesting(std::wstring());
    base::Time::SetSystemTimeFunctionForTesting(nullptr);
    base::Time::ResetNowCalibrationForTesting();
    unsetenv("TZ");
    tzset();
  }

  // What another reader finds on disk.
  std::wstring OnDisk(AppInfoKey key) {
    // A fresh CIniFile sees only what has reached the disk, not the values AppInfo holds in
    // memory.
    CIniFile ini(UTF8ToWide(temp_dir_ + "/qirvo.ini"));
    ini.Load();
    return ini.GetString(AppInfo::kSection, AppInfo::KeyText(key),
                         L"<missing>");
  }

  MessageLoop loop_;
  std::unique_ptr<base::AtExitManager> exit_manager_;
  test_support::TempFolder folder_;
  // Initialized from folder_, so it must be declared after it.
  const std::string temp_dir_ = folder_.path();
};

// The last two launches are two minutes apart yet fall on different dates: RunCountToday goes 1,
// 2, 1 while the two install counters go 1, 2, 3.
TEST_F(AppInfoTest, LaunchCountingByCalendarDay) {
  AppInfo* info = AppInfo::GetInstance();
  struct Launch {
    int month, day, hour, minute;
    int runs_today;
    bool first_of_day;
  } launches[] = {
      {5, 30, 23, 59, 1, true},   // first launch after a fresh install
      {5, 30, 23, 59, 2, false},  // the same day
      {5, 31, 0, 1, 1, true},     // just after midnight
  };
  int launch_count = 0;
  for (const Launch& launch : launches) {
    SetClock(launch.month, launch.day, launch.hour, launch.minute);
    RecordingStats stats;
    const int64_t before = base::Time::Now().ToTimeT();
    info->ReportStartupStatistics(&stats);
    const int64_t after = base::Time::Now().ToTimeT();
    ++launch_count;
    // The first-of-day statistic is counted before the plain launch, so a day's first launch gives
    // 131 then 130, and a later one 130 alone.
    std::vector<std::pair<int, int>> expected;
    if (launch.first_of_day)
      expected.emplace_back(131, 1);
    expected.emplace_back(130, 1);
    EXPECT_EQ(expected, stats.counted) << launch.day;
    EXPECT_EQ(std::vector<int>{1}, stats.reported);
    EXPECT_EQ(launch.runs_today, info->GetInt(kAppInfoRunCountToday));
    EXPECT_EQ(launch_count, info->GetInt(kAppInfoRunCountFromLastInstall));
    EXPECT_EQ(launch_count, info->GetInt(kAppInfoRunCountFromFirstInstall));
    ExpectBetween(before, after, info->GetInt64(kAppInfoLastRunTime));
    // Written at once.
    EXPECT_EQ(std::to_wstring(launch.runs_today),
              OnDisk(kAppInfoRunCountToday));
  }
  // Auto launch off: its time never moves.
  EXPECT_EQ(0, info->GetInt64(kAppInfoLastAutoRunTime));
}

TEST_F(AppInfoTest, AutoLaunchCountsOncePerDay) {
  {
    std::ofstream ini(temp_dir_ + "/settings.ini");
    ini << "[QirvoConfig]\nAutoLaunch=1\n";
  }
  // The settings must be loaded before the launch is reported, since the auto-launch branch asks
  // ConfigEx at that moment.
  ASSERT_TRUE(
      ConfigEx::GetInstance()->Load(UTF8ToWide(temp_dir_ + "/settings.ini")));
  AppInfo* info = AppInfo::GetInstance();
  SetClock(6, 1, 9, 0);
  RecordingStats first;
  const int64_t before = base::Time::Now().ToTimeT();
  info->ReportStartupStatistics(&first);
  const int64_t after = base::Time::Now().ToTimeT();
  EXPECT_EQ((std::vector<std::pair<int, int>>{{131, 1}, {132, 1}, {130, 1}}),
            first.counted);
  ExpectBetween(before, after, info->GetInt64(kAppInfoLastAutoRunTime));
  // An hour later on the same day, both day marks match, so only 130 is left.
  SetClock(6, 1, 10, 0);
  RecordingStats second;
  info->ReportStartupStatistics(&second);
  EXPECT_EQ((std::vector<std::pair<int, int>>{{130, 1}}), second.counted);
}

TEST_F(AppInfoTest, DeviceIdIsCheckedAndRebuiltWhenEdited) {
  std::wstring id;
  std::wstring stored = MakeDeviceId(&id);
  ASSERT_EQ(64u, stored.size());
  EXPECT_EQ(id, stored.substr(32));
  EXPECT_EQ(std::wstring::npos, id.find_first_not_of(L"0123456789abcdef"));
  std::wstring checked;
  EXPECT_TRUE(IsValidDeviceId(stored, &checked));
  EXPECT_EQ(id, checked);
  std::wstring edited = stored;
  // Position 40 lies in the identifier half, which starts at 32. Choosing between two digits makes
  // sure the character really changes, so the stored check no longer fits.
  edited[40] = edited[40] == L'0' ? L'1' : L'0';
  EXPECT_FALSE(IsValidDeviceId(edited, &checked));

  std::wstring name;
  std::wstring got;
  // Nothing is stored yet, so this call makes the identifier and writes it. It equals the earlier
  // one because both come from the same hardware values.
  GetDeviceNameAndId(&name, &got);
  EXPECT_EQ(L"PC", name);
  EXPECT_EQ(id, got);
  EXPECT_EQ(stored, OnDisk(kAppInfoDeviceId));

  // 32 characters are too short: made afresh.
  AppInfo::GetInstance()->SetString(kAppInfoDeviceId, stored.substr(0, 32));
  GetDeviceNameAndId(&name, &got);
  EXPECT_EQ(id, got);
  // The rebuilt form replaces the shortened one in the record, besides being returned.
  EXPECT_EQ(stored, AppInfo::GetInstance()->GetString(kAppInfoDeviceId));
}

TEST_F(AppInfoTest, ClientSystemRecord) {
  // The free function goes through the AppInfo singleton, which also makes and stores a device
  // identifier on this first use.
  ClientSystemInfo info = GetClientSystemInfo();
  EXPECT_EQ(L"PC", info.device_name);
  EXPECT_EQ(32u, info.device_id.size());
  EXPECT_EQ(L"windows", info.system_name);
  EXPECT_EQ(L"6.1.7601", info.system_version);
  EXPECT_GT(info.screen_width, 0);
  EXPECT_GT(info.screen_height, 0);
}

}  // namespace
