// The tray icon's menu. Texts that follow the state (play or pause, show or
// hide the desktop lyric, lock or unlock it, log in or change user) are
// chosen when the menu is built; ticks are asked when items are painted.

#ifndef APPCONTROL_MENU_TRAY_MENU_H_
#define APPCONTROL_MENU_TRAY_MENU_H_

#include <memory>

#include "AppControl/menu/fixed_menu_model.h"
#include "AppControl/menu/menu.h"
#include "AppControl/menu/menu_sources.h"

class TrayMenu : public Menu {
 public:
  enum Command {
    kPlay = 0,
    kPause = 1,
    kPrevious = 2,
    kNext = 3,
    kPlayOrder = 4,
    kListLoop = 5,
    kRepeatOne = 6,
    kRandom = 7,
    kShowDesktopLyric = 8,
    kHideDesktopLyric = 9,
    kLockDesktopLyric = 10,
    kUnlockDesktopLyric = 11,
    kSettings = 12,
    kAutoLaunch = 13,
    kLogin = 14,
    kChangeUser = 15,
    kExit = 16,
  };

  // "开机启动" is ticked by the auto-launch setting.
  class MainModel : public FixedMenuModel {
   public:
    explicit MainModel(const MenuSources& sources) : sources_(sources) {}
    bool IsItemCheckedAt(int index) const override;

   private:
    const MenuSources& sources_;
  };

  // The current play order's item is ticked.
  class PlayOrderModel : public FixedMenuModel {
   public:
    explicit PlayOrderModel(const MenuSources& sources);
    bool IsItemCheckedAt(int index) const override;

   private:
    const MenuSources& sources_;
  };

  explicit TrayMenu(MenuSources sources);
  ~TrayMenu() override;

 private:
  MenuSources sources_;
  std::unique_ptr<MainModel> model_;
  std::unique_ptr<PlayOrderModel> play_order_;
};

#endif  // APPCONTROL_MENU_TRAY_MENU_H_
