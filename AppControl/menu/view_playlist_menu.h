// Shown below the list panels' "add to" buttons: every list the songs can
// go to, the playing list included.

#ifndef APPCONTROL_MENU_VIEW_PLAYLIST_MENU_H_
#define APPCONTROL_MENU_VIEW_PLAYLIST_MENU_H_

#include <memory>

#include "AppControl/menu/menu.h"

class ViewPlaylistModel;
struct MenuSources;

class ViewPlaylistMenu : public Menu {
 public:
  ViewPlaylistMenu(long list_id, const MenuSources& sources);
  ~ViewPlaylistMenu() override;

 private:
  std::shared_ptr<ViewPlaylistModel> model_;
};

#endif  // APPCONTROL_MENU_VIEW_PLAYLIST_MENU_H_
