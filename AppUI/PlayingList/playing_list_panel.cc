/*
 * Shows the playing list as a title with three whole-list buttons above a tree of songs, and keeps
 * the row of the current song marked. The panel hands the work on rows to three helpers: one for
 * the tools of the hovered row, one for clicks and one for the playing mark. Hover and leave
 * events of the tree go to the first and the last, which share the duration cell; play events go
 * to the mark alone. The helpers lend controls they own to the rows, so those must be taken out
 * again before either side is destroyed.
 */
#include "AppUI/PlayingList/playing_list_panel.h"

#include <utility>
#include <vector>

#include "AppControl/menu/view_playlist_menu.h"
#include "AppControl/play_state/play_state_helper.h"
#include "AppUI/ListPanelBase/ListAdapter/playinglist_data_adapter.h"
#include "AppUI/ListPanelBase/row_cell_controls.h"
#include "AppUI/ListPanelBase/song_list_columns.h"
#include "core/playcontrol/play_manager.h"
#include "core/playlist/playlist.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/label/label.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace {

// The playing row is scrolled into view with this many rows around it.
const int kVisibleMargin = 5;
// Menu commands of the add-all menu.
const int kCommandFavourites = 12;
const int kCommandNewList = 13;
// From here on the command carries a list id as an offset: 19 means list 5, since 19 - 14 = 5.
const int kCommandListBase = 14;

// The label lies over a cell, so it is transparent to the mouse and leaves hovering and clicking
// to the row beneath.
std::unique_ptr<velk_ui::Label> MakeMarkLabel(const char* name) {
  auto label = std::make_unique<velk_ui::Label>(nullptr);
  label->set_element_name(name);
  label->SetMouseTransparent(true);
  label->set_text_color(PlayingListPanelWithPlayingItem::kMarkColor);
  label->set_horizontal_alignment(1);
  return label;
}

}  // namespace

PlayingListPanelWithSkipSongItem::PlayingListPanelWithSkipSongItem(
    PlayListPanelBase* panel)
    : PlayListPanelWithSkipSongItem(panel) {}

// The button is owned here but may still sit in a row, so it leaves the row before its owner frees
// it.
PlayingListPanelWithSkipSongItem::~PlayingListPanelWithSkipSongItem() {
  if (like_)
    TakeOutOfRow(like_.get());
}

// Made on first use; the same button then moves from row to row.
velk_ui::CheckBoxButton* PlayingListPanelWithSkipSongItem::GetLikeButton() {
  if (!like_) {
    like_ = std::make_unique<velk_ui::CheckBoxButton>();
    like_->set_element_name("PlayingList_LikeItBtn");
    like_->set_no_focus(true);
    // The check shows whether the song is a favourite, not what was clicked. A click only calls
    // the panel, and ShowSkipControls sets the state.
    like_->set_toggle_on_click(false);
    PlayListPanelBase* owner = panel();
    like_->SetClickHandler([owner](velk_ui::Control* control) {
      owner->OnLikeCheckClicked(control);
    });
  }
  return like_.get();
}

void PlayingListPanelWithSkipSongItem::ShowSkipControls(
    velk_ui::ExtTreeNode* row) {
  // The base goes first, because its placing of the tools is undone and redone below.
  PlayListPanelWithSkipSongItem::ShowSkipControls(row);
  if (!row)
    return;
  // The base puts its tools into the title cell; here they take the
  // number's and the duration's places, and no title shows.
  for (velk_ui::Control* control : std::vector<velk_ui::Control*>{
           title_label(), play_button(), add_to_button(), more_button()}) {
    TakeOutOfRow(control);
  }
  velk_ui::CheckBoxButton* like = GetLikeButton();
  PlaceInCell(row, add_to_button(), kDurationColumn);
  PlaceInCell(row, like, kDurationColumn);
  PlaceInCell(row, more_button(), kDurationColumn);
  PlaceInCell(row, play_button(), kNumberColumn);
  // The one button still carries the state of the row it was on last, so it is worked out anew for
  // this song. A row without a song id counts as not liked.
  const long id = GetSongIdOfNode(row, panel()->GetNodeToIdConverter());
  const int liked = id != -1 && IsSongInFavourites(panel()->services(), id)
                        ? velk_ui::CheckBoxButton::kFull
                        : velk_ui::CheckBoxButton::kClear;
  if (like->check_state() != liked) {
    like->SetCheckState(liked);
    like->Invalidate(nullptr);
  }
}

