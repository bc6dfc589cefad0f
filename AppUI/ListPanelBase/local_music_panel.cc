/*
 * Builds the local music view and routes its input: radio choices and typed text pick which data
 * adapter the tree list shows, while menu commands, dropped files and folder scans add songs to
 * the local list. Added files go to the attached adapter, or through a service callback, and the
 * list then reports loads and removals back, which refresh the count and the empty-list guide.
 * Grouping and search adapters are made on first use and kept, so returning to a view reuses its
 * adapter. Play events bypass the list and update the hover controls and the playing mark
 * directly. Construction order matters, because handlers use the helpers and child controls
 * without null checks.
 */
#include "AppUI/ListPanelBase/local_music_panel.h"

#include <utility>

#include "AppControl/menu/add_local_file_menu.h"
#include "AppControl/play_state/play_state_helper.h"
#include "AppUI/ListPanelBase/song_list_colors.h"
#include "base/message_loop.h"
#include "common/main_message_loop.h"
#include "common/thread_in_self.h"
#include "core/playcontrol/play_manager.h"
#include "core/playlist/playlist.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"
#include "ui_framework/core/windows/window_container.h"

namespace {

// Indexed by RadioIndex, as is kRadioElements: the texts, the element names and the enum are
// matched by position alone, so reordering one means reordering all three.
const wchar_t* const kRadioTexts[4] = {L"按歌曲名称", L"按歌手", L"按专辑",
                                       L"按文件夹"};
const char* const kRadioElements[4] = {"SongNameRadioBox", "ArtistRadioBox",
                                       "AlbumRadioBox", "FolderRadioBox"};
enum RadioIndex { kBySongName = 0, kBySinger = 1, kByAlbum = 2, kByFolder = 3 };
// New files go to the top of the plain list.
const int kNewFilesPosition = 0;

// False also for a null node or one of another type, so a false result does not prove that the
// node is a song row.
bool IsLocalGroupRow(velk_ui::ExtTreeNode* node) {
  auto* row = dynamic_cast<LocallistTreeNode*>(node);
  return row && row->is_group();
}

}  // namespace

LocalPlayListPanelWithItemClick::LocalPlayListPanelWithItemClick(
    PlayListPanelBase* panel)
    : PlayListPanelWithItemClick(panel) {}

// Returning true keeps the menu from opening, which is how group rows end up without one; song
// rows return false and go on to the usual handling.
bool LocalPlayListPanelWithItemClick::OnBeforeItemContextMenu(
    velk_ui::ExtTreeNode* node) {
  if (!IsLocalGroupRow(node))
    return false;
  velk_ui::ExtTreeView* tree = panel()->GetTreeView();
  NodeVector selected;
  tree->GetSelectedNodes(&selected);
  // If one other row was selected, the selection moves to this group; if three rows were selected,
  // they stay selected, even when this group is not among them.
  if (selected.size() <= 1) {
    tree->DeselectAllExcept(node, true);
    tree->SetNodeSelected(node, true);
  }
  return true;
}

bool LocalPlayListPanelWithItemClick::OnBeforeItemDoubleClick(
    velk_ui::ExtTreeNode* node) {
  return IsLocalGroupRow(node);
}

const wchar_t LocalMusicGuidPanel::kText[] = L"看起来您还没有添加任何音乐文件";

// The buttons get no click handlers here; the owning panel sets them through scan_button() and
// add_folder_button().
LocalMusicGuidPanel::LocalMusicGuidPanel() {
  set_element_name("LocalMusicGuidPanel");
  SetText(kText);
  auto image = std::make_unique<velk_ui::DefaultImage>();
  image->set_element_name("Image");
  auto scan = std::make_unique<velk_ui::Button>();
  scan->set_element_name("SearchBtn");
  scan->SetText(L"自动扫描");
  auto add_folder = std::make_unique<velk_ui::Button>();
  add_folder->set_element_name("AddFolderBtn");
  add_folder->SetText(L"添加歌曲文件夹");
  // Runs before the moves below, after which both unique_ptrs would be null.
  for (velk_ui::Button* button : {scan.get(), add_folder.get()})
    button->set_text_color(0xFFFFFFFF);
  AddChild(std::move(image));
  scan_ = AddChild(std::move(scan));
  add_folder_ = AddChild(std::move(add_folder));
}

LocalMusicGuidPanel::~LocalMusicGuidPanel() = default;

