// The navigation tree on a headless window over a real song library: the
// playlists section follows the playlist manager, clicks tell the content
// area what to show, drops of files and of song rows land in the list
// under them (and only where a list can take them), the row menus rename
// and delete, and the rows keep their own looks.

#include "AppUI/MainNavPanel/main_navigation_panel.h"

#include <string>
#include <utility>
#include <vector>

#include "AppControl/menu/menu.h"
#include "AppUI/ListPanelBase/ListAdapter/list_adapter_test_util.h"
#include "AppUI/MainForm/main_form.h"
#include "AppUI/MainNavPanel/main_nav_list_view.h"
#include "AppUI/MainNavPanel/navigation_test_util.h"
#include "AppUI/MainNavPanel/song_drag_source.h"
#include "core/Config/config_ex.h"
#include "core/playlist/playlist_manager.h"
#include "gtest/gtest.h"
#include "platform/headless.h"
#include "platform/kernel.h"
#include "platform/ole.h"
#include "support/temp_folder.h"
#include "ui_framework/core/input/ole_data_object.h"
#include "ui_framework/core/skin/skin_test_util.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/image/animate_image.h"
#include "ui_framework/widgets/image/image.h"
#include "ui_framework/widgets/label/label.h"
#include "ui_framework/widgets/testing/widget_test_util.h"
#include "ui_framework/widgets/tree/ext_tree_node_factory.h"

namespace {

typedef std::pair<int, long> Shown;  // (type, id) told to the content area
typedef std::vector<std::wstring> Texts;

const int kNavPanelRow = MainNavigationDefaultTreeNode::kRowHeight;
const uint32_t kDownBack = 0xFF3050A0;
const uint32_t kNormalBack = 0xFF202020;
const uint32_t kSectionBack = 0xFF60A040;

// A song list the rows are dragged from.
class SongRows : public velk_ui::ExtTreeView, public SongDragSource {
 public:
  SongRows() : velk_ui::ExtTreeView(&factory_) {}
  std::vector<long> GetDraggedSongIds(long* source_list_id) override {
    *source_list_id = list_id;
    return ids;
  }
  std::vector<long> ids;
  long list_id = 1;

 private:
  velk_ui::DefaultExtTreeNodeFactory factory_;
};

class Recorder : public NavigationItemChangedObserver {
 public:
  void OnNavigationItemChanged(int type, long id) override {
    shown.emplace_back(type, id);
  }
  std::vector<Shown> Take() {
    std::vector<Shown> taken;
    taken.swap(shown);
    return taken;
  }
  std::vector<Shown> shown;
};

class MainNavigationPanelTest : public velk_ui::WidgetTest {
 protected:
  MainNavigationPanelTest() {
    OleInitialize(nullptr);
    velk_ui::WidgetSkin skin;
    skin.elements = nav_test::NavigationPanelSkin() +
                    "<SongRows Name=\"Songs\" Position=\"230,0,400,300\"/>";
    skin.pictures["down.png"] = velk_ui::MakePng(4, 4, kDownBack);
    skin.pictures["normal.png"] = velk_ui::MakePng(4, 4, kNormalBack);
    skin.pictures["section.png"] = velk_ui::MakePng(4, 4, kSectionBack);
    LoadSkin(skin);
    evening_ = library_.lists()->AddPlaylist(L"Evening");
    morning_ = library_.lists()->AddPlaylist(L"Morning");
    // A new start, so that the panel hears the lists load.
    library_.Reopen(false);
  }
  ~MainNavigationPanelTest() override {
    if (panel_) {
      panel_->navigation_observers().RemoveObserver(&recorder_);
      panel_->StopObservingManagers();
    }
    window_.reset();
    OleUninitialize();
  }

