// The navigation's sections as the managers change them: the playlists, the
// radio channels with the playing marker, the download count and the
// favourites' synchronisation; and the rows' context menus.

#include <algorithm>
#include <vector>

#include "AppControl/menu/main_navigation_my_playlist_menu.h"
#include "AppControl/menu/radio_channel_tree_node_menu.h"
#include "AppControl/play_state/play_state_helper.h"
#include "AppUI/MainNavPanel/main_nav_list_view.h"
#include "AppUI/MainNavPanel/main_navigation_panel.h"
#include "base/message_loop.h"
#include "common/thread_in_self.h"
#include "core/Radio/radio_channel.h"
#include "core/Radio/radio_manager.h"
#include "core/download/download_manager.h"
#include "core/playcontrol/play_manager.h"
#include "core/playlist/playlist_manager.h"
#include "core/user/user_info.h"
#include "core/user/user_manager.h"
#include "core/user/user_session.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/image/animate_image.h"

namespace {

// Keeps the rows under roots 1 (channels) and 2 (playlists) of the navigation tree in step with
// the managers, and turns row menu commands into calls on those managers or on service callbacks.
// Manager callbacks look rows up by node id within a section, then insert, remove or restyle them.
// Row order carries meaning: the downloads row is found by its position, and collected channels
// stand before history channels. Shared between callbacks and menus are syncing_, the single
// playing image, and the context id and channel type, which are valid only while a menu is open.
constexpr int kIconFavourites = 6;
constexpr int kIconSyncing = 7;
constexpr int kIconSyncDone = 8;
constexpr int kIconSyncFailed = 9;
constexpr int kIconCollectedChannel = 13;
constexpr int kIconHistoryChannel = 14;
constexpr int kIconAddChannel = 15;

// Types without a table entry fall through to icon 10. A user list is one of them: kPlaylistUser
// is not in the table, so both loaded and newly added user lists show icon 10.
int ListIconOf(int type) {
  static const struct {
    int type;
    int icon;
  } kIcons[] = {{kPlaylistLocalMusic, 5},
                {kPlaylistDownloads, 12},
                {kPlaylistFavourites, kIconFavourites},
                {kPlaylistCollected, 11}};
  for (const auto& entry : kIcons) {
    if (entry.type == type)
      return entry.icon;
  }
  return 10;
}

// An unchecked downcast: it holds only for nodes of this panel's own tree.
MainNavigationIconTreeNode* Row(velk_ui::ExtTreeNode* node) {
  return static_cast<MainNavigationIconTreeNode*>(node);
}

// Also unchecked, and narrower than Row(): use it only on children of root(1), since the playlist
// rows have no channel type.
MainNavigationMyRadioTreeNode* RadioRow(velk_ui::ExtTreeNode* node) {
  return static_cast<MainNavigationMyRadioTreeNode*>(node);
}

}  // namespace

// Playlists.

void MainNavigationPanel::SetupPlaylistNode(MainNavigationIconTreeNode* node,
                                            const PlaylistPtr& playlist) {
  node->SetText(playlist->GetName());
  node->set_node_id(playlist->list_id());
  node->SetIcon(Bitmap(ListIconOf(playlist->list_type())));
  // The count is written to the second child of root(2), so this row must already be in the tree
  // when it is set up. The loader appends it before calling here.
  if (playlist->list_id() == PlaylistManager::kDownloadsListId)
    UpdateDownloadCount();
}

