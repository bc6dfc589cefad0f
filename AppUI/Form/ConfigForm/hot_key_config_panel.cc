/*
 * Edits the hot keys in one static array, WorkingValues, indexed by row; row n stands for the key
 * kFirstHotKey + n. LoadHotKeys fills the array and the boxes from the settings or the defaults,
 * and each row reports a new combination through OnHotKeyChanged. Nothing reaches the settings
 * until ApplyConfig writes the whole array, between dropping the old registrations and making the
 * new ones.
 */
#include "AppUI/Form/ConfigForm/hot_key_config_panel.h"

#include <memory>
#include <string>

#include "AppUI/Form/ConfigForm/hot_key_panel.h"
#include "common/log_output.h"
#include "core/Config/config_apply.h"
#include "core/Config/config_ex.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/hot_key/hot_key.h"
#include "ui_framework/widgets/label/label.h"

namespace {

const qirvo::LogPosition kChangedPos = {0, L"ConfigPanel_HotKey", 180};

struct HotKeyRow {
  const wchar_t* label;
  const char* element;
};

// The order must follow the ConfigKey values from kFirstHotKey on, since the constructor pairs
// label and key by index alone.
const HotKeyRow kRows[HotKeyConfigPanel::kRowCount] = {
    {L"播放暂停:", "HotKeyPlayPausePanel"},
    {L"上一首:", "HotKeyPlayPreviousPanel"},
    {L"下一首:", "HotKeyPlayNextPanel"},
    {L"增加音量:", "HotKeyUpVolumePanel"},
    {L"减少音量:", "HotKeyDownVolumePanel"},
    {L"精简/正常模式:", "HotKeyWindowModePanel"},
    {L"显示/隐藏桌面歌词:", "HotKeyDesktopLyricVisiblePanel"},
    {L"锁定/解锁桌面歌词:", "HotKeyDesktopLyricLockPanel"},
};

}  // namespace

HotKeyConfigPanel::HotKeyConfigPanel(const ConfigServices&) {
  set_element_name("HotKeyConfigPanel");
  play_caption_ = AddChild(MakeLabel("PlayControlLabel", L"播放控制"));
  window_caption_ = AddChild(MakeLabel("WindowControlLabel", L"窗口控制"));
  reset_ = AddChild(std::make_unique<velk_ui::Button>());
  reset_->set_element_name("ResetHotKeyButton");
  reset_->SetText(L"恢复默认设置");
  reset_->SetClickHandler([this](velk_ui::Control*) { OnResetClicked(); });
  for (int row = 0; row < kRowCount; ++row) {
    rows_[row] = AddChild(std::make_unique<HotKeyPanel>(
        kRows[row].label, static_cast<ConfigKey>(kFirstHotKey + row),
        [this](ConfigKey key, uint16_t value) {
          OnHotKeyChanged(key, value);
        }));
    rows_[row]->set_element_name(kRows[row].element);
  }
}

HotKeyConfigPanel::~HotKeyConfigPanel() {}

// static
std::array<uint16_t, HotKeyConfigPanel::kRowCount>&
HotKeyConfigPanel::WorkingValues() {
  // Static, so the values outlive the page; an edit that was not applied stays here until the next
  // load overwrites it.
  static std::array<uint16_t, kRowCount> values = {};
  return values;
}

void HotKeyConfigPanel::LoadConfig() {
  LoadHotKeys(false);
}

void HotKeyConfigPanel::LoadHotKeys(bool defaults) {
  ConfigEx* config = ConfigEx::GetInstance();
  for (int row = 0; row < kRowCount; ++row) {
    const ConfigKey key = static_cast<ConfigKey>(kFirstHotKey + row);
    const uint16_t value = static_cast<uint16_t>(
        defaults ? config->entry(key).int_default : config->GetInt64(key));
    // Kept with its conflict mark, while the box gets the bare combination: a stored 11611 is
    // shown as 1611, which is 0x64B.
    WorkingValues()[row] = value;
    const bool refused = value >= ConfigApply::kConflictMark;
    velk_ui::HotKey* box = rows_[row]->edit()->box();
    box->SetHotKey(static_cast<uint16_t>(
        refused ? value % ConfigApply::kConflictMark : value));
    // A row without the mark keeps the note it shows.
    if (refused) {
      box->set_text_color(kConflictColor);
      box->Invalidate(nullptr);
      rows_[row]->fail_tips()->SetVisible(true);
    }
  }
}

void HotKeyConfigPanel::OnResetClicked() {
  // Changes only the boxes and the working values; the defaults are stored when ApplyConfig runs.
  LoadHotKeys(true);
  set_modified(true);
}

void HotKeyConfigPanel::OnHotKeyChanged(ConfigKey key, uint16_t value) {
  const int row = key - kFirstHotKey;
  // The range test comes first because it guards the array index. A repeated value is dropped, so
  // it neither logs nor marks the page.
  if (row < 0 || row >= kRowCount || WorkingValues()[row] == value)
    return;
  qirvo::WriteLog(kChangedPos, L"hotkey value : %ud", value);
  WorkingValues()[row] = value;
  rows_[row]->fail_tips()->SetVisible(false);
  set_modified(true);
}

void HotKeyConfigPanel::ApplyConfig() {
  ConfigApply* apply = ConfigApply::GetInstance();
  ConfigEx* config = ConfigEx::GetInstance();
  // The old registrations go before the settings change, and the new ones are made only once every
  // row is stored. Values are written as decimal text, 0x64B as "1611".
  apply->UnregisterAllHotKeys();
  for (int row = 0; row < kRowCount; ++row) {
    config->SetString(static_cast<ConfigKey>(kFirstHotKey + row),
                      std::to_wstring(WorkingValues()[row]));
  }
  apply->RegisterAllHotKeys();
}
