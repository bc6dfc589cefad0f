/*
 * Turns mouse and key events of a panel's tree into actions on its songs. AttachToTreeView binds
 * three handlers that lead to the virtual event methods; each of those finds its row or selection,
 * lets a "before" hook stop it, and then works through the panel's services and the shared song
 * operations. List id and converter are asked of the panel at the time of the event, so a change
 * of list needs no new binding, but a change of tree does.
 */
#include "AppUI/ListPanelBase/play_list_panel_with_item_click.h"

#include <vector>

#include "AppControl/menu/general_playlist_menu.h"
#include "AppUI/ListPanelBase/play_list_panel_base.h"
#include "AppUI/ListPanelBase/song_menu_masks.h"
#include "core/playcontrol/play_manager.h"
#include "core/playlist/playlist.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace {

const unsigned kKeyReturn = 0x0D;
const unsigned kKeyDelete = 0x2E;

bool IsSongOpeningOrPlaying(int state) {
  return state == kPlayStateOpening || state == kPlayStatePlaying;
}

}  // namespace

PlayListPanelWithItemClick::PlayListPanelWithItemClick(PlayListPanelBase* panel)
    : panel_(panel) {}

PlayListPanelWithItemClick::~PlayListPanelWithItemClick() {}

bool PlayListPanelWithItemClick::OnBeforeItemContextMenu(
    velk_ui::ExtTreeNode*) {
  return false;
}

bool PlayListPanelWithItemClick::OnBeforeItemDoubleClick(
    velk_ui::ExtTreeNode*) {
  return false;
}

bool PlayListPanelWithItemClick::OnBeforeItemKeyDown(velk_ui::ExtTreeView*,
                                                     unsigned) {
  return false;
}

// The handlers hold a bare this, so they must be cleared from the tree before this object goes.
// They call virtual methods, so a subclass's override is what runs.
void PlayListPanelWithItemClick::AttachToTreeView() {
  velk_ui::ExtTreeView* tree = panel_->GetTreeView();
  if (!tree)
    return;
  tree->SetDoubleClickHandler([this](velk_ui::ExtTreeView* view, int x, int y) {
    OnItemDoubleClick(view, x, y);
  });
  tree->SetRightClickHandler([this](velk_ui::ExtTreeView* view, int x, int y) {
    OnItemContextMenu(view, x, y);
  });
  tree->SetKeyDownHandler([this](velk_ui::ExtTreeView* view, int key) {
    OnItemKeyDown(view, static_cast<unsigned>(key));
  });
}

void PlayListPanelWithItemClick::OnItemContextMenu(velk_ui::ExtTreeView* view,
                                                   int x,
                                                   int y) {
  velk_ui::ExtTreeNode* node = view->HitTestRow(y, false, nullptr, nullptr);
  // The hook is asked before the null test, so it also hears of clicks that hit no row: an
  // override must accept a null node.
  if (OnBeforeItemContextMenu(node) || !node)
    return;
  NodeVector selected;
  view->GetSelectedNodes(&selected);
  // Two or more selected rows stay as the menu's target. Otherwise the clicked row becomes the
  // selection, because the menu's commands act on what the tree has selected, not on this node.
  if (selected.size() <= 1) {
    view->DeselectAllExcept(node, true);
    view->SetNodeSelected(node, true);
    selected = {node};
  }
  const SongListServices& services = panel_->services();
  PlaylistPtr list = services.adapters.lists->GetPlaylist(panel_->GetListId());
  if (!list)
    return;
  NodeToIdConverter converter = panel_->GetNodeToIdConverter();
  SongMenuRows rows;
  rows.several = selected.size() > 1;
  if (!rows.several)
    rows = OneRowMenuFacts(services, node, converter);
  const SongMenuMasks masks = ComputeSongMenuMasks(list->list_type(), rows);
  GeneralPlaylistMenu menu(list->list_id(), masks.shown, masks.disabled,
                           services.menu_sources);
  std::shared_ptr<PlayListPanelWithListMenuHandle> handle = GetListMenuHandle();
  // The handler shares ownership of the handle, so the handle lives as long as the menu can call
  // it.
  menu.SetCommandHandler(
      [handle](int command) { handle->OnMenuCommand(command); });
  POINT screen = {x, y};
  view->ClientToScreen(&screen);
  if (services.show_menu_at)
    services.show_menu_at(&menu, view->GetWindowContainer(), screen);
}

void PlayListPanelWithItemClick::OnItemDoubleClick(velk_ui::ExtTreeView* view,
                                                   int x,
                                                   int y) {
  // The point goes from the window's client area to the screen and from there into the view, whose
  // hit test expects its own coordinates. Without a window handle the first step is impossible, so
  // the click is dropped.
  POINT point = {x, y};
  velk_ui::WindowContainer* window = view->GetWindowContainer();
  if (!window || !window->GetHwnd())
    return;
  ::ClientToScreen(window->GetHwnd(), &point);
  view->ScreenToClient(&point);
  velk_ui::ExtTreeNode* node =
      view->HitTestRow(point.y, false, nullptr, nullptr);
  if (OnBeforeItemDoubleClick(node) || !node)
    return;
  std::vector<long> ids;
  ConvertNodesToIds({node}, &ids, panel_->GetNodeToIdConverter());
  if (ids.empty())
    return;
  const SongListServices& services = panel_->services();
  const long list_id = panel_->GetListId();
  PlaylistPtr list = services.adapters.lists->GetPlaylist(list_id);
  // On the playing list the song is already in place and is played directly. From another list it
  // goes to the playing list, with this list recorded as its source; a list that cannot be found
  // takes that way too.
  if (list && list->list_type() == kPlaylistPlaying) {
    services.adapters.player->PlaySong(ids.front());
    return;
  }
  if (services.add_to_playing_list) {
    services.add_to_playing_list(ids, SongSource{list_id, kSongListSourceType},
                                 false, true);
  }
}

void PlayListPanelWithItemClick::OnItemKeyDown(velk_ui::ExtTreeView* view,
                                               unsigned key) {
  NodeVector selected;
  view->GetSelectedNodes(&selected);
  if (selected.empty() || OnBeforeItemKeyDown(view, key))
    return;
  const SongListServices& services = panel_->services();
  NodeToIdConverter converter = panel_->GetNodeToIdConverter();
  if (key == kKeyReturn) {
    int state = -1;
    // The first selected row decides: with three rows selected and the first one opening or
    // playing, Return pauses. A paused song does not match and goes to PlaySelected.
    if (IsPlayingSongNode(services, selected.front(), &state, converter) &&
        IsSongOpeningOrPlaying(state)) {
      services.adapters.player->Pause();
    } else {
      PlaySelected(services, view, converter);
    }
  } else if (key == kKeyDelete) {
    const long list_id = panel_->GetListId();
    PlaylistPtr list = services.adapters.lists->GetPlaylist(list_id);
    // A collected list ignores the Delete key. The false is the flag that the menu sets to true
    // for its delete-from-disk command, so the key asks for removal from the list only.
    if (list && list->list_type() != kPlaylistCollected)
      DeleteSelected(services, view, list_id, false, converter);
  }
}

std::shared_ptr<PlayListPanelWithListMenuHandle>
PlayListPanelWithItemClick::GetListMenuHandle() {
  if (!menu_handle_)
    menu_handle_ = std::make_shared<PlayListPanelWithListMenuHandle>(panel_);
  return menu_handle_;
}