  // |read_lists| false: the lists are still being read (ReadLists()).
  void Show(bool read_lists = true) {
    MainNavigationPanel::Services services;
    services.lists = library_.lists();
    services.add_songs = [this](const std::vector<long>& ids,
                                const SongSource& source, long list_id) {
      library_.lists()->AddSong(list_id, ids, source);
      return true;
    };
    services.show_new_list = [this](const std::wstring&) {
      calls_.push_back(L"new list");
    };
    services.show_rename_list = [this](long id) {
      calls_.push_back(L"rename " + std::to_wstring(id));
      library_.lists()->ReplacePlaylistName(id, L"Night");
    };
    services.ask = [this](const std::wstring& question) {
      calls_.push_back(question);
      return answer_;
    };
    services.add_song_files = [this](long id,
                                     const std::vector<std::wstring>& files) {
      calls_.push_back(L"add " + std::to_wstring(id) + L" " + files[0]);
    };
    services.bitmap = [this](int index) { return &icons_[index]; };
    services.show_menu = [this](Menu* menu, velk_ui::Window* owner, POINT) {
      menu_owners_.push_back(owner);
      if (command_ >= 0)
        menu->ExecuteCommand(command_);
    };
    panel_ = new MainNavigationPanel(services);
    songs_ = new SongRows;
    songs_->set_element_name("Songs");
    panel_->navigation_observers().AddObserver(&recorder_);
    panel_->ObserveManagers();
    ShowWindowWith({panel_, songs_});
    if (read_lists)
      ReadLists();
  }
  void ReadLists() {
    library_.LoadLists();
    // The radio section folded, every list fits the window.
    panel_->tree_view()->SetNodeExpanded(false, panel_->root(1));
    Settle();
  }
  void Settle() {
    library_.Settle({});
    velk_ui::PumpMessages();
  }
  Texts ListRows() {
    Texts texts;
    for (velk_ui::ExtTreeNode* row : panel_->root(2)->child_nodes())
      texts.push_back(static_cast<MainNavigationIconTreeNode*>(row)->GetText());
    return texts;
  }
  // The top of a row in the view.
  int RowTop(velk_ui::ExtTreeNode* row) {
    int top = 0;
    for (velk_ui::ExtTreeNode* node = panel_->tree_view()->FirstRow();
         node && node != row; node = panel_->tree_view()->NextVisibleNode(node))
      top += kNavPanelRow;
    return top;
  }
  void ClickRow(velk_ui::ExtTreeNode* row) {
    PlatformAdvanceClock(GetDoubleClickTime() + 1);
    const POINT at = ScreenPoint(panel_->tree_view(), 60, RowTop(row) + 18);
    PlatformHeadlessClick(at.x, at.y, VK_LBUTTON);
    velk_ui::PumpMessages();
  }
  void RightClickRow(velk_ui::ExtTreeNode* row) {
    PlatformAdvanceClock(GetDoubleClickTime() + 1);
    const POINT at = ScreenPoint(panel_->tree_view(), 60, RowTop(row) + 18);
    PlatformHeadlessClick(at.x, at.y, VK_RBUTTON);
    velk_ui::PumpMessages();
  }
  // Drops |data| on |row| through the view's drop target.
  void DropOn(velk_ui::ExtTreeNode* row, IDataObject* data) {
    const POINT at = ScreenPoint(panel_->tree_view(), 60, RowTop(row) + 18);
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    velk_ui::ExtTreeView* view = panel_->tree_view();
    view->DragEnter(data, MK_LBUTTON, POINTL{at.x, at.y}, &effect);
    view->DragOver(MK_LBUTTON, POINTL{at.x, at.y}, &effect);
    view->Drop(data, 0, POINTL{at.x, at.y}, &effect);
    Settle();
  }
  MainNavigationIconTreeNode* ListRow(long id) {
    return panel_->FindChildNode(id, MainNavigationPanel::kPlaylistSection);
  }
  Texts TakeCalls() {
    Texts taken;
    taken.swap(calls_);
    return taken;
  }