// The parameter hides the services() accessor and has been moved from by the time plain_ is made,
// so everything here, the lambdas included, has to go through this->services().
LocalMusicPanel::LocalMusicPanel(SongListServices services)
    : PlayListPanelBase(std::move(services)),
      plain_(std::make_shared<LocalPlaylistDataAdapter>(
          this->services().adapters)) {
  set_element_name("LocalMusicPanel");
  set_no_focus(true);
  // Must come before CreateClassifyControls(), which calls clicks_ to attach to the tree and
  // installs handlers that use hover_.
  clicks_ = std::make_unique<LocalPlayListPanelWithItemClick>(this);
  hover_ = std::make_unique<PlayListPanelWithSkipSongItem>(this);
  CreateHeaderControls();
  CreateClassifyControls();
  mark_ = std::make_unique<GeneralPlayListPanelWithPlayingItem>(this);
  auto guide = std::make_unique<LocalMusicGuidPanel>();
  guide->scan_button()->SetClickHandler([this](velk_ui::Control*) {
    if (this->services().scan_drives)
      this->services().scan_drives();
  });
  guide->add_folder_button()->SetClickHandler(
      [this](velk_ui::Control*) { AddFolder(); });
  guide_ = AddChild(std::move(guide));
  // Play events go straight to hover_ and mark_, so observing starts only after both exist.
  observed_play_.Add(&this->services().adapters.player->observers);
  // A folder scan can find hundreds of files; they reach the list through this object in bounded
  // batches, each sent once the last one was added. The callback touches the list, hence the main
  // message loop.
  found_ = std::make_unique<FoundFilesHandOver>(
      qirvo::GetMainMessageLoop(),
      &this->services()
           .adapters.lists->GetObserverWrapper()
           ->song_item_observers(),
      kLocalMusicListId, [this](const std::vector<std::wstring>& paths) {
        return AddFoundFiles(paths);
      });
}

// The hand-over goes first because its callback captures this panel and reaches list_. The helpers
// were built on this panel and go while its tree still exists.
LocalMusicPanel::~LocalMusicPanel() {
  found_.reset();
  // The children go after the panel: nothing of them may reach back.
  ReleaseTreeHandlers(list_->GetTreeView());
  search_->set_notify_handler(nullptr);
  classify_->SetSelectionChangedHandler(nullptr);
  mark_.reset();
  hover_.reset();
  clicks_.reset();
  // As a child, list_ outlives the panel's own members, so it is detached from its adapter while
  // both are still whole.
  list_->SetDataAdapter(nullptr);
}

void LocalMusicPanel::CreateHeaderControls() {
  auto search = std::make_unique<velk_ui::EditBox>(nullptr);
  search->set_element_name("MusicQuickSearch");
  search->set_placeholder(L"快速查找");
  search->set_notify_handler(this);
  auto add = std::make_unique<velk_ui::IconButton>();
  add->set_element_name("MusicAdd");
  add->SetText(L"添加歌曲");
  add->set_no_focus(true);
  add->SetClickHandler([this](velk_ui::Control*) {
    // The menu lives on the stack and its handler captures this panel, so show_menu_below has to
    // be finished with the menu when it returns.
    AddLocalFileMenu menu;
    menu.SetCommandHandler([this](int command) { OnAddMenuCommand(command); });
    if (services().show_menu_below)
      services().show_menu_below(&menu, add_, GetWindowContainer());
  });
  auto count = std::make_unique<velk_ui::Label>(nullptr);
  count->set_element_name("MusicNumber");
  count->set_text_color(kSongListDimColor);
  count->SetText(L"0首");
  auto play_all = std::make_unique<velk_ui::IconButton>();
  play_all->set_element_name("MusicPlayAll");
  play_all->SetText(L"全部播放");
  play_all->set_no_focus(true);
  play_all->SetClickHandler([this](velk_ui::Control*) { PlayAll(); });
  search_ = AddChild(std::move(search));
  add_ = AddChild(std::move(add));
  count_ = AddChild(std::move(count));
  play_all_ = AddChild(std::move(play_all));
}

void LocalMusicPanel::CreateClassifyControls() {
  auto classify = std::make_unique<velk_ui::RadioGroup>();
  classify->set_element_name("ClassifyRadioGroup");
  classify->SetSelectionChangedHandler(
      [this](velk_ui::RadioBoxButton* button) { OnClassifyChanged(button); });
  classify_ = AddChild(std::move(classify));
  for (int i = 0; i < 4; ++i) {
    radios_[i] = std::make_unique<velk_ui::RadioBoxButton>(classify_);
    radios_[i]->set_element_name(kRadioElements[i]);
    // The group gets a plain pointer and radios_ keeps the ownership, unlike the AddChild calls,
    // which take the object over.
    classify_->AddHeldChild(radios_[i].get());
    radios_[i]->SetText(kRadioTexts[i]);
    radios_[i]->set_no_focus(true);  // The group made it its child.
  }
  list_ = AddChild(
      std::make_unique<LocalMusicListPanel>(services().adapters.songs));
  list_->set_no_focus(true);
  list_->SetTreeListViewChangedObserver(this);
  list_->SetDataAdapter(plain_);
  CustomMusicTreeList* tree = list_->GetTreeView();
  tree->SetNodeHoverHandler(
      [this](velk_ui::ExtTreeNode* node) { OnNodeHover(node); });
  tree->SetNodeLeaveHandler(
      [this](velk_ui::ExtTreeNode* node) { OnNodeLeave(node); });
  tree->set_show_drop_line(false);
  ProvideDraggedSongs(tree);
  // Dropped files are added by list id through the service rather than through the attached
  // adapter, so kNewFilesPosition plays no part here.
  tree->SetDropDataHandler([this](velk_ui::ExtTreeView*, velk_ui::ExtTreeNode*,
                                  const std::vector<std::wstring>& files,
                                  DWORD*, int) {
    if (services().add_files_to_playlist)
      services().add_files_to_playlist(kLocalMusicListId, files);
  });
  clicks_->AttachToTreeView();
  // Comes last because the selection handler, OnClassifyChanged, uses list_ and plain_.
  radios_[kBySongName]->SetSelected(true, true);
}