void MainNavigationPanel::OnPlaylistsLoaded(const std::vector<long>& ids) {
  MainNavigationIconTreeNode* parent = root(2);
  if (!parent || !services_.lists)
    return;
  // Built-in lists get one slot each, so their order on screen does not depend on the order of the
  // ids. A slot left null adds no row, and ids whose list cannot be found are skipped.
  PlaylistPtr local, downloads, favourites;
  std::vector<PlaylistPtr> users, clouds;
  for (long id : ids) {
    PlaylistPtr list = services_.lists->GetPlaylist(id);
    if (!list)
      continue;
    switch (list->list_type()) {
      case kPlaylistLocalMusic:
        local = list;
        break;
      case kPlaylistDownloads:
        downloads = list;
        break;
      case kPlaylistFavourites:
        favourites = list;
        break;
      case kPlaylistUser:
        users.push_back(list);
        break;
      case kPlaylistCollected:
        clouds.push_back(list);
        break;
      default:
        break;
    }
  }
  // The newest user and cloud lists come first.
  std::vector<PlaylistPtr> order = {local, downloads, favourites};
  // Reversal is what puts the newest on top. Users read as {Evening, Morning} give the rows local,
  // downloads, favourites, Morning, Evening, with the collected lists after them.
  order.insert(order.end(), users.rbegin(), users.rend());
  order.insert(order.end(), clouds.rbegin(), clouds.rend());
  view_->BeginUpdate();
  for (const PlaylistPtr& list : order) {
    if (list)
      SetupPlaylistNode(Row(view_->AppendNode(parent)), list);
  }
  view_->EndUpdate();
  // The library's home opens at the start, unless the person chose a row or
  // searched while the lists were read.
  if (local && !page_chosen_) {
    // The selection is made quietly and the observers are told by the separate Notify, so they
    // hear (0, -1) once. If the local list was not among the ids, nothing is opened here.
    SelectNodeQuietly(root(0));
    Notify(0, -1);
  }
  PostUpgradeCheck();
}

void MainNavigationPanel::PostUpgradeCheck() {
  // Once a start: a later reading of the lists (a login) asks no more.
  if (upgrade_check_posted_ || !services_.start_upgrade_check)
    return;
  // Set before the task runs, so a second reading that arrives while the task is still queued
  // posts no other one.
  upgrade_check_posted_ = true;
  // The task may run after the panel is gone. It holds only a weak reference, so lock() then fails
  // and the service is not touched; capturing this instead would leave a dangling pointer.
  std::weak_ptr<MainNavigationPanel*> self = self_;
  MessageLoop::current()->PostTask(
      FROM_HERE, baseutils::NewFunctionTask([self] {
        std::shared_ptr<MainNavigationPanel*> panel = self.lock();
        if (panel && *panel)
          (*panel)->services_.start_upgrade_check();
      }));
}

void MainNavigationPanel::OnPlaylistAdded(long list_id) {
  MainNavigationIconTreeNode* parent = root(2);
  PlaylistPtr list =
      services_.lists ? services_.lists->GetPlaylist(list_id) : nullptr;
  if (!parent || !list || FindChildNode(list_id, kPlaylistSection))
    return;
  // A user list goes above the other user lists, a cloud list above the
  // other cloud lists; both below the built-in lists.
  const int type = list->list_type();
  // Finds the row to insert in front of. With local, downloads, favourites, Morning, Evening, a
  // new user list gets index 3. With no user list yet, it stops at the first collected row and so
  // stays above that block. The value remains -1 when no row qualifies.
  int position = -1;
  const std::vector<velk_ui::ExtTreeNode*>& rows = parent->child_nodes();
  for (size_t i = 0; i < rows.size(); ++i) {
    const int row_type = PlaylistType(Row(rows[i])->node_id());
    if (row_type == kPlaylistCollected ||
        (type == kPlaylistUser && row_type == kPlaylistUser)) {
      position = static_cast<int>(i);
      break;
    }
  }
  auto* row = Row(view_->InsertNode(parent, position));
  row->SetText(list->GetName());
  row->set_node_id(list_id);
  row->SetIcon(Bitmap(ListIconOf(type)));
  view_->EnsureNodeVisible(row);
}

void MainNavigationPanel::OnPlaylistDeleted(PlaylistPtr playlist) {
  if (!playlist)
    return;
  MainNavigationIconTreeNode* row =
      FindChildNode(playlist->list_id(), kPlaylistSection);
  if (!row)
    return;
  // Read before RemoveNode, because the row must not be used afterwards. Only the loss of the
  // selected row moves the selection, and the observers are then told of the favourites so that
  // the content area follows.
  const bool was_selected = row->selected();
  view_->RemoveNode(row);
  if (!was_selected)
    return;
  if (MainNavigationIconTreeNode* favourites = FavouritesNode())
    SelectAndNotify(favourites, kPlaylistSection);
}

void MainNavigationPanel::OnPlaylistUpdated(long list_id) {
  MainNavigationIconTreeNode* row = FindChildNode(list_id, kPlaylistSection);
  PlaylistPtr list =
      services_.lists ? services_.lists->GetPlaylist(list_id) : nullptr;
  // Only the name is refreshed; icon and position stay as they were. An update for a list without
  // a row, or for one the manager no longer finds, is ignored.
  if (row && list) {
    row->SetText(list->GetName());
    view_->Invalidate(nullptr);
  }
}