  list_test::SongLibrary library_;
  long evening_ = -1;
  long morning_ = -1;
  MainNavigationPanel* panel_ = nullptr;  // Owned by the window.
  SongRows* songs_ = nullptr;             // Owned by the window.
  Recorder recorder_;
  Texts calls_;
  int answer_ = 1;
  int command_ = -1;
  // The windows the row menus were opened over, in order.
  std::vector<velk_ui::Window*> menu_owners_;
  // Stand for the application pictures; told apart by their address.
  velk_ui::Bitmap icons_[17];
};

TEST_F(MainNavigationPanelTest, ThePlaylistsFollowTheManager) {
  Show();
  EXPECT_EQ((Texts{L"乐库", L"我的电台", L"我的歌单"}),
            (Texts{panel_->root(0)->GetText(), panel_->root(1)->GetText(),
                   panel_->root(2)->GetText()}));
  // Built-in lists first, then the user lists, newest on top; the library
  // is chosen once the lists are there.
  EXPECT_EQ(
      (Texts{L"本地音乐", L"我的下载", L"我的最爱", L"Morning", L"Evening"}),
      ListRows());
  EXPECT_TRUE(panel_->root(0)->selected());
  EXPECT_EQ(std::vector<Shown>{Shown(0, -1)}, recorder_.Take());
  // With no channel the radio section offers to add one.
  ASSERT_EQ(1u, panel_->root(1)->child_nodes().size());
  EXPECT_EQ(L"添加频道", static_cast<MainNavigationIconTreeNode*>(
                             panel_->root(1)->child_nodes()[0])
                             ->GetText());
  // The downloads row is the one with a count.
  EXPECT_NE(nullptr, dynamic_cast<MainNavigationDownloadTreeNode*>(
                         panel_->root(2)->child_nodes()[1]));

  const long dawn = library_.lists()->AddPlaylist(L"Dawn");
  Settle();
  EXPECT_EQ((Texts{L"本地音乐", L"我的下载", L"我的最爱", L"Dawn", L"Morning",
                   L"Evening"}),
            ListRows());

  // Deleting the chosen list chooses the favourites.
  ClickRow(ListRow(dawn));
  EXPECT_EQ(std::vector<Shown>{Shown(2, dawn)}, recorder_.Take());
  library_.lists()->DeletePlaylist(dawn);
  Settle();
  EXPECT_EQ(nullptr, ListRow(dawn));
  EXPECT_TRUE(ListRow(PlaylistManager::kFavouritesListId)->selected());
  EXPECT_EQ(std::vector<Shown>{Shown(2, 3)}, recorder_.Take());
}

// The library's home opens once the lists are read, unless the person
// chose a row or searched (a page of no row) while they were.
TEST_F(MainNavigationPanelTest, AChoiceMadeWhileTheListsAreReadStands) {
  Show(false);
  panel_->tree_view()->SetNodeExpanded(true, panel_->root(1));
  velk_ui::ExtTreeNode* add_channel = panel_->root(1)->child_nodes()[0];
  ClickRow(add_channel);
  ReadLists();
  EXPECT_EQ(std::vector<Shown>{Shown(0, 2)}, recorder_.Take());
  EXPECT_TRUE(add_channel->selected());
  EXPECT_FALSE(panel_->root(0)->selected());
}

TEST_F(MainNavigationPanelTest, ASearchShownWhileTheListsAreReadStands) {
  Show(false);
  panel_->ShowNoRowChosen();
  ReadLists();
  EXPECT_TRUE(recorder_.Take().empty());
  EXPECT_FALSE(panel_->root(0)->selected());
  // The rows came all the same.
  EXPECT_NE(nullptr, ListRow(PlaylistManager::kLocalMusicListId));
}

TEST_F(MainNavigationPanelTest, ClicksTellTheContentAreaWhatToShow) {
  Show();
  recorder_.Take();
  panel_->tree_view()->SetNodeExpanded(true, panel_->root(1));
  ClickRow(ListRow(PlaylistManager::kLocalMusicListId));
  ClickRow(ListRow(morning_));
  ClickRow(panel_->root(1)->child_nodes()[0]);  // add a channel
  ClickRow(panel_->root(0));
  ClickRow(panel_->root(0));  // chosen again: the library's home again
  EXPECT_EQ((std::vector<Shown>{Shown(2, 1), Shown(2, morning_), Shown(0, 2),
                                Shown(0, -1), Shown(0, -1)}),
            recorder_.Take());
  // The section root stays lit with its chosen row.
  ClickRow(ListRow(morning_));
  EXPECT_TRUE(panel_->root(2)->selected());
  EXPECT_TRUE(ListRow(morning_)->selected());
  EXPECT_FALSE(panel_->root(0)->selected());

  // A click anywhere on a section root folds it.
  ClickRow(panel_->root(1));
  EXPECT_FALSE(panel_->root(1)->expanded());
  ClickRow(panel_->root(1));
  EXPECT_TRUE(panel_->root(1)->expanded());
}

TEST_F(MainNavigationPanelTest, DropsLandInTheListUnderThem) {
  Show();
  const std::vector<long> songs = library_.AddSongs(3);

  // Song rows of another list are added to the playlist.
  songs_->ids = {songs[0], songs[2]};
  velk_ui::OleDataObject rows;
  rows.set_dragged_control(songs_);
  DropOn(ListRow(evening_), &rows);
  EXPECT_TRUE(library_.lists()->IsExistsSong(evening_, songs[0]));
  EXPECT_FALSE(library_.lists()->IsExistsSong(evening_, songs[1]));
  EXPECT_TRUE(library_.lists()->IsExistsSong(evening_, songs[2]));
  EXPECT_TRUE(ListRow(evening_)->selected());

  // Files of another program: our own data objects also carry rows, which
  // a drop takes first.
  auto take_rows = panel_->tree_view()->drop_control;
  panel_->tree_view()->drop_control = nullptr;
  velk_ui::OleDataObject files;
  files.files() = {L"/music/a.mp3"};
  DropOn(ListRow(PlaylistManager::kLocalMusicListId), &files);
  EXPECT_EQ(Texts{L"add 1 /music/a.mp3"}, TakeCalls());

  // Rows and sections that take no drop.
  songs_->ids = {songs[1]};
  panel_->tree_view()->SetNodeExpanded(true, panel_->root(1));
  velk_ui::ExtTreeNode* refused[] = {ListRow(PlaylistManager::kDownloadsListId),
                                     panel_->root(2),
                                     panel_->root(1)->child_nodes()[0]};
  for (velk_ui::ExtTreeNode* row : refused)
    DropOn(row, &files);
  panel_->tree_view()->drop_control = take_rows;
  for (velk_ui::ExtTreeNode* row : refused)
    DropOn(row, &rows);
  EXPECT_TRUE(TakeCalls().empty());
  EXPECT_FALSE(library_.lists()->IsExistsSong(PlaylistManager::kDownloadsListId,
                                              songs[1]));
}

TEST_F(MainNavigationPanelTest, TheListMenuRenamesAndDeletesAfterAsking) {
  Show();
  command_ = 4;  // 重命名
  RightClickRow(ListRow(evening_));
  Settle();
  EXPECT_EQ(Texts{L"rename " + std::to_wstring(evening_)}, TakeCalls());
  EXPECT_EQ(L"Night", ListRow(evening_)->GetText());

  command_ = 5;  // 删除
  answer_ = 2;   // cancelled
  RightClickRow(ListRow(evening_));
  Settle();
  EXPECT_NE(nullptr, ListRow(evening_));
  answer_ = 1;
  RightClickRow(ListRow(evening_));
  Settle();
  EXPECT_EQ(nullptr, ListRow(evening_));
  EXPECT_EQ((Texts{L"确定要删除该歌单？", L"确定要删除该歌单？"}), TakeCalls());
  // Each menu opened over the panel's window: a menu of no window is never
  // shown.
  EXPECT_EQ(std::vector<velk_ui::Window*>(3, window_.get()), menu_owners_);

  // The add-list button of the section opens the new-list form.
  velk_ui::Control* button =
      static_cast<MainNavigationMyPlaylistTreeNode*>(panel_->root(2))
          ->add_button();
  PlatformAdvanceClock(GetDoubleClickTime() + 1);
  const POINT at = ScreenPoint(button, 4, 4);
  PlatformHeadlessClick(at.x, at.y, VK_LBUTTON);
  velk_ui::PumpMessages();
  EXPECT_EQ(Texts{L"new list"}, TakeCalls());
}

// The lists' first reading starts the upgrade check, once, and it asks the
// service only when its interval has passed since the last check.
TEST_F(MainNavigationPanelTest, TheListsReadingStartsTheUpgradeCheckWhenDue) {
  test_support::TempFolder folder;
  ConfigEx* settings = ConfigEx::GetInstance();
  settings->Load(folder.WidePath("qirvo.ini"));
  library_.LoadLists();
  Settle();
  const int64_t day = 24 * 3600;
  // Noon, so that a day either side stays within the calendar days.
  const int64_t now = 1700000000 - 1700000000 % day + day / 2;
  struct Case {
    const char* name;
    int interval;
    int64_t last;
    bool asks;
  };
  const Case cases[] = {
      {"interval 0: every start", 0, now, true},
      {"three days of three", 3, now - 3 * day, true},
      {"two days of three", 3, now - 2 * day, false},
      {"never checked: not before a check sets the time", 3, 0, false},
  };
  for (const Case& c : cases) {
    settings->SetInt(kConfigAlertUpgradIntervalDay, c.interval);
    settings->SetInt64(kConfigLastCheckUpgradeTime, c.last);
    int asked = 0;
    MainNavigationPanel::Services services;
    services.lists = library_.lists();
    services.start_upgrade_check = [&] {
      CheckUpgradeWhenDue(now, [&] { ++asked; });
    };
    MainNavigationPanel panel(services);
    const std::vector<long> ids = {PlaylistManager::kLocalMusicListId,
                                   evening_};
    panel.OnPlaylistsLoaded(ids);
    // A later reading (after a login) asks no more.
    panel.OnPlaylistsLoaded(ids);
    library_.main_loop().RunAllPending();
    EXPECT_EQ(c.asks ? 1 : 0, asked) << c.name;
    EXPECT_EQ(c.asks ? now : c.last,
              settings->GetInt64(kConfigLastCheckUpgradeTime))
        << c.name;
  }
}

// The library alone is lit as chosen; a chosen list's section, which the
// panel selects with it, keeps the normal look.
TEST_F(MainNavigationPanelTest, OnlyTheChosenRowIsLit) {
  Show();
  velk_ui::ExtTreeNode* library = panel_->root(0);
  ClickRow(library);
  ASSERT_TRUE(library->selected());
  EXPECT_EQ(kSectionBack & 0xFFFFFF,
            PixelOf(panel_->tree_view(), 2, RowTop(library) + 2));

  ClickRow(ListRow(evening_));
  velk_ui::ExtTreeNode* section = ListRow(evening_)->parent_node();
  ASSERT_TRUE(section->selected());
  EXPECT_EQ(kNormalBack & 0xFFFFFF,
            PixelOf(panel_->tree_view(), 2, RowTop(section) + 2));
  EXPECT_EQ(kDownBack & 0xFFFFFF,
            PixelOf(panel_->tree_view(), 2, RowTop(ListRow(evening_)) + 2));
  EXPECT_EQ(kNormalBack & 0xFFFFFF,
            PixelOf(panel_->tree_view(), 2, RowTop(library) + 2));
}

TEST_F(MainNavigationPanelTest, RowsKeepTheirLooks) {
  Show();
  ClickRow(ListRow(evening_));
  // A chosen list takes the navigation's own picture; the others the
  // normal row's.
  EXPECT_EQ(kDownBack & 0xFFFFFF,
            PixelOf(panel_->tree_view(), 2, RowTop(ListRow(evening_)) + 2));
  EXPECT_EQ(kNormalBack & 0xFFFFFF,
            PixelOf(panel_->tree_view(), 2, RowTop(ListRow(morning_)) + 2));

  // The download count: hidden at 0, centred below 100, widened above.
  auto* downloads = static_cast<MainNavigationDownloadTreeNode*>(
      ListRow(PlaylistManager::kDownloadsListId));
  const int width = downloads->count_label()->GetWidth();
  struct Case {
    int count;
    bool shown;
    int alignment_left;
  } const cases[] = {{0, false, false}, {99, true, false}, {100, true, true}};
  for (const Case& c : cases) {
    downloads->SetCount(c.count);
    EXPECT_EQ(c.shown, downloads->count_label()->IsVisible()) << c.count;
    if (c.alignment_left) {
      EXPECT_NE(width, downloads->count_label()->GetWidth()) << c.count;
    }
  }

  // The fourth root is refused.
  MainNavigationTreeNodeFactory factory;
  EXPECT_EQ(nullptr, factory.CreateNode(nullptr, kNavPanelRow, 3, nullptr));
}

TEST_F(MainNavigationPanelTest, ChannelsAreListedOnceWithTheAddEntryWhenNone) {
  Show();
  auto radio_rows = [this] {
    std::vector<std::pair<long, int>> rows;
    for (velk_ui::ExtTreeNode* row : panel_->root(1)->child_nodes()) {
      auto* channel = static_cast<MainNavigationMyRadioTreeNode*>(row);
      rows.emplace_back(channel->node_id(), channel->channel_type());
    }
    return rows;
  };
  typedef std::vector<std::pair<long, int>> Rows;
  EXPECT_EQ((Rows{{-1, 2}}), radio_rows());
  panel_->OnRadioChannelAdded(5, kRadioChannelCollected);
  EXPECT_EQ((Rows{{5, 0}}), radio_rows());
  EXPECT_EQ(&icons_[13], static_cast<MainNavigationIconTreeNode*>(
                             panel_->root(1)->child_nodes()[0])
                             ->icon()
                             ->picture());
  // A collected channel also in the history is listed once, as collected.
  panel_->OnRadioChannelLoaded({5, 6, 8}, kRadioChannelHistory);
  // The newest history (the last id) first, after the collected ones.
  EXPECT_EQ((Rows{{5, 0}, {8, 1}, {6, 1}}), radio_rows());
  // Collected channels go on top, the last one first; announced again,
  // the list keeps its rows.
  panel_->OnRadioChannelLoaded({7, 9}, kRadioChannelCollected);
  panel_->OnRadioChannelLoaded({7, 9}, kRadioChannelCollected);
  EXPECT_EQ((Rows{{9, 0}, {7, 0}, {5, 0}, {8, 1}, {6, 1}}), radio_rows());
  panel_->OnRadioChannelAdded(10, kRadioChannelHistory);
  EXPECT_EQ((Rows{{9, 0}, {7, 0}, {5, 0}, {10, 1}, {8, 1}, {6, 1}}),
            radio_rows());
  panel_->OnRadioChannelDeleted(9, kRadioChannelCollected);
  panel_->OnRadioChannelDeleted(5, kRadioChannelCollected);
  panel_->OnRadioChannelClean(kRadioChannelHistory);
  EXPECT_EQ((Rows{{7, 0}}), radio_rows());
  panel_->OnRadioChannelClean(kRadioChannelCollected);
  EXPECT_EQ((Rows{{-1, 2}}), radio_rows());
}

TEST_F(MainNavigationPanelTest, TheFavouritesShowTheirSynchronisation) {
  Show();
  MainNavigationIconTreeNode* favourites =
      ListRow(PlaylistManager::kFavouritesListId);
  const velk_ui::Bitmap* still = favourites->icon()->picture();
  EXPECT_EQ(&icons_[6], still);

  panel_->OnSyncBegin(0, PlaylistManager::kFavouritesListId);
  EXPECT_TRUE(panel_->syncing());
  EXPECT_FALSE(favourites->icon()->IsVisible());
  EXPECT_TRUE(favourites->animated_icon()->IsVisible());
  // Another user's synchronisation changes nothing; nobody is logged in
  // here, so the current user is 0.
  panel_->OnSyncEnd(42, PlaylistManager::kFavouritesListId, true, {}, {});
  EXPECT_TRUE(panel_->syncing());

  const DWORD synced = GetTickCount();
  panel_->OnSyncEnd(0, PlaylistManager::kFavouritesListId, true, {}, {});
  EXPECT_FALSE(panel_->syncing());
  EXPECT_TRUE(favourites->icon()->IsVisible());
  EXPECT_FALSE(favourites->animated_icon()->IsVisible());
  EXPECT_EQ(&icons_[8], favourites->icon()->picture());
  PlatformAdvanceClock(MainNavigationPanel::kSyncSuccessMs / 2);
  library_.main_loop().RunAllPending();
  // The loop's clock runs on with real time beside the test's moves: the
  // icon must still be the done one only while that clock, read after the
  // run, has not reached the delay (a loaded machine's pause may pass it).
  if (GetTickCount() - synced < MainNavigationPanel::kSyncSuccessMs)
    EXPECT_EQ(&icons_[8], favourites->icon()->picture());
  PlatformAdvanceClock(MainNavigationPanel::kSyncSuccessMs / 2);
  library_.main_loop().RunAllPending();
  EXPECT_EQ(&icons_[6], favourites->icon()->picture());

  // A failure keeps its icon until the next logout.
  panel_->OnSyncEnd(0, PlaylistManager::kFavouritesListId, false, {}, {});
  PlatformAdvanceClock(MainNavigationPanel::kSyncSuccessMs);
  library_.main_loop().RunAllPending();
  EXPECT_EQ(&icons_[9], favourites->icon()->picture());
  panel_->OnLogout(0);
  EXPECT_EQ(&icons_[6], favourites->icon()->picture());
}

}  // namespace
