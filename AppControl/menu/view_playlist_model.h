// The lists a song can be added to: the playing list, the favourites and
// the user's own lists (not the current one), then "new list". Names are
// read once, when the model is built.

#ifndef APPCONTROL_MENU_VIEW_PLAYLIST_MODEL_H_
#define APPCONTROL_MENU_VIEW_PLAYLIST_MODEL_H_

#include <memory>

#include "AppControl/menu/fixed_menu_model.h"

class Playlist;
struct MenuSources;

class ViewPlaylistModel : public FixedMenuModel {
 public:
  enum Command {
    kPlayingList = 11,
    kFavourites = 12,
    kNewList = 13,
    // A user list's command is its id plus this.
    kListBase = 14,
  };

  // |current| may be null (no list is left out then).
  ViewPlaylistModel(bool include_playing_list,
                    std::shared_ptr<Playlist> current,
                    const MenuSources& sources);
  ~ViewPlaylistModel() override;

 private:
  std::shared_ptr<Playlist> current_;
};

#endif  // APPCONTROL_MENU_VIEW_PLAYLIST_MODEL_H_
