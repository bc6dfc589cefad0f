// Page 4 of the settings dialog: a clock time of day to shut the computer
// down, one to pause playback, and shutting down once the downloads are
// done. The page stores them; the applier runs the timers.

#ifndef APPUI_FORM_CONFIGFORM_TIMER_CONFIG_PANEL_H_
#define APPUI_FORM_CONFIGFORM_TIMER_CONFIG_PANEL_H_

#include "AppUI/Form/ConfigForm/config_panel.h"
#include "AppUI/Form/ConfigForm/config_services.h"

class TimerPanel;

namespace velk_ui {
class CheckBoxButton;
}

struct TimerConfigDataCache {
  bool shutdown_on = false;
  // hour × 10000 + minute × 100 + second
  int shutdown_time = 0;
  bool pause_on = false;
  int pause_time = 0;
  bool shutdown_after_downloads = false;
};

class TimerConfigPanel : public ConfigPanel {
 public:
  explicit TimerConfigPanel(const ConfigServices& services);
  ~TimerConfigPanel() override;

  void LoadConfig() override;
  void ApplyConfig() override;

  // Stores a row's time and switch; always true.
  bool SetTimer(TimerPanel* row, int time, bool on);
  void OnDownloadBoxClicked();

  const TimerConfigDataCache& record() const { return record_; }
  TimerPanel* shutdown_row() const { return shutdown_; }
  TimerPanel* pause_row() const { return pause_; }
  velk_ui::CheckBoxButton* download_box() const { return after_downloads_; }

 private:
  // Owned by the page as its children.
  TimerPanel* shutdown_ = nullptr;
  TimerPanel* pause_ = nullptr;
  velk_ui::CheckBoxButton* after_downloads_ = nullptr;
  TimerConfigDataCache record_;
};

#endif  // APPUI_FORM_CONFIGFORM_TIMER_CONFIG_PANEL_H_
