// A right click on a playlist of the navigation tree; the tree picks the
// items by masks from the list's id and type.

#ifndef APPCONTROL_MENU_MAIN_NAVIGATION_MY_PLAYLIST_MENU_H_
#define APPCONTROL_MENU_MAIN_NAVIGATION_MY_PLAYLIST_MENU_H_

#include "AppControl/menu/fixed_menu_model.h"
#include "AppControl/menu/menu.h"

class MainNavigationMyPlaylistMenu : public Menu {
 public:
  // Bits of the masks.
  enum Bit {
    kPlayBit = 0x001,
    kAddToPlayingBit = 0x002,
    kRenameBit = 0x004,
    kDeleteBit = 0x008,
    kDownloadAllBit = 0x010,
    kSyncBit = 0x020,
    kAddSongsBit = 0x080,
    kPauseAllBit = 0x100,
  };

  MainNavigationMyPlaylistMenu(int shown_mask, int disabled_mask);
  ~MainNavigationMyPlaylistMenu() override;

 private:
  FixedMenuModel model_;
};

#endif  // APPCONTROL_MENU_MAIN_NAVIGATION_MY_PLAYLIST_MENU_H_
