/*
 * Builds a three-section navigation tree and turns clicks, double clicks and drops on its rows
 * into notifications and calls through the Services functions. BuildTree ties the view's handlers
 * to the panel; they find the row, take its section from its root, and report a chosen row through
 * Notify to the navigation observers. A root's node id equals its index, and section lookups
 * depend on that. Hearing the managers is a separate step, ObserveManagers, taken after
 * construction. On destruction the rows go before the factory and the playing picture they depend
 * on.
 */
#include "AppUI/MainNavPanel/main_navigation_panel.h"

#include <utility>

#include "AppControl/bitmaps/app_bitmap_list.h"
#include "AppControl/menu/menu.h"
#include "AppControl/play_state/play_state_helper.h"
#include "AppUI/ContentPanel/web_interface.h"
#include "AppUI/Form/message_box_window.h"
#include "AppUI/MainForm/dialog_launchers.h"
#include "AppUI/MainForm/song_operations.h"
#include "AppUI/MainNavPanel/main_nav_list_view.h"
#include "AppUI/MainNavPanel/song_drag_source.h"
#include "base/message_loop.h"
#include "common/log_output.h"
#include "common/thread_in_self.h"
#include "core/Config/config_ex.h"
#include "core/Radio/radio_channel.h"
#include "core/Radio/radio_manager.h"
#include "core/download/download_manager.h"
#include "core/playcontrol/play_manager.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/local_music_file_tool.h"
#include "core/user/user_manager.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/image/animate_image.h"
#include "ui_framework/widgets/scroll/scroll_bar_control.h"

namespace {

const qirvo::LogPosition kNoNode = {3, L"MainNavigationPanel", 1120};
const qirvo::LogPosition kNotMyList = {3, L"MainNavigationPanel", 1127};
const qirvo::LogPosition kRefusedList = {3, L"MainNavigationPanel", 1135};
const qirvo::LogPosition kCloudList = {3, L"MainNavigationPanel", 1142};

// Icons of the application picture list.
constexpr int kIconLibrary = 1;
constexpr int kIconRadio = 3;
constexpr int kIconPlaylists = 4;

// The cast is unchecked, so the tree may hold only rows of this class; the view gets its rows from
// the panel's own factory.
MainNavigationIconTreeNode* AsRow(velk_ui::ExtTreeNode* node) {
  return static_cast<MainNavigationIconTreeNode*>(node);
}

}  // namespace

// Fills the services from the program's singletons and free functions. start_upgrade_check is left
// empty here, so whoever wants that check has to set it on the result.
MainNavigationPanel::Services MainNavigationPanel::Services::Program() {
  Services services;
  services.lists = PlaylistManager::GetInstance();
  services.radio = RadioManager::GetInstance();
  services.downloads = DownloadManager::GetInstance();
  services.player = PlayManager::GetInstance();
  services.users = UserManager::GetInstance();
  services.state = PlayStateHelper::GetInstance();
  services.web = WebInterface::GetInstance();
  services.bitmap = [](int index) {
    return AppBitmapList::GetInstance()->GetBitmap(index);
  };
  services.ask = [](const std::wstring& question) {
    return MessageBoxWindow::ShowTip(question);
  };
  services.add_song_files = [](long list_id,
                               const std::vector<std::wstring>& paths) {
    // AddSongFilesToPlaylist takes a pointer to a list it may change, while the caller's paths are
    // const, so it gets a copy.
    std::vector<std::wstring> files = paths;
    AddSongFilesToPlaylist(list_id, &files);
  };
  services.add_songs = [](const std::vector<long>& ids,
                          const SongSource& source, long list_id) {
    return AddSongsToPlaylist(ids, source, list_id);
  };
  services.play_whole_list = [](long list_id, bool clear, bool play) {
    PlayWholeList(list_id, clear, play);
  };
  services.play_channel = [](RadioChannelPtr channel) {
    PlayRadioChannel(-1, channel);
  };
  services.collect_channel = [](RadioChannelPtr channel) {
    CollectRadioChannel(channel);
  };
  services.show_new_list = [](const std::wstring& name) {
    ShowNewListForm(name);
  };
  services.show_rename_list = [](long list_id) {
    // The list is looked up by id when the dialog is asked for, so one deleted in the meantime
    // opens nothing.
    if (PlaylistPtr list = PlaylistManager::GetInstance()->GetPlaylist(list_id))
      ShowRenameListForm(list);
  };
  services.show_login = [] { ShowUserLoginForm(0); };
  services.list_song_ids = [](long list_id, std::vector<long>* ids) {
    CollectSongIdsOfPlaylist(list_id, ids, true);
  };
  services.add_files = [](std::vector<std::wstring>* paths) {
    return LocalMusicFileTool::GetInstance()->ShowAddFilesDialog(nullptr,
                                                                 paths);
  };
  services.strip = CurrentSongPanel::Services::Program();
  services.show_menu = &ShowMenuAtPoint;
  return services;
}

