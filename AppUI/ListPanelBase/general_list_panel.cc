/*
 * Shows one playlist at a time: ShowPlaylist sets the name and has the adapter load the list, and
 * the list panel's notices then update the count, the empty hint and the playing mark. Play events
 * go to the mark and the hover tools, which are helper objects working on the same tree. The id in
 * list_id_ ties these paths together: it filters updates, finds the playlist to count and names
 * the source of played songs. The helpers and the tree's handlers point back at the panel, so
 * construction and destruction order matter.
 */
#include "AppUI/ListPanelBase/general_list_panel.h"

#include <utility>
#include <vector>

#include "AppControl/play_state/play_state_helper.h"
#include "AppUI/ListPanelBase/song_list_colors.h"
#include "core/playcontrol/play_manager.h"
#include "core/playlist/playlist.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"

namespace {

const int kLabelBottom = 2;

std::wstring CountText(size_t count) {
  return std::to_wstring(count) + L" 首";
}

}  // namespace

const wchar_t GeneralListPanel::kNoFavouritesText[] = L"你还没有喜欢的歌曲哦";
const wchar_t GeneralListPanel::kNoSongsText[] = L"你还没有添加歌曲哦";

// Looks each row up by its index in the adapter's ungrouped rows (group -1). Ids of zero or less
// are skipped, so the result can be shorter than the nodes, and the last argument is left
// untouched.
NodeToIdConverter FlatNodeToIdConverter(
    std::shared_ptr<PlaylistDataAdapter> adapter) {
  return [adapter](const NodeVector& nodes, std::vector<long>* ids, long*) {
    for (velk_ui::ExtTreeNode* node : nodes) {
      const long id = adapter->GetItemAt(-1, node->index());
      if (id > 0)
        ids->push_back(id);
    }
  };
}

// Nodes come out in the order of the ids, not of the rows. An id the adapter can't place, or whose
// row the tree doesn't have, is skipped. The tree is held as a plain pointer, while the adapter is
// kept alive by the converter.
IdToNodeConverter FlatIdToNodeConverter(
    velk_ui::ExtTreeView* tree,
    std::shared_ptr<PlaylistDataAdapter> adapter) {
  return [tree, adapter](const std::vector<long>& ids, NodeVector* nodes) {
    for (long id : ids) {
      int group = -1;
      int index = -1;
      if (!adapter->FindItemPosition(id, &group, &index))
        continue;
      if (velk_ui::ExtTreeNode* node = tree->GetChildNode(nullptr, index))
        nodes->push_back(node);
    }
  };
}

// The parameter is moved into the base first, so the later steps read this->services(), not the
// emptied parameter of the same name. The click helper must exist before AttachListPanel, which
// calls it, and the hover helper before the tree can report a hovered row.
GeneralListPanel::GeneralListPanel(SongListServices services)
    : PlayListPanelBase(std::move(services)),
      adapter_(std::make_shared<GeneralPlaylistDataAdapter>(
          this->services().adapters)) {
  set_element_name("GeneralListPanel");
  set_no_focus(true);
  clicks_ = std::make_unique<PlayListPanelWithItemClick>(this);
  hover_ = std::make_unique<PlayListPanelWithSkipSongItem>(this);
  CreateHeaderControls();
  AttachListPanel();
  mark_ = std::make_unique<GeneralPlayListPanelWithPlayingItem>(this);
  guide_ = AddChild(std::make_unique<ListGuidPanel>());
  observed_play_.Add(&this->services().adapters.player->observers);
}

GeneralListPanel::~GeneralListPanel() {
  // The list, a child, goes after the panel: nothing of it may reach back.
  ReleaseTreeHandlers(list_->GetTreeView());
  // The helpers go only after the tree's handlers are released, since the hover handlers call
  // through hover_.
  mark_.reset();
  hover_.reset();
  clicks_.reset();
  list_->SetDataAdapter(nullptr);
}

