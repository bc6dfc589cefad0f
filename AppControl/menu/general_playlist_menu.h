// A right click on song rows of the list panels and the download list; the
// panel picks the items by masks. "Add to" opens the lists the songs can go
// to, whose ids reach the same handler.

#ifndef APPCONTROL_MENU_GENERAL_PLAYLIST_MENU_H_
#define APPCONTROL_MENU_GENERAL_PLAYLIST_MENU_H_

#include <memory>

#include "AppControl/menu/fixed_menu_model.h"
#include "AppControl/menu/menu.h"

class ViewPlaylistModel;
struct MenuSources;

class GeneralPlaylistMenu : public Menu {
 public:
  enum Bit {
    kPlayBit = 0x001,
    kAddToPlayingBit = 0x002,
    kAddToBit = 0x004,
    kRemoveFromListBit = 0x010,
    kDeleteFromDiskBit = 0x020,
    kShowFileBit = 0x040,
    kSongInfoBit = 0x080,
    kDownloadBit = 0x100,
    kShareBit = 0x200,
    kPauseBit = 0x400,
    kStartBit = 0x800,
  };

  GeneralPlaylistMenu(long list_id,
                      int shown_mask,
                      int disabled_mask,
                      const MenuSources& sources);
  ~GeneralPlaylistMenu() override;

 private:
  std::unique_ptr<FixedMenuModel> model_;
  std::unique_ptr<ViewPlaylistModel> add_to_;
};

#endif  // APPCONTROL_MENU_GENERAL_PLAYLIST_MENU_H_