// The like button is taken out only if it is in this very row. If another row has already received
// it, a late leave of the old row must not remove it there.
void PlayingListPanelWithSkipSongItem::RemoveSkipControls(
    velk_ui::ExtTreeNode* row) {
  if (row && like_ && like_->parent() == row)
    TakeOutOfRow(like_.get());
  PlayListPanelWithSkipSongItem::RemoveSkipControls(row);
}

PlayingListPanelWithPlayingItem::PlayingListPanelWithPlayingItem(
    PlayListPanelBase* panel)
    : PlayListPanelWithPlayingItem(panel) {}

// Takes the mark labels out of their row while they still exist; the members are freed after this
// body.
PlayingListPanelWithPlayingItem::~PlayingListPanelWithPlayingItem() {
  ClearPlayingItem();
}

velk_ui::Label* PlayingListPanelWithPlayingItem::GetArtistLabel() {
  if (!artist_)
    artist_ = MakeMarkLabel("Artist");
  return artist_.get();
}

velk_ui::Label* PlayingListPanelWithPlayingItem::GetDurationLabel() {
  if (!duration_)
    duration_ = MakeMarkLabel("Duration");
  return duration_.get();
}

// The base picks and marks the row; this adds the singer and duration labels on top of it. Without
// a row it returns null before touching the labels or song_id_.
velk_ui::ExtTreeNode* PlayingListPanelWithPlayingItem::SetPlayingItem(
    long song_id,
    int play_state) {
  velk_ui::ExtTreeNode* row =
      PlayListPanelWithPlayingItem::SetPlayingItem(song_id, play_state);
  if (!row)
    return nullptr;
  song_id_ = song_id;
  velk_ui::Label* artist = GetArtistLabel();
  artist->SetText(row->view()->RowText(row, kSingerColumn));
  PlaceInCell(row, artist, kSingerColumn);
  velk_ui::Label* duration = GetDurationLabel();
  duration->SetText(row->view()->RowText(row, kDurationColumn));
  // The hover tools hold the cell while the mouse is on the row.
  duration->SetVisible(row->cells(kDurationColumn).empty());
  // Placed only after the check above, as the label itself would otherwise make the cell count as
  // taken.
  PlaceInCell(row, duration, kDurationColumn);
  ScrollIntoView(row, kVisibleMargin);
  return row;
}

// Hides the duration label only when the mouse enters the playing row. Leaving that row, or
// entering another, shows it again.
void PlayingListPanelWithPlayingItem::OnHoverRowChanged(
    velk_ui::ExtTreeNode* row,
    bool entered) {
  if (!duration_)
    return;
  const bool playing_row = row && RowOf(duration_.get()) == row;
  duration_->SetVisible(!(entered && playing_row));
}

// The labels are kept for the next playing row and only leave this one. A song_id_ of -1 means
// that no row is marked.
void PlayingListPanelWithPlayingItem::ClearPlayingItem() {
  PlayListPanelWithPlayingItem::ClearPlayingItem();
  if (artist_)
    TakeOutOfRow(artist_.get());
  if (duration_)
    TakeOutOfRow(duration_.get());
  song_id_ = -1;
}

PlayingListPanel::PlayingListPanel(SongListServices services,
                                   AdapterSource adapter)
    : PlayListPanelBase(std::move(services)),
      adapter_(std::move(adapter)),
      skip_(std::make_unique<PlayingListPanelWithSkipSongItem>(this)),
      click_(std::make_unique<PlayListPanelWithItemClick>(this)),
      playing_(std::make_unique<PlayingListPanelWithPlayingItem>(this)) {
  set_element_name("PlayingListPanel");
  set_no_focus(true);
  CreateTitleControls();
  // Needs click_, which the initializer list has already made. Play events are observed last, when
  // the list and the helpers they reach are in place.
  AttachListPanel();
  // The parameter hides the accessor and has been moved from, so this-> is needed to reach the
  // stored services.
  if (PlayManager* player = this->services().adapters.player)
    observed_play_.Add(&player->observers);
}

PlayingListPanel::~PlayingListPanel() {
  // The list, a child, goes after the panel: nothing of it may reach back.
  list_->SetTreeListViewChangedObserver(nullptr);
  ReleaseTreeHandlers(list_->GetTreeView());
  // The helpers take their controls out of the rows as they go, so they are released while the
  // tree still exists.
  playing_.reset();
  click_.reset();
  skip_.reset();
}