// Holds only adapters already made: a new panel gives just the plain one, and choosing the singer
// view makes it two. The pointers are borrowed from the panel's shared_ptrs.
std::vector<PlaylistDataAdapter*> LocalMusicPanel::adapters() const {
  std::vector<PlaylistDataAdapter*> made;
  for (PlaylistDataAdapter* adapter : std::vector<PlaylistDataAdapter*>{
           plain_.get(), by_singer_.get(), by_album_.get(), by_folder_.get(),
           search_adapter_.get()}) {
    if (adapter)
      made.push_back(adapter);
  }
  return made;
}

velk_ui::ExtTreeView* LocalMusicPanel::GetTreeView() const {
  return list_->GetTreeView();
}

NodeToIdConverter LocalMusicPanel::GetNodeToIdConverter() {
  return list_->NodeToIds();
}

IdToNodeConverter LocalMusicPanel::GetIdToNodeConverter() {
  return list_->IdsToNodes();
}

void LocalMusicPanel::OnNodeHover(velk_ui::ExtTreeNode* node) {
  if (!IsLocalGroupRow(node))
    hover_->ShowSkipControls(node);
}

void LocalMusicPanel::OnNodeLeave(velk_ui::ExtTreeNode* node) {
  if (!IsLocalGroupRow(node))
    hover_->RemoveSkipControls(node);
}

// Buttons are told apart by address, so a null or unknown button leaves the current view as it is.
void LocalMusicPanel::OnClassifyChanged(velk_ui::RadioBoxButton* button) {
  if (button == radios_[kByFolder].get()) {
    ActivateClassifyAdapter(&by_folder_,
                            LocalClassifylistDataAdapter::kByFolder);
  } else if (button == radios_[kBySinger].get()) {
    ActivateClassifyAdapter(&by_singer_,
                            LocalClassifylistDataAdapter::kBySinger);
  } else if (button == radios_[kByAlbum].get()) {
    ActivateClassifyAdapter(&by_album_, LocalClassifylistDataAdapter::kByAlbum);
  } else if (button == radios_[kBySongName].get()) {
    list_->SetDataAdapter(plain_);
    list_->SetColumnHeadVisible(true);
  }
}

// The slot is the address of one of the by_... members, so an adapter made here stays with the
// panel and is found again next time: singer, album, then singer again attaches the same singer
// adapter.
void LocalMusicPanel::ActivateClassifyAdapter(
    std::shared_ptr<LocalClassifylistDataAdapter>* slot,
    LocalClassifylistDataAdapter::ClassifyKind kind) {
  // Avoids attaching the same adapter twice. The column head is already hidden then, since
  // whatever shows it also attaches another adapter.
  if (*slot && list_->GetDataAdapter() == *slot)
    return;
  if (!*slot) {
    *slot = std::make_shared<LocalClassifylistDataAdapter>(kind,
                                                           services().adapters);
  }
  list_->SetDataAdapter(*slot);
  list_->SetColumnHeadVisible(false);
}

// Each change searches afresh with the whole text, whichever view was showing. Typing "a" over the
// singer groups, for example, gives a flat list with the column head back.
void LocalMusicPanel::OnTextChanged(velk_ui::EditBox* box) {
  if (!search_adapter_) {
    search_adapter_ =
        std::make_shared<LocalQuickSearchDataAdapter>(services().adapters);
  }
  list_->SetColumnHeadVisible(true);
  list_->SetDataAdapter(search_adapter_);
  const std::wstring text = search_->GetText();
  // An empty box returns to the selected radio button's view. The search adapter is attached at
  // this point, so the early return in ActivateClassifyAdapter does not apply and the grouping
  // really is attached again.
  if (!text.empty())
    search_adapter_->Search(text);
  else
    OnClassifyChanged(classify_->GetSelected());
}

