/*
 * Gives a song list panel its shared parts: the subscription to playlist events, the like box of a
 * row and the drag of selected songs. A new row's box is bound through ConnectLikeBox, and a later
 * click comes back to OnLikeCheckClicked, which changes the favourites and then the box. The
 * handlers bound here hold a bare pointer to the panel, so a tree that may outlive it has to pass
 * through ReleaseTreeHandlers first.
 */
#include "AppUI/ListPanelBase/play_list_panel_base.h"

#include <strings.h>

#include <utility>

#include "AppUI/ListPanelBase/custom_music_tree_list.h"
#include "AppUI/ListPanelBase/playlist_tree_node.h"
#include "core/playlist/playlist.h"
#include "core/playlist/playlist_manager.h"
#include "core/playlist/playlist_observer_wrapper.h"
#include "ui_framework/widgets/buttons/check_box_button.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace {

bool IsType(const velk_ui::Control* control, const char* type) {
  return control && strcasecmp(control->GetTypeName(), type) == 0;
}

}  // namespace

// The services are moved into the member first and the subscription goes through services_, as the
// parameter is left moved-from. The observer member is declared after services_, so it is
// destroyed earlier, while the services still exist.
PlayListPanelBase::PlayListPanelBase(SongListServices services)
    : services_(std::move(services)) {
  observed_lists_.Add(
      &services_.adapters.lists->GetObserverWrapper()->playlist_observers());
}

PlayListPanelBase::~PlayListPanelBase() = default;

void PlayListPanelBase::ConnectLikeBox(PlaylistTreeNode* row, long song_id) {
  row->SetLikeClickHandler(
      [this](velk_ui::Control* control) { OnLikeCheckClicked(control); });
  row->SetLiked(IsFavourite(song_id));
}

void PlayListPanelBase::OnLikeCheckClicked(velk_ui::Control* control) {
  // Both types are tested before the unchecked casts below. A null control stops at the first
  // test, before its parent is asked for.
  if (!IsType(control, "CheckBoxButton") ||
      !IsType(control->parent(), "TreeNode")) {
    return;
  }
  auto* check = static_cast<velk_ui::CheckBoxButton*>(control);
  auto* row = static_cast<velk_ui::ExtTreeNode*>(control->parent());
  const NodeVector rows = {row};
  const int state = check->check_state();
  if (state == velk_ui::CheckBoxButton::kClear) {
    // The box turns full only after the add has succeeded. Its state is read again at that point,
    // so a box that already shows the outcome is not repainted.
    if (AddNodesToList(services_, rows, kFavouritesListId,
                       GetNodeToIdConverter()) &&
        check->check_state() != velk_ui::CheckBoxButton::kFull) {
      check->SetCheckState(velk_ui::CheckBoxButton::kFull);
      check->Invalidate(nullptr);
    }
    if (services_.stat_count)
      services_.stat_count(kStatLiked);
  } else if (state == velk_ui::CheckBoxButton::kFull) {
    RemoveNodesFromFavourites(services_, rows, GetNodeToIdConverter());
    if (check->check_state() != velk_ui::CheckBoxButton::kClear) {
      check->SetCheckState(velk_ui::CheckBoxButton::kClear);
      check->Invalidate(nullptr);
    }
    if (services_.stat_count)
      services_.stat_count(kStatUnliked);
  }
}

bool PlayListPanelBase::IsFavourite(long song_id) {
  PlaylistPtr favourites =
      services_.adapters.lists->PeekPlaylist(kFavouritesListId);
  return favourites && favourites->GetItem(song_id) != nullptr;
}

void PlayListPanelBase::ProvideDraggedSongs(CustomMusicTreeList* tree) {
  // The selection, converter and list id are read when the drag asks for them, not now, so a later
  // change of list is followed.
  tree->set_dragged_songs([this, tree](long* source_list_id) {
    NodeVector selected;
    tree->GetSelectedNodes(&selected);
    std::vector<long> ids;
    ConvertNodesToIds(selected, &ids, GetNodeToIdConverter());
    if (source_list_id)
      *source_list_id = GetListId();
    return ids;
  });
}

// static
void PlayListPanelBase::ReleaseTreeHandlers(velk_ui::ExtTreeView* tree) {
  if (!tree)
    return;
  // Only a CustomMusicTreeList has this callback; another kind of tree skips just this step.
  if (auto* songs = dynamic_cast<CustomMusicTreeList*>(tree))
    songs->set_dragged_songs(nullptr);
  tree->SetNodeHoverHandler(nullptr);
  tree->SetNodeLeaveHandler(nullptr);
  tree->SetDoubleClickHandler(nullptr);
  tree->SetRightClickHandler(nullptr);
  tree->SetKeyDownHandler(nullptr);
  tree->SetDropDataHandler(nullptr);
  tree->SetColumnsLaidOutHandler(nullptr);
}