MainNavigationIconTreeNode* MainNavigationPanel::FavouritesNode() const {
  return FindChildNode(PlaylistManager::kFavouritesListId, kPlaylistSection);
}

// Downloads.

void MainNavigationPanel::UpdateDownloadCount() {
  MainNavigationIconTreeNode* parent = root(2);
  // The downloads row is taken by position and not by id, which holds as long as it stands second,
  // after the local list. Until two rows exist there is nothing to write to.
  if (!parent || parent->child_nodes().size() < 2)
    return;
  const int count =
      services_.downloads ? services_.downloads->GetDownloadingCount() : 0;
  static_cast<MainNavigationDownloadTreeNode*>(parent->child_nodes()[1])
      ->SetCount(count);
}

void MainNavigationPanel::OnDownloadTaskLoaded() {
  UpdateDownloadCount();
}

// The total is read again from the manager and not counted up or down here, so a repeated event
// cannot make the number drift. Steps other than the end leave it alone.
void MainNavigationPanel::OnDownloadTaskAdded(OperationStep step, long) {
  if (step == kOperationEnd)
    UpdateDownloadCount();
}

void MainNavigationPanel::OnDownloadTaskDeleted(OperationStep step, long) {
  if (step == kOperationEnd)
    UpdateDownloadCount();
}

void MainNavigationPanel::DownloadEnd(DownloadTaskPtr, DownloadResult) {
  UpdateDownloadCount();
}

// Synchronisation of the favourites.

void MainNavigationPanel::OnSyncBegin(uint32_t, long list_id) {
  // Set even when the list has no row: the favourites menu reads this flag to disable its sync
  // command.
  syncing_ = true;
  if (MainNavigationIconTreeNode* row =
          FindChildNode(list_id, kPlaylistSection))
    row->ShowAnimatedIcon(Bitmap(kIconSyncing));
}

// An end that belongs to another user is dropped and leaves both flag and icon alone. Without a
// session the current user counts as 0, so with nobody logged in an end for user 42 is ignored and
// one for user 0 is accepted.
void MainNavigationPanel::OnSyncEnd(uint32_t user_id,
                                    long list_id,
                                    bool success,
                                    const std::vector<long>&,
                                    const std::vector<long>&) {
  std::shared_ptr<UserSession> session =
      services_.users ? services_.users->GetUserSession() : nullptr;
  const uint32_t current =
      session && session->GetUserInfo()
          ? static_cast<uint32_t>(session->GetUserInfo()->GetUserId())
          : 0;
  if (user_id != current)
    return;
  syncing_ = false;
  MainNavigationIconTreeNode* row = FindChildNode(list_id, kPlaylistSection);
  if (!row)
    return;
  // No reset is posted for a failure, so its icon outlasts kSyncSuccessMs and waits for a later
  // synchronisation or a logout.
  if (!success) {
    row->SetIcon(Bitmap(kIconSyncFailed));
    return;
  }
  row->SetIcon(Bitmap(kIconSyncDone));
  PostFavouritesIconReset();
}

void MainNavigationPanel::PostFavouritesIconReset() {
  std::weak_ptr<MainNavigationPanel*> self = self_;
  MessageLoop::current()->PostDelayedTask(
      FROM_HERE, baseutils::NewFunctionTask([self] {
        std::shared_ptr<MainNavigationPanel*> panel = self.lock();
        if (!panel || !*panel)
          return;
        // The row is looked up when the delay is over and not captured beforehand, because it may
        // have been removed in the meantime.
        if (MainNavigationIconTreeNode* row = (*panel)->FavouritesNode())
          row->SetIcon((*panel)->Bitmap(kIconFavourites));
      }),
      kSyncSuccessMs);
}

void MainNavigationPanel::OnLoginResult(std::shared_ptr<UserSession>,
                                        int32_t,
                                        const std::wstring&) {
  // Cleared whatever the login result. Once the current user changes, OnSyncEnd drops the end
  // meant for the earlier user, and the sync command would otherwise stay disabled.
  syncing_ = false;
}

void MainNavigationPanel::OnLogout(int32_t) {
  // As with a login, a late end for the user who left is ignored, so both flag and icon have to be
  // put back here.
  syncing_ = false;
  if (MainNavigationIconTreeNode* row = FavouritesNode())
    row->SetIcon(Bitmap(kIconFavourites));
}