void PlayingListPanel::CreateTitleControls() {
  title_ = AddChild(std::make_unique<velk_ui::Label>(nullptr));
  title_->set_element_name("Playinglist_Name");
  title_->set_no_focus(true);
  title_->SetText(L"播放列表");
  title_->set_text_color(0xFFC7C7C7);
  // Each entry names the member that receives the raw pointer; the button itself belongs to the
  // panel as a child.
  struct ButtonSpec {
    velk_ui::Button** button;
    const char* name;
    const wchar_t* tip;
    void (PlayingListPanel::*handler)(velk_ui::Control*);
  };
  const ButtonSpec buttons[] = {
      {&add_all_to_, "Playinglist_AddAllTo", L"添加所有歌曲到指定列表",
       &PlayingListPanel::OnAddAllToClicked},
      {&delete_all_, "Playinglist_DeleteAll", L"删除所有歌曲",
       &PlayingListPanel::OnDeleteAllClicked},
      {&download_all_, "Playinglist_DownloadAll", L"下载所有歌曲",
       &PlayingListPanel::OnDownloadAllClicked},
  };
  for (const ButtonSpec& spec : buttons) {
    auto button = std::make_unique<velk_ui::Button>();
    button->set_element_name(spec.name);
    button->set_tooltip(spec.tip);
    // Copied because the lambda outlives the local table that spec refers to.
    auto handler = spec.handler;
    button->SetClickHandler([this, handler](velk_ui::Control* sender) {
      (this->*handler)(sender);
    });
    *spec.button = AddChild(std::move(button));
  }
}

void PlayingListPanel::AttachListPanel() {
  list_ = AddChild(
      std::make_unique<PlayingMusicListPanel>(services().adapters.songs));
  list_->SetTreeListViewChangedObserver(this);
  CustomMusicTreeList* tree = list_->GetTreeView();
  tree->SetNodeHoverHandler(
      [this](velk_ui::ExtTreeNode* node) { OnNodeHover(node); });
  tree->SetNodeLeaveHandler(
      [this](velk_ui::ExtTreeNode* node) { OnNodeLeave(node); });
  click_->AttachToTreeView();
}

// The id is ignored, as this panel shows one list only. Without an adapter source the list gets a
// null adapter, which both converters below allow for.
void PlayingListPanel::ShowPlaylist(long) {
  list_->SetDataAdapter(adapter_ ? adapter_() : nullptr);
}

long PlayingListPanel::GetListId() const {
  return kPlayingListId;
}

velk_ui::ExtTreeView* PlayingListPanel::GetTreeView() const {
  return list_->GetTreeView();
}

// The lambda holds the list rather than its adapter, so it keeps working after ShowPlaylist has
// set another one. Rows without a positive id are skipped, so ids can end up shorter than nodes;
// with no adapter, neither output is touched.
NodeToIdConverter PlayingListPanel::GetNodeToIdConverter() {
  PlayingMusicListPanel* list = list_;
  return [list](const NodeVector& nodes, std::vector<long>* ids,
                long* source_list_id) {
    const std::shared_ptr<PlaylistDataAdapter>& adapter =
        list->GetDataAdapter();
    if (!adapter)
      return;
    for (velk_ui::ExtTreeNode* node : nodes) {
      const long id = adapter->GetItemAt(-1, node->index());
      if (id > 0)
        ids->push_back(id);
    }
    if (source_list_id)
      *source_list_id = adapter->list_id();
  };
}

// Ids that have no row are skipped, so the nodes need not match the ids one to one.
IdToNodeConverter PlayingListPanel::GetIdToNodeConverter() {
  PlayingMusicListPanel* list = list_;
  return [list](const std::vector<long>& ids, NodeVector* nodes) {
    const std::shared_ptr<PlaylistDataAdapter>& adapter =
        list->GetDataAdapter();
    CustomMusicTreeList* tree = list->GetTreeView();
    if (!adapter || !tree)
      return;
    for (long id : ids) {
      int group = -1;
      int index = -1;
      if (!adapter->FindItemPosition(id, &group, &index) || index < 0)
        continue;
      // Group -1 means a top-level row. Otherwise the group's own row is the parent: group 2,
      // index 4 is child 4 of top-level node 2.
      velk_ui::ExtTreeNode* parent =
          group == -1 ? nullptr : tree->GetChildNode(nullptr, group);
      if (group != -1 && !parent)
        continue;
      if (velk_ui::ExtTreeNode* node = tree->GetChildNode(parent, index))
        nodes->push_back(node);
    }
  };
}