// The view is given the factory's raw pointer, so factory_ has to stay declared before view_ in
// the class: members are made in declaration order, whatever the order written here.
MainNavigationPanel::MainNavigationPanel(Services services)
    : services_(std::move(services)),
      factory_(new MainNavigationTreeNodeFactory),
      view_(AddChild(std::make_unique<MainNavListView>(factory_.get()))),
      scroll_bar_(AddChild(std::make_unique<velk_ui::ScrollBarControl>())),
      self_(std::make_shared<MainNavigationPanel*>(this)) {
  set_element_name("MainNavigateView");
  BuildTree();
  // The strip is given the panel itself, so it is made last, once the tree it may select rows in
  // exists.
  strip_ = AddChild(std::make_unique<CurrentSongPanel>(this, services_.strip));
  // This observer needs the strip's pointer, which is why it is an optional filled here and not a
  // plain member with an initialiser.
  strip_play_.emplace(strip_);
}

// Clears the shared pointer first, so a posted task that still holds a copy finds null instead of
// a dead panel.
MainNavigationPanel::~MainNavigationPanel() {
  *self_ = nullptr;
  // The row only borrows the playing picture, so it lets go of it before the unique_ptr frees it.
  if (playing_image_)
    MainNavigationIconTreeNode::DetachPlayingImage(playing_image_.get());
  // The view is a child owned by the base class and outlives factory_, a member. Removing the rows
  // here gets rid of them while their factory still exists.
  view_->RemoveAllNodes();
}

const velk_ui::Bitmap* MainNavigationPanel::Bitmap(int index) const {
  return services_.bitmap ? services_.bitmap(index) : nullptr;
}

void MainNavigationPanel::BuildTree() {
  view_->set_element_name("MainNavigationTreeView");
  view_->SetScrollBar(scroll_bar_);
  view_->set_multi_select(false);
  view_->set_drag_drop_enabled(true);
  view_->set_show_drop_line(false);
  view_->SetDropDataHandler([this](velk_ui::ExtTreeView*,
                                   velk_ui::ExtTreeNode* node,
                                   const std::vector<std::wstring>& items,
                                   DWORD*, int) { OnDropData(node, items); });
  view_->drop_control = [this](velk_ui::ExtTreeView*,
                               velk_ui::ExtTreeNode* node,
                               velk_ui::Control* source, DWORD*,
                               int) { OnDropControl(node, source); };
  // The answer is written on each call, so an acceptance left over from another row can't carry on
  // to this one.
  view_->SetDragOverHandler(
      [this](velk_ui::ExtTreeView*, velk_ui::ExtTreeNode* node, int, int,
             bool* accept) { *accept = AcceptsDrop(node); });
  view_->SetSelectionChangedHandler(
      [this](velk_ui::ExtTreeView*) { OnSelectionChanged(); });
  view_->SetClickHandler(
      [this](velk_ui::ExtTreeView*, int x, int y) { OnTreeClick(x, y); });
  view_->SetDoubleClickHandler(
      [this](velk_ui::ExtTreeView*, int x, int y) { OnTreeDoubleClick(x, y); });
  view_->SetRightClickHandler(
      [this](velk_ui::ExtTreeView*, int x, int y) { OnTreeRightClick(x, y); });
  view_->SetHitTestHandler([this](velk_ui::ExtTreeView*,
                                  velk_ui::ExtTreeNode* node, int, const RECT&,
                                  int, int) { return HitTestPart(node); });
  view_->SetNodeExpandedHandler([this](velk_ui::ExtTreeView*,
                                       velk_ui::ExtTreeNode* node,
                                       int) { OnNodeExpanded(node); });
  scroll_bar_->set_element_name("MainNavigationScrollBar");

  struct Root {
    int icon;
    const wchar_t* text;
  } const roots[] = {{kIconLibrary, L"乐库"},
                     {kIconRadio, L"我的电台"},
                     {kIconPlaylists, L"我的歌单"}};
  // The index doubles as the node id and must match the section constants. The third entry gets id
  // 2, which is kPlaylistSection; SectionOf later returns that 2 for its children, and
  // FindChildNode passes it back to root() as an index. Reordering the table would break both.
  for (int i = 0; i < 3; ++i) {
    auto* row = AsRow(view_->AppendNode(nullptr));
    row->SetIcon(Bitmap(roots[i].icon));
    row->SetText(roots[i].text);
    row->set_node_id(i);
  }
  // Without a configuration the radio section starts expanded; otherwise the state saved by
  // OnNodeExpanded decides.
  const bool radio_expanded =
      !ConfigEx::GetInstance() ||
      ConfigEx::GetInstance()->GetBool(kConfigMyRadioExpand);
  if (radio_expanded)
    view_->SetNodeExpanded(true, root(1));
  AddAddChannelEntry();
  // Through this handler the playlists row reaches OnAddPlaylist.
  root(2)->set_handler(this);
  view_->SetNodeExpanded(true, root(2));
}

