/*
 * Finds the list by its id and shows a model of the other lists; an unknown id gives null, and
 * then no list is left out.
 */
#include "AppControl/menu/view_playlist_menu.h"

#include "AppControl/menu/menu_sources.h"
#include "AppControl/menu/view_playlist_model.h"
#include "core/playlist/playlist.h"

ViewPlaylistMenu::ViewPlaylistMenu(long list_id, const MenuSources& sources)
    : model_(std::make_shared<ViewPlaylistModel>(
          true,
          sources.find_playlist ? sources.find_playlist(list_id) : nullptr,
          sources)) {
  SetModel(model_.get());
}

ViewPlaylistMenu::~ViewPlaylistMenu() = default;