// The texts set here are placeholders: ShowPlaylist replaces the name, and AfterBatch the count.
void GeneralListPanel::CreateHeaderControls() {
  auto name = std::make_unique<velk_ui::Label>(nullptr);
  name->set_element_name("ListName");
  name->set_text_color(kSongListTextColor);
  name->SetText(L"<列表名字>");
  name->set_vertical_alignment(kLabelBottom);
  name->set_text_only_hit_area(true);
  auto count = std::make_unique<velk_ui::Label>(nullptr);
  count->set_element_name("MusicNumber");
  count->set_text_color(kSongListDimColor);
  count->SetText(L"0 首");
  count->set_vertical_alignment(kLabelBottom);
  auto play_all = std::make_unique<velk_ui::IconButton>();
  play_all->set_element_name("MusicPlayAll");
  play_all->SetText(L"全部播放");
  play_all->set_no_focus(true);
  play_all->SetClickHandler([this](velk_ui::Control*) { PlayAll(); });
  auto download_all = std::make_unique<velk_ui::IconButton>();
  download_all->set_element_name("MusicDownloadAll");
  download_all->SetText(L"全部下载");
  download_all->set_no_focus(true);
  download_all->SetClickHandler([this](velk_ui::Control*) { DownloadAll(); });
  name_ = AddChild(std::move(name));
  count_ = AddChild(std::move(count));
  play_all_ = AddChild(std::move(play_all));
  download_all_ = AddChild(std::move(download_all));
}

// list_ is assigned first because GetTreeView reads it. The observer and handlers are in place
// before the adapter is set, so they are there for the rows it brings.
void GeneralListPanel::AttachListPanel() {
  list_ = AddChild(
      std::make_unique<GeneralMusicListPanel>(services().adapters.songs));
  list_->SetTreeListViewChangedObserver(this);
  clicks_->AttachToTreeView();
  CustomMusicTreeList* tree = list_->GetTreeView();
  tree->SetNodeHoverHandler(
      [this](velk_ui::ExtTreeNode* node) { OnNodeHover(node); });
  tree->SetNodeLeaveHandler(
      [this](velk_ui::ExtTreeNode* node) { OnNodeLeave(node); });
  list_->SetDataAdapter(adapter_);
  ProvideDraggedSongs(tree);
}

velk_ui::ExtTreeView* GeneralListPanel::GetTreeView() const {
  return list_->GetTreeView();
}

NodeToIdConverter GeneralListPanel::GetNodeToIdConverter() {
  return FlatNodeToIdConverter(adapter_);
}

IdToNodeConverter GeneralListPanel::GetIdToNodeConverter() {
  return FlatIdToNodeConverter(list_->GetTreeView(), adapter_);
}

void GeneralListPanel::OnNodeHover(velk_ui::ExtTreeNode* node) {
  hover_->ShowSkipControls(node);
}

void GeneralListPanel::OnNodeLeave(velk_ui::ExtTreeNode* node) {
  hover_->RemoveSkipControls(node);
}

// An unknown id leaves the shown list as it is, and the current id returns early without a reload;
// a rename therefore arrives through OnPlaylistUpdated. list_id_ changes before LoadList, so
// notices of the new rows count the new list.
void GeneralListPanel::ShowPlaylist(long list_id) {
  if (list_id == list_id_)
    return;
  PlaylistPtr list = services().adapters.lists->GetPlaylist(list_id);
  if (!list)
    return;
  list_id_ = list_id;
  name_->SetText(list->GetName());
  LayoutHeader();
  adapter_->LoadList(list_id);
  CustomMusicTreeList* tree = list_->GetTreeView();
  tree->set_drag_drop_enabled(list->list_type() != kPlaylistCollected);
  tree->set_show_drop_line(false);
  // The handler reads list_id_ when the drop happens, so files go to the list shown at that
  // moment.
  tree->SetDropDataHandler([this](velk_ui::ExtTreeView*, velk_ui::ExtTreeNode*,
                                  const std::vector<std::wstring>& files,
                                  DWORD*, int) {
    if (services().add_files_to_playlist)
      services().add_files_to_playlist(list_id_, files);
  });
}