// Gives null when there are fewer roots than asked for, so callers can compare against it while
// the tree is still empty. The index must not be negative.
MainNavigationIconTreeNode* MainNavigationPanel::root(int index) const {
  const std::vector<velk_ui::ExtTreeNode*>& roots = view_->roots();
  return index < static_cast<int>(roots.size()) ? AsRow(roots[index]) : nullptr;
}

// Searches the section's direct rows in order and returns the first with this id. The section
// number is used as the root's index.
MainNavigationIconTreeNode* MainNavigationPanel::FindChildNode(
    long id,
    long section) const {
  MainNavigationIconTreeNode* parent = root(static_cast<int>(section));
  if (!parent)
    return nullptr;
  for (velk_ui::ExtTreeNode* child : parent->child_nodes()) {
    if (AsRow(child)->node_id() == id)
      return AsRow(child);
  }
  return nullptr;
}

// Looks one level up only, which fits a tree of roots and their rows. A playlist row gives its
// root's id, 2; a root gives its own.
long MainNavigationPanel::SectionOf(velk_ui::ExtTreeNode* node) const {
  velk_ui::ExtTreeNode* parent = node->parent_node();
  return AsRow(parent ? parent : node)->node_id();
}

// Managers that are null are skipped, so the panel also works with only some of them.
void MainNavigationPanel::ObserveManagers() {
  if (services_.lists) {
    auto wrapper = services_.lists->GetObserverWrapper();
    observed_lists_.Add(&wrapper->playlist_observers());
    observed_sync_.Add(&wrapper->sync_observers());
  }
  if (services_.player) {
    // The strip is registered ahead of the panel on the same observer list.
    strip_play_->Add(&services_.player->observers);
    observed_play_.Add(&services_.player->observers);
  }
  if (services_.radio)
    observed_radio_.Add(services_.radio);
  if (services_.downloads) {
    // The manager has a separate add and remove method for each kind of observer, so both are
    // passed along for the later removal.
    observed_tasks_.Add(services_.downloads,
                        &DownloadManager::AddDownloadTaskChangedObserver,
                        &DownloadManager::RemoveDownloadTaskChangedObserver);
    observed_progress_.Add(services_.downloads,
                           &DownloadManager::AddDownloadProgressObserver,
                           &DownloadManager::RemoveDownloadProgressObserver);
  }
  if (services_.web) {
    web_actions_.Add(services_.web, &WebInterface::AddWebAction,
                     &WebInterface::RemoveWebAction);
  }
  if (services_.users) {
    observed_logins_.Add(services_.users, &UserManager::AddLoginObserver,
                         &UserManager::RemoveLoginObserver);
  }
}

// Undoes ObserveManagers in reverse order. A manager that was null has nothing registered, and
// strip_play_ is filled in the constructor, so no checks are needed.
void MainNavigationPanel::StopObservingManagers() {
  observed_logins_.RemoveAll();
  web_actions_.RemoveAll();
  observed_progress_.RemoveAll();
  observed_tasks_.RemoveAll();
  observed_radio_.RemoveAll();
  observed_play_.RemoveAll();
  strip_play_->RemoveAll();
  observed_sync_.RemoveAll();
  observed_lists_.RemoveAll();
}

// The pairs sent from here on are: 0 and -1 for the library row, 0 and 2 for the add-channel row,
// 1 and the channel's id, 2 and the playlist's id. The flag is set before the observers run, so
// whatever they set off already sees that a page was chosen.
void MainNavigationPanel::Notify(int type, long id) {
  page_chosen_ = true;
  FOR_EACH_OBSERVER(NavigationItemChangedObserver, navigation_observers_,
                    OnNavigationItemChanged(type, id));
}

