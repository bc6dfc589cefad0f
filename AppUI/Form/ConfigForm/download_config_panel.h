// Page 1 of the settings dialog: preferred qualities for downloads and for
// online play, the download and cache folders, the cache limit, the number
// of simultaneous downloads and the speed limit; its button empties the
// song cache at once, whatever follows.

#ifndef APPUI_FORM_CONFIGFORM_DOWNLOAD_CONFIG_PANEL_H_
#define APPUI_FORM_CONFIGFORM_DOWNLOAD_CONFIG_PANEL_H_

#include <stdint.h>

#include <string>

#include "AppUI/Form/ConfigForm/config_panel.h"
#include "AppUI/Form/ConfigForm/config_services.h"

class DirectoryPanel;
class QualityPriorityOption;
class SimpleCombobox;

namespace velk_ui {
class Button;
class Combobox;
class Label;
class TrackBarControl;
}  // namespace velk_ui

struct DownloadConfigDataCache {
  int download_quality = 3;
  int play_quality = 3;
  std::wstring download_folder;
  std::wstring cache_folder;
  int64_t cache_limit = 0x20000000;
  // An index into the choices 1 to 9.
  int max_downloads = 4;
  int speed_index = 0;
};

class DownloadConfigPanel : public ConfigPanel {
 public:
  static constexpr int kMinCacheMb = 512;
  static constexpr int kMaxCacheMb = 2048;
  static constexpr int kSpeedCount = 5;
  static const wchar_t* const kSpeedNames[kSpeedCount];

  explicit DownloadConfigPanel(const ConfigServices& services);
  ~DownloadConfigPanel() override;

  void LoadConfig() override;
  void ApplyConfig() override;

  void UpdateControls();
  void OnQualitySelected(QualityPriorityOption* option, int level);
  bool OnFolderChosen(DirectoryPanel* row, const std::wstring& folder);
  void OnCacheLimitChanged(velk_ui::TrackBarControl* bar);
  void OnComboSelected(velk_ui::Combobox* box, int row);
  void OnClearCacheClicked();

  const DownloadConfigDataCache& record() const { return record_; }
  QualityPriorityOption* download_quality() const { return download_quality_; }
  QualityPriorityOption* play_quality() const { return play_quality_; }
  DirectoryPanel* download_folder() const { return download_folder_; }
  DirectoryPanel* cache_folder() const { return cache_folder_; }
  velk_ui::TrackBarControl* cache_limit_bar() const { return cache_limit_; }
  velk_ui::Label* cache_size_label() const { return cache_size_; }
  velk_ui::Button* clear_cache_button() const { return clear_cache_; }
  SimpleCombobox* downloads_box() const { return downloads_; }
  SimpleCombobox* speed_box() const { return speed_; }

 private:
  void ShowCacheSize(int64_t megabytes);

  const ConfigServices services_;
  // Owned by the page as its children.
  QualityPriorityOption* download_quality_ = nullptr;
  QualityPriorityOption* play_quality_ = nullptr;
  DirectoryPanel* download_folder_ = nullptr;
  DirectoryPanel* cache_folder_ = nullptr;
  velk_ui::Label* cache_limit_label_ = nullptr;
  velk_ui::TrackBarControl* cache_limit_ = nullptr;
  velk_ui::Label* cache_size_ = nullptr;
  velk_ui::Button* clear_cache_ = nullptr;
  velk_ui::Label* downloads_label_ = nullptr;
  SimpleCombobox* downloads_ = nullptr;
  velk_ui::Label* speed_label_ = nullptr;
  SimpleCombobox* speed_ = nullptr;
  DownloadConfigDataCache record_;
};

#endif  // APPUI_FORM_CONFIGFORM_DOWNLOAD_CONFIG_PANEL_H_
