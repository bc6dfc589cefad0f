/*
 * Carries out the install, uninstall, default-player and taskbar switches through the
 * registration, configuration and pinning helpers. Install and uninstall also keep their times in
 * the application information and decide from them what to count. Both compare with the stored
 * time before they overwrite it, and report the group only after the last count. Each handler
 * writes a begin and an end record to the log.
 */
#include "app/command_line_switch_actions.h"

#include <stdarg.h>

#include "app/app_info.h"
#include "app/usage_stats.h"
#include "common/format_util.h"
#include "common/log_output.h"
#include "common/path_util.h"
#include "core/Config/config_apply.h"
#include "core/Config/config_ex.h"
#include "core/Config/register_util.h"

namespace {

// Statistics of the install group.
const int kInstallGroup = 0;
// 101 and 103 are counted on each install and uninstall; 102, 129 and 133 come on top when their
// condition holds.
const int kStatFirstInstall = 102;
const int kStatInstall = 101;
const int kStatReinstallAnotherDay = 129;
const int kStatUninstall = 103;
const int kStatUninstallAnotherDay = 133;

// The switches' records, each at a place of its own in the log.
const qirvo::LogPosition kInstallBegin = {0, L"CommandLineHelper", 34};
const qirvo::LogPosition kInstallEnd = {0, L"CommandLineHelper", 48};
const qirvo::LogPosition kUninstallBegin = {0, L"CommandLineHelper", 52};
const qirvo::LogPosition kUninstallEnd = {0, L"CommandLineHelper", 66};
const qirvo::LogPosition kDefaultPlayerBegin = {0, L"CommandLineHelper", 70};
const qirvo::LogPosition kDefaultPlayerEnd = {0, L"CommandLineHelper", 76};
const qirvo::LogPosition kPinBegin = {0, L"CommandLineHelper", 81};
const qirvo::LogPosition kPinEnd = {0, L"CommandLineHelper", 85};

}  // namespace

CommandLineSwitchActions::CommandLineSwitchActions(UsageStats* stats,
                                                   Clock clock)
    : stats_(stats), clock_(clock) {}

CommandLineSwitchActions::~CommandLineSwitchActions() {}

void CommandLineSwitchActions::Install() {
  RegisterUtil::GetInstance()->RegisterApplication();
  CommandLineLog(kInstallBegin,
                 L"CommnadLineHelper::HandleInstallOption Begin");
  AppInfo* info = AppInfo::GetInstance();
  // Read once, so that a first install stores the same time as first and as last install.
  const int64_t now = static_cast<int64_t>(clock_(nullptr));
  // The stored device id is the mark of an earlier install. Once it exists, later installs keep
  // both the id and the first install time.
  if (info->GetString(kAppInfoDeviceGuid).empty()) {
    info->SetString(kAppInfoDeviceGuid, CreateGuidString());
    info->SetInt64(kAppInfoFirstInstallTime, now);
    stats_->StatCount(kStatFirstInstall, kInstallGroup);
  }
  // Must come before the new time is stored, or the difference would be zero on each install. A
  // first install has no stored time and passes as another day, so it counts 102, 129 and 101.
  if (DaysBetween(info->GetInt64(kAppInfoLastInstallTime), now) >= 1)
    stats_->StatCount(kStatReinstallAnotherDay, kInstallGroup);
  info->SetInt64(kAppInfoLastInstallTime, now);
  info->SetInt(kAppInfoRunCountFromLastInstall, 0);
  stats_->StatCount(kStatInstall, kInstallGroup);
  stats_->SyncReportStatInfo(kInstallGroup);
  CommandLineLog(kInstallEnd, L"CommnadLineHelper::HandleInstallOption End");
}

void CommandLineSwitchActions::Uninstall() {
  CommandLineLog(kUninstallBegin,
                 L"CommnadLineHelper::HandleUninstallOption Begin");
  ConfigEx::GetInstance()->SetBool(kConfigAsDefaultPlayer, false);
  ConfigApply::GetInstance()->ApplyDefaultPlayer(false, false);
  RegisterUtil* register_util = RegisterUtil::GetInstance();
  register_util->UnregisterApplication();
  register_util->DisassociateAllTypes();
  PinToTaskbar(GetModuleFilePath(), false);
  AppInfo* info = AppInfo::GetInstance();
  const int64_t now = static_cast<int64_t>(clock_(nullptr));
  stats_->StatCount(kStatUninstall, kInstallGroup);
  // The same rule as for installs, with a stored time of its own: a second uninstall on the same
  // day counts 103 alone.
  if (DaysBetween(info->GetInt64(kAppInfoLastUninstallTime), now) >= 1)
    stats_->StatCount(kStatUninstallAnotherDay, kInstallGroup);
  info->SetInt64(kAppInfoLastUninstallTime, now);
  stats_->SyncReportStatInfo(kInstallGroup);
  CommandLineLog(kUninstallEnd,
                 L"CommnadLineHelper::HandleUninstallOption End");
}

void CommandLineSwitchActions::SetDefaultPlayer(bool set) {
  CommandLineLog(kDefaultPlayerBegin,
                 L"CommnadLineHelper::HandleSetDefaultPlayer Begin "
                 L"是否设置为默认播放器：%s",
                 set ? L"是" : L"否");
  ConfigEx::GetInstance()->SetBool(kConfigAsDefaultPlayer, set);
  ConfigApply::GetInstance()->ApplyDefaultPlayer(set, set);
  CommandLineLog(kDefaultPlayerEnd,
                 L"CommnadLineHelper::HandleSetDefaultPlayer End");
}

void CommandLineSwitchActions::PinToTaskBar(const std::wstring& value,
                                            bool pin) {
  CommandLineLog(kPinBegin, L"CommnadLineHelper::HandlePinToTaskBar Begin");
  // |value| names another program whose pin has to go, whatever |pin| says. With C:\old.exe and
  // |pin| true, old.exe is unpinned and this program pinned; with an empty value only this program
  // is touched.
  if (!value.empty())
    PinToTaskbar(value, false);
  PinToTaskbar(GetModuleFilePath(), pin);
  CommandLineLog(kPinEnd, L"CommnadLineHelper::HandlePinToTaskBar End");
}