void LocalMusicPanel::OnAddMenuCommand(int command) {
  if (command == AddLocalFileMenu::kAddFiles) {
    if (!services().choose_files)
      return;
    std::vector<std::wstring> paths =
        services().choose_files(GetWindowContainer());
    // An empty result means that no file was chosen. The files go to whichever adapter is
    // attached, which may be a grouping or the search.
    if (!paths.empty() && current_adapter())
      current_adapter()->AddSongFiles(paths, kNewFilesPosition);
  } else if (command == AddLocalFileMenu::kAddFolder) {
    AddFolder();
  } else if (command == AddLocalFileMenu::kScan) {
    if (services().scan_drives)
      services().scan_drives();
  }
}

// Shared by the add menu and the guide's folder button.
void LocalMusicPanel::AddFolder() {
  if (!services().choose_folder)
    return;
  ScanFolder(services().choose_folder(GetWindowContainer()));
}

// An empty folder means that none was chosen, so no scan starts.
void LocalMusicPanel::ScanFolder(const std::wstring& folder) {
  if (folder.empty() || !services().scan_folder)
    return;
  // The scan reports from its own thread; the list is a UI thread matter.
  services().scan_folder(folder, found_->Sink());
}

// Called by found_ for each batch. Every batch goes in at the top, so a later batch lands above
// the earlier ones.
bool LocalMusicPanel::AddFoundFiles(const std::vector<std::wstring>& paths) {
  if (!current_adapter())
    return false;
  current_adapter()->AddSongFiles(paths, kNewFilesPosition);
  return true;
}

void LocalMusicPanel::PlayAll() {
  // The local shared_ptr keeps the adapter alive through the service call, even if the view is
  // switched meanwhile.
  std::shared_ptr<PlaylistDataAdapter> adapter = current_adapter();
  if (!adapter || !services().add_to_playing_list)
    return;
  std::vector<long> ids;
  adapter->GetAllItemIds(&ids);
  services().add_to_playing_list(
      ids, SongSource{adapter->list_id(), kSongListSourceType}, true, true);
}

// Counts the stored playlist, not the rows on show, so a search or a grouping does not change the
// number. A missing playlist counts as 0.
void LocalMusicPanel::UpdateCount() {
  PlaylistPtr list = services().adapters.lists->PeekPlaylist(kLocalMusicListId);
  const size_t count = list ? list->GetItemCount() : 0;
  count_->SetText(std::to_wstring(count) + L" 首");
}

// The guide is hidden only when the playlist itself has songs; the mark is then set again for the
// rows just loaded.
void LocalMusicPanel::OnTreeListLoaded(velk_ui::ExtTreeView*) {
  PlaylistPtr list = services().adapters.lists->PeekPlaylist(kLocalMusicListId);
  if (guide_->IsVisible() && list && list->GetItemCount() > 0)
    guide_->SetVisible(false);
  UpdateCount();
  mark_->ShowCurrentSong();
}

// Asks the playlist rather than the tree, so rows that vanish because a search narrowed the view
// do not bring up the guide.
void LocalMusicPanel::OnTreeListRowsRemoved(velk_ui::ExtTreeView*) {
  PlaylistPtr list = services().adapters.lists->PeekPlaylist(kLocalMusicListId);
  if (!list || list->GetItemCount() == 0)
    guide_->SetVisible(true);
  UpdateCount();
}

void LocalMusicPanel::OnTreeNodeCreated(velk_ui::ExtTreeView*,
                                        velk_ui::ExtTreeNode* node,
                                        long song_id) {
  auto* row = dynamic_cast<PlaylistTreeNode*>(node);
  // Group rows stand for no single song, so they get no like box.
  if (!row || IsLocalGroupRow(node))
    return;
  ConnectLikeBox(row, song_id);
}

void LocalMusicPanel::OnRowUpdated(velk_ui::ExtTreeView*,
                                   velk_ui::ExtTreeNode*,
                                   long song_id,
                                   SongUpdateField fields) {
  mark_->OnSongUpdated(song_id, fields);
}

// Marks the new song as opening before it plays; OnPlaying then starts the animation.
void LocalMusicPanel::OnWillPlaySongChanged(long new_song_id, long) {
  mark_->SetPlayingItem(new_song_id, kPlayStateOpening);
}

// The hover controls are refreshed as well, so a row under the mouse follows the play state.
// Pausing, stopping and finishing all come here with false.
void LocalMusicPanel::SetAnimating(bool playing) {
  hover_->RefreshControls();
  mark_->SetAnimating(playing);
}

void LocalMusicPanel::OnPlaying(long) {
  SetAnimating(true);
}

void LocalMusicPanel::OnPaused(long) {
  SetAnimating(false);
}

void LocalMusicPanel::OnStopped(long) {
  SetAnimating(false);
}

void LocalMusicPanel::OnFinished(long) {
  SetAnimating(false);
}