void MainNavigationPanel::NotifyChildChosen(velk_ui::ExtTreeNode* node,
                                            long section) {
  // A row that didn't end up selected is not reported, so observers never show a page whose row is
  // unlit.
  if (!node->selected())
    return;
  MainNavigationIconTreeNode* row = AsRow(node);
  if (section == kRadioSection) {
    // This cast is valid only for rows of the radio section, so the section is checked first.
    auto* channel = static_cast<MainNavigationMyRadioTreeNode*>(row);
    if (channel->channel_type() == MainNavigationMyRadioTreeNode::kAddChannel)
      Notify(0, 2);
    else
      Notify(1, row->node_id());
  } else if (section == kPlaylistSection) {
    Notify(2, row->node_id());
  }
}

// Selects a row as if it had been clicked. The radio and playlist roots are never selected from
// here, and a row that is selected already is still reported, so its page is shown again.
void MainNavigationPanel::SelectAndNotify(velk_ui::ExtTreeNode* node,
                                          long section) {
  if (node != root(1) && node != root(2) && !node->selected()) {
    view_->DeselectAllExcept(nullptr, true);
    view_->SetNodeSelected(node, true);
  }
  NotifyChildChosen(node, section);
}

// Unlike SelectAndNotify it leaves page_chosen_ alone, and it does nothing for null or for a row
// already selected.
void MainNavigationPanel::SelectNodeQuietly(velk_ui::ExtTreeNode* node) {
  if (!node || node == root(1) || node == root(2) || node->selected())
    return;
  view_->DeselectAllExcept(nullptr, true);
  view_->SetNodeSelected(node, true);
}

void MainNavigationPanel::ShowNoRowChosen() {
  // Set here directly because this path doesn't go through Notify.
  page_chosen_ = true;
  view_->DeselectAllExcept(nullptr, true);
  view_->Invalidate(nullptr);
}

// A channel without a row in the radio section is ignored: nothing is selected and no one is told.
void MainNavigationPanel::SelectItem(long channel_id) {
  MainNavigationIconTreeNode* row = FindChildNode(channel_id, kRadioSection);
  if (!row)
    return;
  SelectAndNotify(row, kRadioSection);
}

void MainNavigationPanel::OnAddPlaylist() {
  if (services_.show_new_list)
    services_.show_new_list(std::wstring());
  BringToFront();
}

// Only the height matters, so a click anywhere along a row counts.
void MainNavigationPanel::OnTreeClick(int x, int y) {
  velk_ui::ExtTreeNode* node = view_->HitTestRow(y, false, nullptr, nullptr);
  if (!node)
    return;
  if (!node->parent_node()) {
    // Of the roots only the library has a page of its own. A click on the other two is left to
    // expanding and collapsing.
    if (node == root(0) && node->selected())
      Notify(0, -1);
    return;
  }
  NotifyChildChosen(node, SectionOf(node));
}

void MainNavigationPanel::OnTreeDoubleClick(int x, int y) {
  // Window-client coordinates, unlike a click's.
  POINT point = {x, y};
  // Without a window handle the point can't be converted, and the wrong row might be played, so
  // the double click is dropped.
  velk_ui::WindowContainer* window = view_->GetWindowContainer();
  if (!window || !window->GetHwnd())
    return;
  ::ClientToScreen(window->GetHwnd(), &point);
  // Going through screen coordinates takes off the tree's offset in the window. With the tree
  // starting 100 pixels down, a y of 300 becomes 200.
  view_->ScreenToClient(&point);
  velk_ui::ExtTreeNode* node =
      view_->HitTestRow(point.y, false, nullptr, nullptr);
  if (!node || !node->parent_node())
    return;
  const long id = AsRow(node)->node_id();
  if (SectionOf(node) == kPlaylistSection) {
    if (services_.play_whole_list)
      services_.play_whole_list(id, true, true);
    return;
  }
  // Any row outside the playlists is taken for a channel row here, so the library section must
  // stay without children.
  auto* channel_row = static_cast<MainNavigationMyRadioTreeNode*>(node);
  // An id of -1 stands for a row without a channel. The lookup below needs the type as well as the
  // id.
  if (id == -1 || !services_.radio || !services_.play_channel)
    return;
  // A channel gone meanwhile plays nothing.
  if (RadioChannelPtr channel = services_.radio->FindChannel(
          id, static_cast<RadioChannelType>(channel_row->channel_type())))
    services_.play_channel(channel);
}

