/*
 * Edits the download settings through a record that stands between ConfigEx and the controls.
 * LoadConfig fills the record and UpdateControls shows it; from then on each handler compares the
 * control's value with the record, and a difference is stored and marks the page modified. Nothing
 * reaches ConfigEx until ApplyConfig writes the record and notifies ConfigApply. ApplyConfig
 * leaves the modified flag as it is, so clearing it is up to the caller.
 */
#include "AppUI/Form/ConfigForm/download_config_panel.h"

#include <algorithm>
#include <memory>

#include "AppControl/combobox/simple_combobox.h"
#include "AppUI/Form/ConfigForm/directory_panel.h"
#include "AppUI/Form/ConfigForm/quality_priority_option.h"
#include "core/Config/config_apply.h"
#include "core/Config/config_ex.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/label/label.h"
#include "ui_framework/widgets/track_bar/track_bar_control.h"

namespace {

// 64 bits wide, so that limits in bytes can pass the range of an int.
const int64_t kMegabyte = 1048576;

std::unique_ptr<SimpleCombobox> MakeReadOnlyBox(const char* name) {
  auto box = std::make_unique<SimpleCombobox>();
  box->set_element_name(name);
  box->SetReadOnly();
  return box;
}

// A stored level outside the row's range shows as the key's default.
int LevelInRange(ConfigKey key, int low, int high) {
  ConfigEx* config = ConfigEx::GetInstance();
  const int level = config->GetInt(key);
  // Both ends belong to the range: for 3 to 5, a stored 5 is kept and a 6 gives the default.
  // ConfigEx keeps the 6 until the page is applied.
  return level < low || level > high ? config->entry(key).int_default : level;
}

}  // namespace

// The setting stores a position in this table, with 3 meaning L"200K", so reordering the names
// would change what stored values mean.
const wchar_t* const DownloadConfigPanel::kSpeedNames[kSpeedCount] = {
    L"全速下载", L"50K", L"100K", L"200K", L"500K"};

DownloadConfigPanel::DownloadConfigPanel(const ConfigServices& services)
    : services_(services) {
  set_element_name("DownloadConfigPanel");
  // Both quality rows share this handler, and the row's pointer tells it which field to change.
  // The folder rows and the combo boxes work the same way.
  auto quality = [this](QualityPriorityOption* option, int level) {
    OnQualitySelected(option, level);
  };
  download_quality_ = AddChild(
      std::make_unique<QualityPriorityOption>(L"下载音质优先：", quality));
  download_quality_->set_element_name("DownloadQualityPanel");
  play_quality_ = AddChild(
      std::make_unique<QualityPriorityOption>(L"试听音质优先：", quality));
  play_quality_->set_element_name("PlayOnlineQualityPanel");
  auto folder = [this](DirectoryPanel* row, const std::wstring& chosen) {
    return OnFolderChosen(row, chosen);
  };
  download_folder_ =
      AddChild(std::make_unique<DirectoryPanel>(L"下载目录：", folder));
  download_folder_->set_element_name("DownloadDirectoryPanel");
  cache_folder_ =
      AddChild(std::make_unique<DirectoryPanel>(L"缓存目录：", folder));
  cache_folder_->set_element_name("CacheDirectoryPanel");
  cache_limit_label_ = AddChild(MakeLabel("CacheLimitLabel", L"缓存限制："));
  cache_limit_ = AddChild(std::make_unique<velk_ui::TrackBarControl>());
  cache_limit_->set_element_name("CacheLimitTrackBar");
  cache_limit_->SetRange(kMinCacheMb, kMaxCacheMb);
  cache_limit_->set_show_cache(false);
  // The handler can reach cache_size_, which is made just below, so the bar must not be moved
  // before that label exists.
  cache_limit_->SetPosChangedHandler(
      [this](velk_ui::TrackBarControl* bar) { OnCacheLimitChanged(bar); });
  cache_size_ = AddChild(MakeLabel("CurCacheSizeLabel", L"512M"));
  clear_cache_ = AddChild(std::make_unique<velk_ui::Button>());
  clear_cache_->set_element_name("ClearCacheButton");
  clear_cache_->SetText(L"清除缓存");
  clear_cache_->SetClickHandler(
      [this](velk_ui::Control*) { OnClearCacheClicked(); });
  downloads_label_ =
      AddChild(MakeLabel("MaxDownloadingCountLabel", L"同时下载文件数："));
  downloads_ = AddChild(MakeReadOnlyBox("MaxDownloadingCountComboBox"));
  // The record keeps the picked row, not the number on it: "3" is the third entry, row 2 when
  // counted from 0.
  for (int count = 1; count <= 9; ++count)
    downloads_->simple_model()->Append(std::to_wstring(count));
  speed_label_ =
      AddChild(MakeLabel("MaxDownloadSpeedLabel", L"最大下载速度："));
  speed_ = AddChild(MakeReadOnlyBox("MaxDownloadSpeedComboBox"));
  for (const wchar_t* name : kSpeedNames)
    speed_->simple_model()->Append(name);
  for (SimpleCombobox* box : {downloads_, speed_}) {
    box->set_selection_function([this](velk_ui::Combobox* combo, int row) {
      OnComboSelected(combo, row);
    });
  }
  // Has to come last, because it fills the controls made above.
  LoadConfig();
}

