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
const int kStatFirstInstall = 102;
const int kStatInstall = 101;
const int kStatReinstallAnotherDay = 129;
const int kStatUninstall = 103;
const int kStatUninstallAnotherDay = 133;

}  // namespace

CommandLineSwitchActions::CommandLineSwitchActions(UsageStats* stats,
                                                   Clock clock)
    : stats_(stats), clock_(clock) {}

CommandLineSwitchActions::~CommandLineSwitchActions() {}

void CommandLineSwitchActions::Install() {
  RegisterUtil::GetInstance()->RegisterApplication();
  CommandLineLog(__LINE__, L"CommnadLineHelper::HandleInstallOption Begin");
  AppInfo* info = AppInfo::GetInstance();
  const int64_t now = static_cast<int64_t>(clock_(nullptr));
  if (info->GetString(kAppInfoDeviceGuid).empty()) {
    info->SetString(kAppInfoDeviceGuid, CreateGuidString());
    info->SetInt64(kAppInfoFirstInstallTime, now);
    stats_->StatCount(kStatFirstInstall, kInstallGroup);
  }
  if (DaysBetween(info->GetInt64(kAppInfoLastInstallTime), now) >= 1)
    stats_->StatCount(kStatReinstallAnotherDay, kInstallGroup);
  info->SetInt64(kAppInfoLastInstallTime, now);
  info->SetInt(kAppInfoRunCountFromLastInstall, 0);
  stats_->StatCount(kStatInstall, kInstallGroup);
  stats_->SyncReportStatInfo(kInstallGroup);
  CommandLineLog(__LINE__, L"CommnadLineHelper::HandleInstallOption End");
}

void CommandLineSwitchActions::Uninstall() {
  CommandLineLog(__LINE__, L"CommnadLineHelper::HandleUninstallOption Begin");
  ConfigEx::GetInstance()->SetBool(kConfigAsDefaultPlayer, false);
  ConfigApply::GetInstance()->ApplyDefaultPlayer(false, false);
  RegisterUtil* register_util = RegisterUtil::GetInstance();
  register_util->UnregisterApplication();
  register_util->DisassociateAllTypes();
  PinToTaskbar(GetModuleFilePath(), false);
  AppInfo* info = AppInfo::GetInstance();
  const int64_t now = static_cast<int64_t>(clock_(nullptr));
  stats_->StatCount(kStatUninstall, kInstallGroup);
  if (DaysBetween(info->GetInt64(kAppInfoLastUninstallTime), now) >= 1)
    stats_->StatCount(kStatUninstallAnotherDay, kInstallGroup);
  info->SetInt64(kAppInfoLastUninstallTime, now);
  stats_->SyncReportStatInfo(kInstallGroup);
  CommandLineLog(__LINE__, L"CommnadLineHelper::HandleUninstallOption End");
}

void CommandLineSwitchActions::SetDefaultPlayer(bool set) {
  CommandLineLog(__LINE__,
                 L"CommnadLineHelper::HandleSetDefaultPlayer Begin "
                 L"是否设置为默认播放器：%s",
                 set ? L"是" : L"否");
  ConfigEx::GetInstance()->SetBool(kConfigAsDefaultPlayer, set);
  ConfigApply::GetInstance()->ApplyDefaultPlayer(set, set);
  CommandLineLog(__LINE__, L"CommnadLineHelper::HandleSetDefaultPlayer End");
}

void CommandLineSwitchActions::PinToTaskBar(const std::wstring& value,
                                            bool pin) {
  CommandLineLog(__LINE__, L"CommnadLineHelper::HandlePinToTaskBar Begin");
  if (!value.empty())
    PinToTaskbar(value, false);
  PinToTaskbar(GetModuleFilePath(), pin);
  CommandLineLog(__LINE__, L"CommnadLineHelper::HandlePinToTaskBar End");
}