// On the playing row the tools and the duration label want the same cell, so both helpers hear of
// each hover and leave: one fills the cell while the other hides its label.
void PlayingListPanel::OnNodeHover(velk_ui::ExtTreeNode* node) {
  skip_->ShowSkipControls(node);
  playing_->OnHoverRowChanged(node, true);
}

void PlayingListPanel::OnNodeLeave(velk_ui::ExtTreeNode* node) {
  skip_->RemoveSkipControls(node);
  playing_->OnHoverRowChanged(node, false);
}

// The mark moves as soon as the next song is chosen, in the opening state; OnPlaying turns the
// animation on later.
void PlayingListPanel::OnWillPlaySongChanged(long new_song_id, long) {
  playing_->SetPlayingItem(new_song_id, kPlayStateOpening);
}

void PlayingListPanel::StopAnimation() {
  playing_->SetAnimating(false);
}

void PlayingListPanel::OnPaused(long) {
  StopAnimation();
}

void PlayingListPanel::OnPlaying(long) {
  playing_->SetAnimating(true);
}

void PlayingListPanel::OnStopped(long) {
  StopAnimation();
}

void PlayingListPanel::OnFinished(long) {
  StopAnimation();
}

// Freshly loaded rows carry no mark, so it is set again from the current song and the player's
// state. With no current song (-1), or one that is unknown or not playable, nothing is marked.
void PlayingListPanel::OnTreeListLoaded(velk_ui::ExtTreeView*) {
  PlayStateHelper* state = services().state;
  PlayManager* player = services().adapters.player;
  if (!state || !player || state->song_id() == -1)
    return;
  SongItem song;
  if (!services().adapters.songs->GetSongItemCopy(state->song_id(), &song) ||
      !song.Playable) {
    return;
  }
  playing_->SetPlayingItem(state->song_id(), player->GetPlayState());
}

void PlayingListPanel::OnRowUpdated(velk_ui::ExtTreeView*,
                                    velk_ui::ExtTreeNode*,
                                    long song_id,
                                    SongUpdateField fields) {
  // The fields are a bit set, so this also passes when other fields changed together with this
  // one.
  if (!(fields & kSongFieldPlayable))
    return;
  PlayStateHelper* state = services().state;
  SongItem song;
  // Only the current song having become unplayable clears the mark. A song that turns playable, or
  // that cannot be found, changes nothing.
  if (!services().adapters.songs->GetSongItemCopy(song_id, &song) ||
      song.Playable || !state || state->song_id() != song_id) {
    return;
  }
  playing_->ClearPlayingItem();
}

void PlayingListPanel::OnAddAllToClicked(velk_ui::Control* sender) {
  // The menu is a local, so show_menu_below must be finished with it, command included, by the
  // time it returns.
  ViewPlaylistMenu menu(kPlayingListId, services().menu_sources);
  menu.SetCommandHandler([this](int command) { OnAddAllToCommand(command); });
  if (services().show_menu_below)
    services().show_menu_below(&menu, sender, sender->GetWindowContainer());
}

// Turns the command into a target list, then adds every song of the playing list to it. The target
// stays -1, and nothing is added, for an unknown command, a missing list or a new list that was
// not made.
void PlayingListPanel::OnAddAllToCommand(int command) {
  const SongListServices& s = services();
  long target = -1;
  if (command == kCommandFavourites) {
    target = kFavouritesListId;
  } else if (command == kCommandNewList) {
    target = s.new_list ? s.new_list(L"") : -1;
  } else if (command >= kCommandListBase) {
    PlaylistPtr list =
        s.adapters.lists->GetPlaylist(command - kCommandListBase);
    // A collected list is refused as a target.
    if (list && list->list_type() != kPlaylistCollected)
      target = command - kCommandListBase;
  }
  PlaylistPtr playing = s.adapters.lists->GetPlaylist(kPlayingListId);
  if (target == -1 || !playing || !s.add_to_playlist)
    return;
  // The ids are gathered from a copy of the items, so the call below does not run while the list
  // itself is being walked.
  std::vector<long> ids;
  for (const PlaylistItem& item : playing->CopyItems())
    ids.push_back(item.SongId);
  if (!ids.empty())
    s.add_to_playlist(ids, SongSource{kPlayingListId, kSongListSourceType},
                      target);
}

void PlayingListPanel::OnDeleteAllClicked(velk_ui::Control*) {
  services().adapters.lists->ClearPlaylist(kPlayingListId);
}

void PlayingListPanel::OnDownloadAllClicked(velk_ui::Control*) {
  DownloadWholeList(services(), kPlayingListId);
}
