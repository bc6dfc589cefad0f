/*
 * Edits the timer settings through one in-memory record: LoadConfig fills it from ConfigEx and
 * shows it, SetTimer and OnDownloadBoxClicked change it and mark the page modified, and
 * ApplyConfig writes it back. LoadConfig has to run before ApplyConfig, or the record's defaults,
 * off and 0, would overwrite the stored values.
 */
#include "AppUI/Form/ConfigForm/timer_config_panel.h"

#include <memory>

#include "AppUI/Form/ConfigForm/timer_panel.h"
#include "common/system_info.h"
#include "core/Config/config_apply.h"
#include "core/Config/config_ex.h"
#include "ui_framework/widgets/buttons/check_box_button.h"

TimerConfigPanel::TimerConfigPanel(const ConfigServices&) {
  set_element_name("TimerConfigPanel");
  // Both rows share this handler and are told apart by the row pointer. TimerPanel reports the
  // switch before the time while SetTimer takes the time first; bool and int convert into each
  // other, so a swap would compile unnoticed.
  auto changed = [this](TimerPanel* row, bool on, int time) {
    SetTimer(row, time, on);
  };
  shutdown_ = AddChild(
      std::make_unique<TimerPanel>(L"定时关机：", L"执行关机", changed));
  shutdown_->set_element_name("ShutDownTimerPanel");
  pause_ = AddChild(std::make_unique<TimerPanel>(L"定时停止播放：",
                                                 L"执行暂停播放", changed));
  pause_->set_element_name("PauseTimerPanel");
  after_downloads_ = AddChild(std::make_unique<velk_ui::CheckBoxButton>());
  after_downloads_->set_element_name("ShutDownAfterDownloadFinishCheckBox");
  after_downloads_->SetText(L"下载完成后自动关机");
  after_downloads_->SetClickHandler(
      [this](velk_ui::Control*) { OnDownloadBoxClicked(); });
}

TimerConfigPanel::~TimerConfigPanel() {}

void TimerConfigPanel::LoadConfig() {
  ConfigEx* config = ConfigEx::GetInstance();
  record_.shutdown_on = config->GetBool(kConfigEnableShutDownSystemTimer);
  record_.shutdown_time = config->GetInt(kConfigTimeOfShutDownSystem);
  record_.pause_on = config->GetBool(kConfigEnableStopPlayTimer);
  record_.pause_time = config->GetInt(kConfigTimeOfStopPlay);
  record_.shutdown_after_downloads =
      config->GetBool(kConfigShutDownAfterDownloadFinish);
  shutdown_->SetValue(record_.shutdown_on, record_.shutdown_time);
  pause_->SetValue(record_.pause_on, record_.pause_time);
  after_downloads_->SetCheckState(record_.shutdown_after_downloads
                                      ? velk_ui::CheckBoxButton::kFull
                                      : velk_ui::CheckBoxButton::kClear);
}

void TimerConfigPanel::ApplyConfig() {
  ConfigEx* config = ConfigEx::GetInstance();
  config->SetBool(kConfigEnableShutDownSystemTimer, record_.shutdown_on);
  config->SetInt(kConfigTimeOfShutDownSystem, record_.shutdown_time);
  config->SetBool(kConfigEnableStopPlayTimer, record_.pause_on);
  config->SetInt(kConfigTimeOfStopPlay, record_.pause_time);
  config->SetBool(kConfigShutDownAfterDownloadFinish,
                  record_.shutdown_after_downloads);
  // Comes after the five writes, so an applier that reads ConfigEx at this point finds the new
  // values.
  ConfigApply::GetInstance()->TimerConfigChanged();
}

bool TimerConfigPanel::SetTimer(TimerPanel* row, int time, bool on) {
  if (row == shutdown_) {
    // Only a change from off to on asks for the privilege; picking another time while the row is
    // on does not ask again.
    if (on && !record_.shutdown_on)
      EnableShutdownPrivilege();
    record_.shutdown_on = on;
    record_.shutdown_time = time;
  } else {
    record_.pause_on = on;
    record_.pause_time = time;
  }
  set_modified(true);
  return true;
}

void TimerConfigPanel::OnDownloadBoxClicked() {
  record_.shutdown_after_downloads =
      after_downloads_->check_state() == velk_ui::CheckBoxButton::kFull;
  set_modified(true);
}
