/*
 * Maps a song menu's command id to an action for one panel, in most cases on its selected rows.
 * The work is handed to the shared song operations, to the player or to a service callback. The
 * callbacks are optional and tested before use, so an unset one makes its command do nothing.
 */
#include "AppUI/ListPanelBase/play_list_panel_with_list_menu_handle.h"

#include <string>

#include "AppUI/ListPanelBase/play_list_panel_base.h"
#include "core/playcontrol/play_manager.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

PlayListPanelWithListMenuHandle::PlayListPanelWithListMenuHandle(
    PlayListPanelBase* panel)
    : panel_(panel) {}

PlayListPanelWithListMenuHandle::~PlayListPanelWithListMenuHandle() {}

void PlayListPanelWithListMenuHandle::OnMenuCommand(int command) {
  const SongListServices& services = panel_->services();
  velk_ui::ExtTreeView* view = panel_->GetTreeView();
  NodeToIdConverter converter = panel_->GetNodeToIdConverter();
  const long list_id = panel_->GetListId();
  switch (command) {
    case kPlay:
      PlaySelected(services, view, converter);
      return;
    case kPause:
      services.adapters.player->Pause();
      return;
    case kAddToPlaying:
    case kListPlaying:
      AddSelectedToList(services, kPlayingListId, view, converter);
      return;
    case kDownload:
      DownloadSelected(services, view, converter);
      return;
    case kShare:
      if (services.share_song)
        services.share_song(GetSelectedSongId(view, converter));
      return;
    case kDeleteFromList:
    case kDeleteFromDisk:
      DeleteSelected(services, view, list_id, command == kDeleteFromDisk,
                     converter);
      return;
    case kShowFile:
      ShowSelectedFileInExplorer(services, view, converter);
      return;
    case kSongInfo:
      if (services.song_info)
        services.song_info(GetSelectedSongId(view, converter), list_id);
      return;
    case kListFavourites:
      AddSelectedToList(services, kFavouritesListId, view, converter);
      return;
    case kNewList: {
      // Here -1 stands for no list made, whether the callback is unset or returned it, and nothing
      // is added then.
      const long created = services.new_list ? services.new_list(L"") : -1;
      if (created != -1)
        AddSelectedToList(services, created, view, converter);
      return;
    }
    default:
      // A user list is coded as its id plus 14, so command 17 adds to list 3. Lower ids without a
      // case of their own, kStart (1) and kAddTo (4), end here and do nothing.
      if (command >= kFirstUserList)
        AddSelectedToList(services, command - kFirstUserList, view, converter);
      return;
  }
}