// Radio channels.

void MainNavigationPanel::SetupChannelNode(MainNavigationIconTreeNode* node,
                                           long channel_id,
                                           int channel_type) {
  auto* row = static_cast<MainNavigationMyRadioTreeNode*>(node);
  // The type is kept beside the id because one channel can be in both the collected list and the
  // history. The block order, deletion and the menu all depend on it.
  row->set_channel_type(channel_type);
  if (channel_type == MainNavigationMyRadioTreeNode::kAddChannel) {
    row->SetIcon(Bitmap(kIconAddChannel));
    row->SetText(L"添加频道");
    row->set_node_id(-1);
    return;
  }
  row->SetIcon(
      Bitmap(channel_type == 0 ? kIconCollectedChannel : kIconHistoryChannel));
  RadioChannelPtr channel =
      services_.radio
          ? services_.radio->FindChannel(
                channel_id, static_cast<RadioChannelType>(channel_type))
          : nullptr;
  // A channel gone meanwhile keeps a row the listener can still delete.
  row->SetText(channel ? channel->ChannelName : std::wstring());
  row->set_node_id(channel_id);
}

void MainNavigationPanel::AddAddChannelEntry() {
  MainNavigationIconTreeNode* parent = root(1);
  // The entry stands only in an otherwise empty section. Code that inserts channels removes it
  // first, and code that removes channels calls this last; the emptiness test makes repeated calls
  // harmless.
  if (parent && parent->child_nodes().empty()) {
    SetupChannelNode(Row(view_->AppendNode(parent)), -1,
                     MainNavigationMyRadioTreeNode::kAddChannel);
  }
}

void MainNavigationPanel::RemoveAddChannelEntry() {
  MainNavigationIconTreeNode* parent = root(1);
  if (parent && parent->child_nodes().size() == 1 &&
      RadioRow(parent->child_nodes()[0])->channel_type() ==
          MainNavigationMyRadioTreeNode::kAddChannel) {
    view_->RemoveNode(parent->child_nodes()[0]);
  }
}

void MainNavigationPanel::RemoveCollectedFromHistory() {
  MainNavigationIconTreeNode* parent = root(1);
  // A copy, because RemoveNode changes the parent's own vector during the walk. The callers have
  // already checked that root(1) exists.
  std::vector<velk_ui::ExtTreeNode*> rows = parent->child_nodes();
  // From the last row back while the rows are history channels.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    if (RadioRow(*it)->channel_type() != kRadioChannelHistory)
      break;
    // The manager is asked, not the rows: if it lists 6 as collected, rows 5 (collected), 8, 6
    // (history) become 5, 8. This keeps a channel from appearing twice.
    if (services_.radio && services_.radio->FindChannel(
                               Row(*it)->node_id(), kRadioChannelCollected)) {
      view_->RemoveNode(*it);
    }
  }
}

int MainNavigationPanel::CollectedBlockEnd() const {
  const std::vector<velk_ui::ExtTreeNode*>& rows = root(1)->child_nodes();
  // The index of the first history row equals the number of rows before it: collected 9, 7, 5
  // followed by history 8, 6 gives 3. The add entry would be counted too, so it has to be gone
  // before channels are placed by this index.
  for (size_t i = 0; i < rows.size(); ++i) {
    if (RadioRow(rows[i])->channel_type() == kRadioChannelHistory)
      return static_cast<int>(i);
  }
  return static_cast<int>(rows.size());
}

