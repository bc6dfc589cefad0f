/*
 * Sends opening, adding and activation to the main window, and the installer's switches to
 * switches_, which is handed the lazily made statistics. The main window pointer is borrowed and
 * may be null, so each use checks it first.
 */
#include "app/program_command_actions.h"

#include "AppUI/MainForm/main_form.h"
#include "app/program_usage_stats.h"
#include "common/log_output.h"
#include "core/statistics/stat_manager.h"

LazyUsageStats::LazyUsageStats() {}

// Defined here because the header only forward-declares ProgramUsageStats, and unique_ptr needs
// the complete type to delete it.
LazyUsageStats::~LazyUsageStats() {}

UsageStats* LazyUsageStats::stats() {
  if (!stats_)
    stats_.reset(new ProgramUsageStats(StatManager::GetInstance()));
  return stats_.get();
}

void LazyUsageStats::StatCount(int type, int group) {
  stats()->StatCount(type, group);
}

void LazyUsageStats::ReportStatInfo(int group) {
  stats()->ReportStatInfo(group);
}

void LazyUsageStats::SyncReportStatInfo(int group) {
  stats()->SyncReportStatInfo(group);
}

void LazyUsageStats::Release() {
  // Not final: a later count goes through stats() and makes a new object, so call this after the
  // last count.
  stats_.reset();
}

ProgramCommandActions::ProgramCommandActions() {}

ProgramCommandActions::~ProgramCommandActions() {}

void ProgramCommandActions::Install() {
  switches_.Install();
}

void ProgramCommandActions::Uninstall() {
  switches_.Uninstall();
}

void ProgramCommandActions::SetDefaultPlayer(bool set) {
  switches_.SetDefaultPlayer(set);
}

void ProgramCommandActions::PinToTaskBar(const std::wstring& value, bool pin) {
  switches_.PinToTaskBar(value, pin);
}

void ProgramCommandActions::OpenFile(const std::wstring& path) {
  static const qirvo::LogPosition kPos = {0, L"CommandLineHelper", 0};
  if (!main_form_) {
    qirvo::WriteLog(kPos, L"no main window to open %s", path.c_str());
    return;
  }
  main_form_->OpenFile(path, true);
}

void ProgramCommandActions::AddFile(const std::wstring& path) {
  static const qirvo::LogPosition kPos = {0, L"CommandLineHelper", 0};
  if (!main_form_) {
    qirvo::WriteLog(kPos, L"no main window to add %s", path.c_str());
    return;
  }
  // The false flag is all that sets this call apart from OpenFile's.
  main_form_->OpenFile(path, false);
}

void ProgramCommandActions::ActivateMainWindow() {
  if (!main_form_ || !main_form_->GetHwnd())
    return;
  main_form_->Restore();
  main_form_->SwitchWindowMode(0);
}
