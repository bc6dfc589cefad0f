/*
 * Fills the struct with the three managers' singletons, so that adapters take plain pointers and
 * tests can pass managers of their own.
 */
#include "AppUI/ListPanelBase/ListAdapter/list_adapter_services.h"

#include "core/playcontrol/play_manager.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"

// static
ListAdapterServices ListAdapterServices::Program() {
  ListAdapterServices services;
  services.lists = PlaylistManager::GetInstance();
  services.songs = SongItemCenter::GetInstance();
  services.player = PlayManager::GetInstance();
  return services;
}
