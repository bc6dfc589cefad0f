/*
 * Counts and report requests pass straight to the manager, while the constructor hands it a
 * function with which it fetches the client facts itself.
 */
#include "app/program_usage_stats.h"

#include "app/app_info.h"
#include "core/statistics/net_bar_detect.h"
#include "core/statistics/stat_manager.h"

ProgramUsageStats::ProgramUsageStats(StatManager* stats) : stats_(stats) {
  // The function is static and uses no member, so it stays callable after this object is gone.
  stats_->SetFactsSource(&ProgramUsageStats::AppFacts);
}

ProgramUsageStats::~ProgramUsageStats() = default;

// static
StatClientFacts ProgramUsageStats::AppFacts() {
  AppInfo* info = AppInfo::GetInstance();
  StatClientFacts facts;
  facts.device_guid = info->GetString(kAppInfoDeviceGuid);
  facts.last_install_time = info->GetInt64(kAppInfoLastInstallTime);
  facts.run_count_from_install = info->GetInt(kAppInfoRunCountFromLastInstall);
  facts.run_count_today = info->GetInt(kAppInfoRunCountToday);
  // Zero counts as found too; only a negative result means no net bar software.
  facts.net_bar = DetectNetBarSoftware() >= 0;
  return facts;
}

void ProgramUsageStats::StatCount(int type, int group) {
  stats_->StatCount(type, group);
}

void ProgramUsageStats::ReportStatInfo(int group) {
  stats_->ReportStatInfo(group);
}

void ProgramUsageStats::SyncReportStatInfo(int group) {
  stats_->SyncReportStatInfo(group);
}