DownloadConfigPanel::~DownloadConfigPanel() {}

void DownloadConfigPanel::LoadConfig() {
  ConfigEx* config = ConfigEx::GetInstance();
  record_.download_quality = LevelInRange(kConfigDownloadQualityLevel, 3, 5);
  record_.play_quality = LevelInRange(kConfigPlayOnlineQualityLevel, 2, 4);
  record_.download_folder = config->GetFolder(kConfigDownloadDirectory, false);
  record_.cache_folder = config->GetFolder(kConfigCacheDirectory, false);
  record_.cache_limit = config->GetInt64(kConfigCacheLimitSizeInByte);
  record_.max_downloads = config->GetInt(kConfigMaxDownloadingCount);
  record_.speed_index = config->GetInt(kConfigMaxDownloadSpeedIndex);
  UpdateControls();
}

void DownloadConfigPanel::UpdateControls() {
  // Copies: the selection and position handlers below compare with the
  // record, and a clamped track bar would otherwise overwrite a stored
  // limit outside its range.
  const DownloadConfigDataCache stored = record_;
  download_quality_->Select(stored.download_quality);
  play_quality_->Select(stored.play_quality);
  download_folder_->SetFolder(stored.download_folder);
  cache_folder_->SetFolder(stored.cache_folder);
  const int64_t megabytes = stored.cache_limit / kMegabyte;
  // Clamped as a 64-bit number before the cast, so a huge stored limit can't overflow the int.
  cache_limit_->SetPos(static_cast<int>(std::min<int64_t>(
      std::max<int64_t>(megabytes, kMinCacheMb), kMaxCacheMb)));
  // Moving the bar may have run OnCacheLimitChanged, which stores whole megabytes within the
  // range. Putting the copy back keeps the exact stored bytes.
  record_.cache_limit = stored.cache_limit;
  // Follows SetPos because the handler may have shown the clamped size; the label gets the stored
  // one, even outside the bar's range.
  ShowCacheSize(megabytes);
  downloads_->SetSelectedIndex(stored.max_downloads);
  speed_->SetSelectedIndex(stored.speed_index);
  // Comes after the last control is set, since the handlers may have marked the page while it was
  // being filled.
  set_modified(false);
}

// Writes the whole record, including fields nobody touched, so a default that LevelInRange put in
// place of a bad level is stored here too.
void DownloadConfigPanel::ApplyConfig() {
  ConfigEx* config = ConfigEx::GetInstance();
  config->SetInt(kConfigDownloadQualityLevel, record_.download_quality);
  config->SetInt(kConfigPlayOnlineQualityLevel, record_.play_quality);
  config->SetString(kConfigDownloadDirectory, record_.download_folder);
  config->SetString(kConfigCacheDirectory, record_.cache_folder);
  config->SetInt64(kConfigCacheLimitSizeInByte, record_.cache_limit);
  config->SetInt(kConfigMaxDownloadingCount, record_.max_downloads);
  config->SetInt(kConfigMaxDownloadSpeedIndex, record_.speed_index);
  // Sent after the last write, so that whoever acts on it can read the complete new settings.
  ConfigApply::GetInstance()->DownloadConfigChanged();
}

void DownloadConfigPanel::OnQualitySelected(QualityPriorityOption* option,
                                            int level) {
  int* value = option == download_quality_ ? &record_.download_quality
                                           : &record_.play_quality;
  if (*value == level)
    return;
  *value = level;
  set_modified(true);
}

bool DownloadConfigPanel::OnFolderChosen(DirectoryPanel* row,
                                         const std::wstring& folder) {
  std::wstring* value = row == download_folder_ ? &record_.download_folder
                                                : &record_.cache_folder;
  // Compares plain text, so the same folder spelled differently counts as a change. False tells
  // the row to keep its old text.
  if (*value == folder)
    return false;
  *value = folder;
  set_modified(true);
  return true;
}

void DownloadConfigPanel::OnCacheLimitChanged(velk_ui::TrackBarControl* bar) {
  // Widened before multiplying: 2048 megabytes are already 2147483648 bytes, one more than a
  // 32-bit int holds.
  const int64_t bytes = static_cast<int64_t>(bar->position()) * kMegabyte;
  if (bytes == record_.cache_limit)
    return;
  record_.cache_limit = bytes;
  ShowCacheSize(bar->position());
  set_modified(true);
}

void DownloadConfigPanel::OnComboSelected(velk_ui::Combobox* box, int row) {
  int* value =
      box == downloads_ ? &record_.max_downloads : &record_.speed_index;
  if (*value == row)
    return;
  *value = row;
  set_modified(true);
}

void DownloadConfigPanel::OnClearCacheClicked() {
  // Runs at once and leaves the record and the modified flag alone, so Cancel does not undo it.
  // The check matters because calling an empty std::function throws.
  if (services_.clean_cache)
    services_.clean_cache();
}

void DownloadConfigPanel::ShowCacheSize(int64_t megabytes) {
  cache_size_->SetText(std::to_wstring(megabytes) + L"M");
}