// Setting the parent selected can bring the view back into this handler. That ends at once: either
// the first selected node is now a root, which has no parent, or the parent is already selected.
void MainNavigationPanel::OnSelectionChanged() {
  std::vector<velk_ui::ExtTreeNode*> selected;
  view_->GetSelectedNodes(&selected);
  if (selected.empty())
    return;
  velk_ui::ExtTreeNode* parent = selected.front()->parent_node();
  // The section root stays lit with its chosen row.
  if (parent && !parent->selected())
    view_->SetNodeSelected(parent, true);
}

// The whole radio or playlist root counts as its expander, wherever the point lies on it; the
// handler drops the coordinates for that reason.
int MainNavigationPanel::HitTestPart(velk_ui::ExtTreeNode* node) {
  return node == root(1) || node == root(2)
             ? velk_ui::ExtTreeView::kPartExpander
             : velk_ui::ExtTreeView::kPartNone;
}

void MainNavigationPanel::OnNodeExpanded(velk_ui::ExtTreeNode* node) {
  // Only the radio section's state is saved. The playlists are expanded by BuildTree at each
  // start.
  if (node == root(1) && ConfigEx::GetInstance())
    ConfigEx::GetInstance()->SetBool(kConfigMyRadioExpand, node->expanded());
}

// Gives -1 when the list is gone or there is no playlist manager.
int MainNavigationPanel::PlaylistType(long list_id) const {
  PlaylistPtr list =
      services_.lists ? services_.lists->GetPlaylist(list_id) : nullptr;
  return list ? list->list_type() : -1;
}

// Decides whether a row takes a drop; both the drag-over handler and the drop handlers ask it. It
// changes nothing, so it can be asked repeatedly during one drag. The tests run from the row's
// place in the tree to its id, and the playlist itself is looked up last.
bool MainNavigationPanel::AcceptsDrop(velk_ui::ExtTreeNode* node) const {
  if (!node || !node->parent_node()) {
    qirvo::WriteLog(kNoNode, L"没有节点或是第一级节点，不处理！");
    return false;
  }
  const long section = SectionOf(node);
  if (section != kPlaylistSection) {
    qirvo::WriteLog(kNotMyList, L"非【我的列表】导航类型：%ld，不处理！",
                    section);
    return false;
  }
  const long list_id = AsRow(node)->node_id();
  // Neither a row without a list nor the downloads list takes songs by dropping.
  if (list_id == -1 || list_id == PlaylistManager::kDownloadsListId) {
    qirvo::WriteLog(kRefusedList, L"列表ID：%ld，不处理！", list_id);
    return false;
  }
  if (PlaylistType(list_id) == kPlaylistCollected) {
    qirvo::WriteLog(kCloudList, L"云歌单，不能拖放！");
    return false;
  }
  return true;
}

void MainNavigationPanel::OnDropData(velk_ui::ExtTreeNode* node,
                                     const std::vector<std::wstring>& paths) {
  // The view asked the drag-over handler before the drop.
  if (!node || !AcceptsDrop(node))
    return;
  // The files are handed over before the row is selected and reported.
  if (services_.add_song_files)
    services_.add_song_files(AsRow(node)->node_id(), paths);
  SelectAndNotify(node, SectionOf(node));
}

void MainNavigationPanel::OnDropControl(velk_ui::ExtTreeNode* node,
                                        velk_ui::Control* source) {
  // Any control can be dragged here. One that isn't a song source, or a null one, gives null and
  // is ignored.
  auto* songs = dynamic_cast<SongDragSource*>(source);
  if (!node || !songs || !AcceptsDrop(node) || !services_.add_songs)
    return;
  SongSource from;
  // Starts as no list; the source fills in its own list's id along with the songs. Songs dragged
  // from list 12 onto list 12 stop at the comparison below, while a drop on list 15 goes on to add
  // them.
  from.SourceListId = -1;
  std::vector<long> ids = songs->GetDraggedSongIds(&from.SourceListId);
  const long list_id = AsRow(node)->node_id();
  // Rows dropped back onto their own list change nothing.
  if (ids.empty() || from.SourceListId == list_id)
    return;
  from.SourceType = 2;  // taken from a song list
  // A refused drop leaves the selection and the shown page as they were.
  if (services_.add_songs(ids, from, list_id))
    SelectAndNotify(node, SectionOf(node));
}
