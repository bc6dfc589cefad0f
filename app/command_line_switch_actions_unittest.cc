/*
 * Checks the counting of installs and uninstalls and the log records of the switches, with a clock
 * the test sets and a statistics object that only notes its calls. Each test points AppInfo at a
 * file in its own temporary folder before anything uses it. The AtExitManager is declared after
 * that folder, so its callbacks run while the folder still exists.
 */
#include "app/command_line_switch_actions.h"

#include <string>
#include <utility>
#include <vector>

#include "app/app_info.h"
#include "app/usage_stats.h"
#include "base/at_exit.h"
#include "base/utf_string_conversions.h"
#include "common/log_output.h"
#include "gtest/gtest.h"
#include "support/temp_folder.h"

namespace {

time_t g_switch_now = 0;
// Behaves like time(): it returns the value and also stores it when |out| is not null, so it fits
// the Clock type.
time_t FakeClock(time_t* out) {
  if (out)
    *out = g_switch_now;
  return g_switch_now;
}

class SwitchRecordingStats : public UsageStats {
 public:
  void StatCount(int type, int group) override {
    counted.emplace_back(type, group);
  }
  // Left empty, so a report made this way goes unseen; only the synchronous one is noted.
  void ReportStatInfo(int group) override {}
  void SyncReportStatInfo(int group) override { synced.push_back(group); }
  std::vector<std::pair<int, int>> counted;
  std::vector<int> synced;
};

typedef std::vector<std::pair<int, int>> Counts;

// The texts logged as the command-line helper's, in order.
class HelperLog : public qirvo::LogOutput {
 public:
  HelperLog() { qirvo::SetLogOutput(this); }
  ~HelperLog() override { qirvo::SetLogOutput(nullptr); }
  bool IsEnabled() override { return true; }
  void Write(const qirvo::LogRecord& record) override {
    EXPECT_EQ(0, record.level());
    // The level is checked for each record, but the name only decides whether the text is kept, as
    // the code called by the switches may log under names of its own.
    if (record.file_name() == L"CommandLineHelper")
      texts.push_back(record.text());
  }
  std::vector<std::wstring> texts;
};

// Supplies the calls that the base class leaves to a derived class; without them no object could
// be made.
class SwitchActions : public CommandLineSwitchActions {
 public:
  using CommandLineSwitchActions::CommandLineSwitchActions;
  void OpenFile(const std::wstring& path) override {}
  void AddFile(const std::wstring& path) override {}
  void ActivateMainWindow() override {}
};

// Install and uninstall count into the application information: the first
// install makes the device id, installs on later days count as such.
TEST(CommandLineSwitchActionsTest, InstallAndUninstallCount) {
  test_support::TempFolder temp;
  AppInfo::SetFilePathForTesting(UTF8ToWide(temp.path() + "/qirvo.ini"));
  base::AtExitManager exit_manager;
  SwitchRecordingStats stats;
  SwitchActions actions(&stats, &FakeClock);
  const time_t kDay = 86400;
  g_switch_now = 1700000000;

  actions.Install();
  AppInfo* info = AppInfo::GetInstance();
  std::wstring guid = info->GetString(kAppInfoDeviceGuid);
  // The usual text form of a GUID without braces: 32 hex digits and 4 hyphens.
  EXPECT_EQ(36u, guid.size());
  EXPECT_EQ(g_switch_now, info->GetInt64(kAppInfoFirstInstallTime));
  EXPECT_EQ(g_switch_now, info->GetInt64(kAppInfoLastInstallTime));
  // Never installed before counts as another day.
  EXPECT_EQ((Counts{{102, 0}, {129, 0}, {101, 0}}), stats.counted);
  EXPECT_EQ(std::vector<int>{0}, stats.synced);

  stats.counted.clear();
  g_switch_now += 60;
  // Set to 5 so that the 0 expected below can only come from the install.
  info->SetInt(kAppInfoRunCountFromLastInstall, 5);
  actions.Install();  // the same day: the id stays
  EXPECT_EQ(guid, info->GetString(kAppInfoDeviceGuid));
  EXPECT_EQ(0, info->GetInt(kAppInfoRunCountFromLastInstall));
  EXPECT_EQ((Counts{{101, 0}}), stats.counted);

  stats.counted.clear();
  // Two full days later is another day whether days are counted by 24 hours or by the calendar.
  g_switch_now += 2 * kDay;
  actions.Install();
  EXPECT_EQ((Counts{{129, 0}, {101, 0}}), stats.counted);
  EXPECT_EQ(1700000000, info->GetInt64(kAppInfoFirstInstallTime));

  stats.counted.clear();
  // No uninstall time is stored yet, which counts as another day, just as for a first install. The
  // second call comes at the same instant and adds 103 alone.
  actions.Uninstall();
  EXPECT_EQ((Counts{{103, 0}, {133, 0}}), stats.counted);
  EXPECT_EQ(g_switch_now, info->GetInt64(kAppInfoLastUninstallTime));
  stats.counted.clear();
  actions.Uninstall();
  EXPECT_EQ((Counts{{103, 0}}), stats.counted);
}

// Each switch logs its begin and end as the helper's, whatever it does
// between.
TEST(CommandLineSwitchActionsTest, SwitchesLogBeginAndEnd) {
  test_support::TempFolder temp;
  AppInfo::SetFilePathForTesting(UTF8ToWide(temp.path() + "/qirvo.ini"));
  base::AtExitManager exit_manager;
  SwitchRecordingStats stats;
  SwitchActions actions(&stats, &FakeClock);
  // Declared last and so destroyed first: the log output is unset before the exit manager runs its
  // callbacks.
  HelperLog log;
  actions.Install();
  actions.SetDefaultPlayer(true);
  actions.SetDefaultPlayer(false);
  actions.PinToTaskBar(L"", true);
  actions.Uninstall();
  // Five calls give ten records, each begin directly followed by its own end. The two
  // default-player begins differ only in their last character, which follows the flag.
  EXPECT_EQ((std::vector<std::wstring>{
                L"CommnadLineHelper::HandleInstallOption Begin",
                L"CommnadLineHelper::HandleInstallOption End",
                L"CommnadLineHelper::HandleSetDefaultPlayer Begin "
                L"是否设置为默认播放器：是",
                L"CommnadLineHelper::HandleSetDefaultPlayer End",
                L"CommnadLineHelper::HandleSetDefaultPlayer Begin "
                L"是否设置为默认播放器：否",
                L"CommnadLineHelper::HandleSetDefaultPlayer End",
                L"CommnadLineHelper::HandlePinToTaskBar Begin",
                L"CommnadLineHelper::HandlePinToTaskBar End",
                L"CommnadLineHelper::HandleUninstallOption Begin",
                L"CommnadLineHelper::HandleUninstallOption End",
            }),
            log.texts);
}

}  // namespace
