/*
 * Builds the tray menu from one reading of the sources, then leaves the ticks to its two models,
 * which ask the sources again on each query. Both models refer to the TrayMenu's own sources_. A
 * source that was not set has a default: not playing, the playing list, no tick, hidden, unlocked,
 * logged out.
 */
#include "AppControl/menu/tray_menu.h"

namespace {

// PlayManager's PlayState values that count as playing.
const int kOpening = 0;
const int kPlaying = 1;

struct OrderItem {
  int mode;
  int command_id;
};

// Pairs a play order with its item: mode 1 ticks kRepeatOne. A mode not listed here, such as the
// -1 of a missing source, ticks nothing.
const OrderItem kOrderItems[] = {
    {0, TrayMenu::kListLoop},
    {1, TrayMenu::kRepeatOne},
    {2, TrayMenu::kRandom},
};

bool Ask(const std::function<bool()>& source) {
  return source && source();
}

}  // namespace

bool TrayMenu::MainModel::IsItemCheckedAt(int index) const {
  return GetCommandIdAt(index) == kAutoLaunch && Ask(sources_.auto_launch);
}

TrayMenu::PlayOrderModel::PlayOrderModel(const MenuSources& sources)
    : sources_(sources) {
  AddRadioItem(kListLoop, L"列表循环");
  AddRadioItem(kRepeatOne, L"单曲循环");
  AddRadioItem(kRandom, L"随机循环");
}

bool TrayMenu::PlayOrderModel::IsItemCheckedAt(int index) const {
  const int mode = sources_.play_order ? sources_.play_order() : -1;
  for (const OrderItem& item : kOrderItems) {
    if (item.mode == mode)
      return GetCommandIdAt(index) == item.command_id;
  }
  return false;
}

// sources_ is declared before the models, so it is filled by the time they take a reference to it.
TrayMenu::TrayMenu(MenuSources sources)
    : sources_(std::move(sources)),
      model_(std::make_unique<MainModel>(sources_)),
      play_order_(std::make_unique<PlayOrderModel>(sources_)) {
  const int state = sources_.play_state ? sources_.play_state() : -1;
  if (state == kOpening || state == kPlaying)
    model_->AddItem(kPause, L"暂停", true);
  else
    model_->AddItem(kPlay, L"播放", true);
  // Radio channels feed themselves: no previous song, no play order.
  const bool playing_list =
      (sources_.queue_type ? sources_.queue_type() : 0) == 0;
  model_->AddItem(kPrevious, L"上一首", playing_list);
  model_->AddItem(kNext, L"下一首", true);
  // With a radio queue this item and the previous one stay visible but disabled.
  model_->AddSubMenu(kPlayOrder, L"播放模式", play_order_.get(), playing_list);
  if (Ask(sources_.desktop_lyric_visible))
    model_->AddItem(kHideDesktopLyric, L"隐藏桌面歌词", true);
  else
    model_->AddItem(kShowDesktopLyric, L"显示桌面歌词", true);
  if (Ask(sources_.desktop_lyric_locked))
    model_->AddItem(kUnlockDesktopLyric, L"解锁桌面歌词", true);
  else
    model_->AddItem(kLockDesktopLyric, L"锁定桌面歌词", true);
  model_->AddSeparator();
  model_->AddItem(kSettings, L"设置", true);
  model_->AddCheckItem(kAutoLaunch, L"开机启动");
  if (Ask(sources_.logged_in))
    model_->AddItem(kChangeUser, L"更改用户", true);
  else
    model_->AddItem(kLogin, L"登录", true);
  model_->AddSeparator();
  model_->AddItem(kExit, L"退出", true);
  SetModel(model_.get());
}

// The submenu's model goes first.
TrayMenu::~TrayMenu() {
  play_order_.reset();
  model_.reset();
}