void MainNavigationPanel::OnRadioChannelLoaded(const std::vector<long>& ids,
                                               RadioChannelType type) {
  MainNavigationIconTreeNode* parent = root(1);
  if (!parent)
    return;
  // The queue type is tested first because a queue of another kind may have an id equal to a
  // channel's. With no radio queue this is -1.
  const long playing = services_.state && services_.state->queue_type() ==
                                              PlayStateHelper::kRadioQueue
                           ? services_.state->queue_id()
                           : -1;
  if (!ids.empty())
    RemoveAddChannelEntry();
  // Marking waits until the rows are settled. It finds a row by id alone, and a newly collected
  // channel can still have its history row until RemoveCollectedFromHistory has run.
  std::vector<long> marked;
  if (type == kRadioChannelCollected) {
    // Each on top: the last one ends first. A list announced again keeps
    // the rows it has.
    for (long id : ids) {
      // A history row with the same id does not count as shown: the collected row is inserted and
      // the history one removed below. Loading {7, 9} over a collected 5 gives 9, 7, 5; loading
      // {7, 9} again changes nothing.
      MainNavigationIconTreeNode* shown = FindChildNode(id, kRadioSection);
      if (shown && RadioRow(shown)->channel_type() == kRadioChannelCollected)
        continue;
      SetupChannelNode(Row(view_->InsertNode(parent, 0)), id, type);
      if (id == playing)
        marked.push_back(id);
    }
    RemoveCollectedFromHistory();
  } else {
    // The newest history first, after the collected channels, which keep
    // their own rows.
    const int block = CollectedBlockEnd();
    std::vector<long> history;
    for (long id : ids) {
      bool collected = false;
      for (int i = 0; i < block; ++i)
        collected = collected || Row(parent->child_nodes()[i])->node_id() == id;
      if (!collected)
        history.push_back(id);
    }
    // With 5 collected and ids {5, 6, 8}, 5 is filtered out and {6, 8} turns into {8, 6}. The
    // block ends at 1, so 8 goes to index 1 and 6 to index 2.
    std::reverse(history.begin(), history.end());
    int position = block;
    for (long id : history) {
      const std::vector<velk_ui::ExtTreeNode*>& rows = parent->child_nodes();
      // A row already in its place is stepped over, not inserted again. If 8, 6 are shown and {6,
      // 8, 10} arrives, 10 is inserted at the block's end, then 8 and 6 match the rows that moved
      // down.
      if (position < static_cast<int>(rows.size()) &&
          Row(rows[position])->node_id() == id) {
        ++position;
        continue;
      }
      SetupChannelNode(Row(view_->InsertNode(parent, position)), id, type);
      if (id == playing)
        marked.push_back(id);
      ++position;
    }
  }
  for (long id : marked)
    MarkPlayingChannel(id);
  AddAddChannelEntry();
}

void MainNavigationPanel::OnRadioChannelAdded(long channel_id,
                                              RadioChannelType type) {
  MainNavigationIconTreeNode* parent = root(1);
  if (!parent)
    return;
  RemoveAddChannelEntry();
  if (type == kRadioChannelCollected) {
    SetupChannelNode(Row(view_->InsertNode(parent, 0)), channel_id, type);
    RemoveCollectedFromHistory();
  } else {
    // A row of either type is enough: a collected channel is not repeated as history, and a
    // history channel already listed keeps its place.
    for (velk_ui::ExtTreeNode* row : parent->child_nodes()) {
      if (Row(row)->node_id() == channel_id)
        return;
    }
    // In front of the first history channel: the newest on top.
    SetupChannelNode(Row(view_->InsertNode(parent, CollectedBlockEnd())),
                     channel_id, type);
  }
  // The queue may have changed to this channel before it had a row, and MarkPlayingChannel does
  // nothing without one. The marker is therefore set again now that the row exists.
  if (services_.state &&
      services_.state->queue_type() == PlayStateHelper::kRadioQueue &&
      services_.state->queue_id() == channel_id) {
    MarkPlayingChannel(channel_id);
  }
}

void MainNavigationPanel::OnRadioChannelDeleted(long channel_id,
                                                RadioChannelType type) {
  MainNavigationIconTreeNode* parent = root(1);
  if (!parent)
    return;
  std::vector<velk_ui::ExtTreeNode*> rows = parent->child_nodes();
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    // Both id and type must match, since a history row and a collected row can carry the same id.
    if (Row(*it)->node_id() == channel_id &&
        RadioRow(*it)->channel_type() == type)
      view_->RemoveNode(*it);
  }
  // While the channel was collected its history row was left out, so the history has to be read
  // again for it to come back.
  if (type == kRadioChannelCollected && services_.radio &&
      services_.radio->FindChannel(channel_id, kRadioChannelHistory)) {
    services_.radio->RefreshHistoryChannelList();
  }
  // Last, so that a section the refresh has already filled gets no entry. If the channels arrive
  // later, OnRadioChannelLoaded takes the entry away.
  AddAddChannelEntry();
}

void MainNavigationPanel::OnRadioChannelClean(RadioChannelType type) {
  MainNavigationIconTreeNode* parent = root(1);
  if (!parent)
    return;
  std::vector<velk_ui::ExtTreeNode*> rows = parent->child_nodes();
  for (velk_ui::ExtTreeNode* row : rows) {
    if (RadioRow(row)->channel_type() == type)
      view_->RemoveNode(row);
  }
  if (type == kRadioChannelCollected && services_.radio)
    services_.radio->RefreshHistoryChannelList();
  AddAddChannelEntry();
}