void GeneralListPanel::OnPlaylistUpdated(long list_id) {
  if (list_id != list_id_)
    return;
  if (PlaylistPtr list = services().adapters.lists->GetPlaylist(list_id)) {
    name_->SetText(list->GetName());
    LayoutHeader();
  }
}

// Has to follow each change of the name, as the count's place depends on the name's fitted width.
// The count keeps its own width: with the name ending at 120 and a count 60 wide, it spans 128 to
// 188.
void GeneralListPanel::LayoutHeader() {
  name_->FitWidthToText();
  const RECT name = name_->GetBounds();
  RECT count = count_->GetBounds();
  const LONG width = count.right - count.left;
  count.left = name.right + kCountGap;
  count.right = count.left + width;
  count_->SetBounds(&count);
  Invalidate(nullptr);
}

// The count comes from the playlist itself, not from the rows loaded so far; a playlist that can't
// be found counts as 0 and gets the general hint. An empty list shows the hint after either kind
// of batch, but only an add hides it. The mark is placed again after an add because the current
// song's row may have just arrived.
void GeneralListPanel::AfterBatch(bool added) {
  PlaylistPtr list = services().adapters.lists->GetPlaylist(list_id_);
  const size_t count = list ? list->GetItemCount() : 0;
  if (count == 0) {
    guide_->SetText(list && list->list_type() == kPlaylistFavourites
                        ? kNoFavouritesText
                        : kNoSongsText);
    guide_->SetVisible(true);
  } else if (added && guide_->IsVisible()) {
    guide_->SetVisible(false);
  }
  count_->SetText(CountText(count));
  if (added)
    mark_->ShowCurrentSong();
}

void GeneralListPanel::OnTreeListLoaded(velk_ui::ExtTreeView*) {
  AfterBatch(true);
}

void GeneralListPanel::OnTreeListRowsRemoved(velk_ui::ExtTreeView*) {
  AfterBatch(false);
}

// A row that already has children, or is not a PlaylistTreeNode, gets no like box connection.
void GeneralListPanel::OnTreeNodeCreated(velk_ui::ExtTreeView* view,
                                         velk_ui::ExtTreeNode* node,
                                         long song_id) {
  auto* row = dynamic_cast<PlaylistTreeNode*>(node);
  if (view != list_->GetTreeView() || !row || !node->child_nodes().empty()) {
    return;
  }
  ConnectLikeBox(row, song_id);
}

void GeneralListPanel::OnRowUpdated(velk_ui::ExtTreeView*,
                                    velk_ui::ExtTreeNode*,
                                    long song_id,
                                    SongUpdateField fields) {
  mark_->OnSongUpdated(song_id, fields);
}

// Marks the new song's row as opening; OnPlaying later starts the animation.
void GeneralListPanel::OnWillPlaySongChanged(long new_song_id, long) {
  mark_->SetPlayingItem(new_song_id, kPlayStateOpening);
}

// The play events drop their song id here, since the mark was already given the song in
// OnWillPlaySongChanged.
void GeneralListPanel::SetAnimating(bool playing) {
  hover_->RefreshControls();
  mark_->SetAnimating(playing);
}

void GeneralListPanel::OnPlaying(long) {
  SetAnimating(true);
}

void GeneralListPanel::OnPaused(long) {
  SetAnimating(false);
}

void GeneralListPanel::OnStopped(long) {
  SetAnimating(false);
}

void GeneralListPanel::OnFinished(long) {
  SetAnimating(false);
}

// Takes the ids from the adapter, whatever rows are selected. The two flags clear the playing list
// and start playback, and list_id_ goes along as the songs' source.
void GeneralListPanel::PlayAll() {
  std::vector<long> ids;
  adapter_->GetAllItemIds(&ids);
  if (services().add_to_playing_list) {
    services().add_to_playing_list(
        ids, SongSource{list_id_, kSongListSourceType}, true, true);
  }
}

// Works from the list's id, not from the adapter's rows as PlayAll does.
void GeneralListPanel::DownloadAll() {
  DownloadWholeList(services(), list_id_);
}