// The playing marker of a radio channel.

void MainNavigationPanel::MarkPlayingChannel(long channel_id) {
  MainNavigationIconTreeNode* row = FindChildNode(channel_id, kRadioSection);
  if (!row)
    return;
  // One image serves the whole section: it is created on first use, owned by the panel and handed
  // to the rows as a plain pointer. Marking another channel moves it.
  if (!playing_image_) {
    playing_image_ = std::make_unique<velk_ui::AnimateImage>();
    playing_image_->set_element_name("PlayingImage");
    playing_image_->SetMouseTransparent(true);
  }
  row->AttachPlayingImage(playing_image_.get());
  // The play state is read at the moment of marking, because a row can be marked while playback is
  // paused. Later changes come through OnPlaying and OnPaused.
  const bool playing =
      services_.player && services_.player->GetPlayState() == kPlayStatePlaying;
  playing_image_->SetAnimating(playing);
}

void MainNavigationPanel::OnPlayQueueChanged(long queue_id, int queue_type) {
  if (queue_type == PlayStateHelper::kRadioQueue) {
    MarkPlayingChannel(queue_id);
  } else if (playing_image_ && playing_image_->parent()) {
    // The image is only detached, not destroyed, and is used again for the next radio queue. Its
    // parent tells the other callbacks whether it is on a row.
    MainNavigationIconTreeNode::DetachPlayingImage(playing_image_.get());
  }
}

void MainNavigationPanel::OnPlaying(long) {
  if (playing_image_ && playing_image_->parent())
    playing_image_->SetAnimating(true);
}

void MainNavigationPanel::OnPaused(long) {
  if (playing_image_ && playing_image_->parent())
    playing_image_->SetAnimating(false);
}

// Context menus.

void MainNavigationPanel::OnTreeRightClick(int x, int y) {
  velk_ui::ExtTreeNode* node = view_->HitTestRow(y, false, nullptr, nullptr);
  // Section roots have no parent and get no menu.
  if (!node || !node->parent_node())
    return;
  POINT point = {x, y};
  view_->ClientToScreen(&point);
  ShowNodeMenu(Row(node), point, SectionOf(node));
}

void MainNavigationPanel::ShowNodeMenu(MainNavigationIconTreeNode* node,
                                       POINT screen_point,
                                       long section) {
  if (!services_.show_menu)
    return;
  // Set before the menu opens, because the command handlers read it while show_menu runs. The menu
  // is a local object and the id is cleared at the end, so show_menu has to deliver the command
  // before it returns.
  context_node_id_ = node->node_id();
  if (section == kRadioSection) {
    context_channel_type_ = RadioRow(node)->channel_type();
    if (context_channel_type_ != MainNavigationMyRadioTreeNode::kAddChannel) {
      RadioChannelTreeNodeMenu menu(context_channel_type_);
      menu.SetCommandHandler([this](int c) { OnChannelMenuCommand(c); });
      services_.show_menu(&menu, GetWindowContainer(), screen_point);
    }
  } else if (section == kPlaylistSection && services_.lists) {
    PlaylistPtr list = services_.lists->GetPlaylist(context_node_id_);
    if (list) {
      typedef MainNavigationMyPlaylistMenu M;
      int shown = M::kPlayBit | M::kAddToPlayingBit;
      int disabled = 0;
      if (list->list_id() == PlaylistManager::kLocalMusicListId)
        shown |= M::kAddSongsBit;
      switch (list->list_type()) {
        case kPlaylistCollected:
          shown |= M::kDownloadAllBit | M::kDeleteBit;
          break;
        case kPlaylistUser:
          shown |= M::kDownloadAllBit | M::kDeleteBit | M::kRenameBit;
          break;
        case kPlaylistFavourites:
          shown |= M::kDownloadAllBit | M::kSyncBit;
          disabled = syncing_ ? M::kSyncBit : 0;
          break;
        case kPlaylistDownloads:
          shown |= M::kDownloadAllBit | M::kPauseAllBit;
          // With no download counted, both commands stay in the menu but are disabled.
          if (!services_.downloads ||
              services_.downloads->GetDownloadingCount() == 0)
            disabled = M::kDownloadAllBit | M::kPauseAllBit;
          break;
        default:
          break;
      }
      M menu(shown, disabled);
      menu.SetCommandHandler([this](int c) { OnPlaylistMenuCommand(c); });
      services_.show_menu(&menu, GetWindowContainer(), screen_point);
    }
  }
  context_node_id_ = 0;
}

void MainNavigationPanel::OnPlaylistMenuCommand(int command) {
  // This menu is opened only when services_.lists is set, which is why the cases below use it
  // without a test.
  const long list_id = context_node_id_;
  switch (command) {
    case 0:
    case 1:
      if (services_.play_whole_list)
        services_.play_whole_list(list_id, command == 0, command == 0);
      break;
    case 2:
      if (!services_.downloads)
        break;
      // For the downloads list the existing tasks are started; for other lists the song ids are
      // collected first, and an empty list requests no download.
      if (list_id == PlaylistManager::kDownloadsListId) {
        services_.downloads->StartAll();
      } else {
        std::vector<long> ids;
        if (services_.list_song_ids)
          services_.list_song_ids(list_id, &ids);
        if (!ids.empty())
          services_.downloads->DownloadSongList(ids);
      }
      break;
    case 3:
      if (services_.add_files) {
        std::vector<std::wstring> paths;
        if (services_.add_files(&paths))
          services_.lists->AddSong(PlaylistManager::kLocalMusicListId, paths,
                                   false);
      }
      break;
    case 4:
      if (services_.show_rename_list)
        services_.show_rename_list(list_id);
      break;
    case 5:
      // An answer of 2 means cancelled. Without an ask service the list is deleted with no
      // question.
      if (!services_.ask || services_.ask(L"确定要删除该歌单？") != 2)
        services_.lists->DeletePlaylist(list_id);
      break;
    case 6:
      if (services_.users && services_.users->IsLoggedIn()) {
        // Set here already, before OnSyncBegin arrives, so that a menu opened in between shows the
        // command disabled. Without a login the flag stays untouched and the login form is
        // offered.
        syncing_ = true;
        services_.lists->SyncPlaylist(PlaylistManager::kFavouritesListId);
      } else if (services_.show_login) {
        services_.show_login();
      }
      break;
    case 7:
      if (list_id == PlaylistManager::kDownloadsListId && services_.downloads)
        services_.downloads->StopAll();
      break;
    default:
      break;
  }
}

void MainNavigationPanel::OnChannelMenuCommand(int command) {
  if (!services_.radio)
    return;
  const long channel_id = context_node_id_;
  switch (command) {
    case RadioChannelTreeNodeMenu::kUncollect:
      if (!services_.ask || services_.ask(L"确定不再收藏该频道？") != 2)
        services_.radio->CancelCollectedChannel(channel_id);
      break;
    case RadioChannelTreeNodeMenu::kDelete: {
      std::shared_ptr<PlayQueue> queue =
          services_.player ? services_.player->GetPlayQueue() : nullptr;
      // Id and queue type are compared together, so a playing song list with the same number is
      // not stopped. Playback leaves the channel before it is deleted, and the player returns to
      // the song list's queue if there is one.
      if (queue && queue->GetQueueId() == channel_id &&
          queue->queue_type() == PlayStateHelper::kRadioQueue) {
        services_.player->Stop();
        if (services_.state && services_.state->playing_list_queue())
          services_.player->SetPlayQueue(services_.state->playing_list_queue());
        services_.player->SetWillPlaySong(-1, 0);
      }
      services_.radio->DeleteHistoryChannel(channel_id);
      break;
    }
    case RadioChannelTreeNodeMenu::kPlay:
    case RadioChannelTreeNodeMenu::kCollect: {
      // A channel gone while the menu was open is played or kept by none.
      RadioChannelPtr channel = services_.radio->FindChannel(
          channel_id,
          command == RadioChannelTreeNodeMenu::kCollect
              ? kRadioChannelHistory
              : static_cast<RadioChannelType>(context_channel_type_));
      // Both callbacks have the same type, so the reference binds to the chosen member itself and
      // copies nothing. Collecting looks the channel up in the history, while playing uses the
      // type of the row clicked.
      auto& act = command == RadioChannelTreeNodeMenu::kCollect
                      ? services_.collect_channel
                      : services_.play_channel;
      if (channel && act)
        act(channel);
      break;
    }
    default:
      break;
  }
}
