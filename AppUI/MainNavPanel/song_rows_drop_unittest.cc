// Song rows a person drags from a list panel onto a playlist of the
// navigation, on the headless screen: the press, the moves past the drag
// distance and the release come as the display's input, the drag loop
// carries the rows over, and the list under the release keeps them in the
// database.

#include <string>
#include <vector>

#include "AppUI/ListPanelBase/general_list_panel.h"
#include "AppUI/ListPanelBase/song_list_test_util.h"
#include "AppUI/MainNavPanel/main_nav_list_view.h"
#include "AppUI/MainNavPanel/main_navigation_panel.h"
#include "AppUI/MainNavPanel/main_navigation_tree_nodes.h"
#include "AppUI/MainNavPanel/navigation_test_util.h"
#include "base/at_exit.h"
#include "base/synchronization/waitable_event.h"
#include "core/database/database_manager.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"
#include "gtest/gtest.h"
#include "platform/headless.h"
#include "platform/ole.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

const int kDroppedRowHeight = kSongRowHeight;

class SongRowsDropTest : public list_test::SongListTest {
 protected:
  SongRowsDropTest() {
    OleInitialize(nullptr);
    // The list panel right of the navigation, as in the main window.
    std::string list = list_test::GeneralListPanelSkin();
    const std::string whole = "Position=\"0,0,400,300\"";
    list.replace(list.find(whole), whole.size(), "Position=\"220,0,400,300\"");
    LoadPanelSkin(nav_test::NavigationPanelSkin() + list);
  }
  ~SongRowsDropTest() override {
    if (navigation_)
      navigation_->StopObservingManagers();
    window_.reset();
    OleUninitialize();
  }

  // The navigation and the list panel showing |list_id| on the window.
  void Show(long list_id) {
    MainNavigationPanel::Services services;
    services.lists = library_.lists();
    services.add_songs = [this](const std::vector<long>& ids,
                                const SongSource& source, long target) {
      library_.lists()->AddSong(target, ids, source);
      return true;
    };
    navigation_ = new MainNavigationPanel(services);
    navigation_->ObserveManagers();
    list_ = new GeneralListPanel(services_);
    ShowWindowWith({navigation_, list_});
    list_->ShowPlaylist(list_id);
    Settle();
  }
  void Settle() { SongListTest::Settle({list_->adapter().get()}); }
  velk_ui::ExtTreeView* Rows() { return list_->GetTreeView(); }
  POINT RowPoint(int index) {
    return ScreenPoint(Rows(), 60,
                       kDroppedRowHeight * index + kDroppedRowHeight / 2);
  }
  // The middle of the navigation's row of |list_id|.
  POINT ListPoint(long list_id) {
    velk_ui::ExtTreeView* tree = navigation_->tree_view();
    velk_ui::ExtTreeNode* target = navigation_->FindChildNode(
        list_id, MainNavigationPanel::kPlaylistSection);
    int top = 0;
    for (velk_ui::ExtTreeNode* row = tree->FirstRow(); row && row != target;
         row = tree->NextVisibleNode(row)) {
      top += row->row_height();
    }
    return ScreenPoint(tree, 60,
                       top + MainNavigationDefaultTreeNode::kRowHeight / 2);
  }
  // Whether a new start over the stored library finds |song_id| in the list.
  bool Stored(long list_id, long song_id) {
    // A query runs after the queued commands are committed.
    base::WaitableEvent committed(true, false);
    library_.database()->Query(
        L"Select 1", [&committed](sql::Statement*) { committed.Signal(); });
    committed.Wait();
    base::AtExitManager exit_manager;
    DatabaseManager database;
    EXPECT_TRUE(database.Init(library_.folder().WidePath("qirvo.db")));
    SongItemCenter songs(&database, nullptr);
    songs.LoadData();
    songs.WaitForIdle();
    PlaylistManager lists(&database, &songs);
    lists.LoadPlaylists();
    lists.WaitForIdle();
    library_.main_loop().RunAllPending();
    const bool stored = lists.IsExistsSong(list_id, song_id);
    database.Shutdown();
    library_.main_loop().RunAllPending();
    return stored;
  }

  MainNavigationPanel* navigation_ = nullptr;  // Owned by the window.
  GeneralListPanel* list_ = nullptr;           // Owned by the window.
};

TEST_F(SongRowsDropTest, RowsDraggedOntoAPlaylistAreStoredThere) {
  const long road = library_.lists()->AddPlaylist(L"Road");
  const std::vector<long> songs = AddSongFiles({L"a", L"b", L"c"});
  library_.AddToList(road, songs);
  Show(road);
  // Made after the panel, which hears it come.
  const long evening = library_.lists()->AddPlaylist(L"Evening");
  Settle();
  ASSERT_NE(nullptr, navigation_->FindChildNode(
                         evening, MainNavigationPanel::kPlaylistSection));

  // Rows a and c chosen; the drag starts on c.
  Click(Rows(), 60, kDroppedRowHeight / 2, false);
  PlatformAdvanceClock(GetDoubleClickTime() + 1);
  const POINT c = RowPoint(2);
  PlatformHeadlessKey(VK_CONTROL, TRUE);
  PlatformHeadlessClick(c.x, c.y, VK_LBUTTON);
  PlatformHeadlessKey(VK_CONTROL, FALSE);
  velk_ui::PumpMessages();
  PlatformAdvanceClock(GetDoubleClickTime() + 1);

  // The press and the moves past the drag distance come first; the rest of
  // the way comes once the drag loop holds the mouse, as a person goes on
  // moving while the program drags.
  const POINT drop = ListPoint(evening);
  velk_ui::NestedLoopStepper stepper;
  velk_ui::Form* window = window_.get();
  stepper.When(
      [window] {
        return GetCapture() != nullptr && GetCapture() != window->GetHwnd();
      },
      [drop] {
        PlatformHeadlessMouseMove(drop.x + 5, drop.y - 4);
        PlatformHeadlessMouseMove(drop.x, drop.y);
        PlatformHeadlessMouseButton(VK_LBUTTON, FALSE);
      });
  PlatformHeadlessMouseMove(c.x, c.y);
  PlatformHeadlessMouseButton(VK_LBUTTON, TRUE);
  PlatformHeadlessMouseMove(c.x - 3, c.y + 6);
  PlatformHeadlessMouseMove(c.x - 8, c.y + 12);
  ASSERT_TRUE(velk_ui::PumpUntil([&stepper] {
    return stepper.done() && GetCapture() == nullptr;
  })) << "the drag never started";
  Settle();

  const struct {
    long song;
    bool stored;
  } expected[] = {{songs[0], true}, {songs[1], false}, {songs[2], true}};
  for (const auto& song : expected) {
    EXPECT_EQ(song.stored, library_.lists()->IsExistsSong(evening, song.song))
        << song.song;
    EXPECT_EQ(song.stored, Stored(evening, song.song)) << song.song;
  }
  // The drag moved nothing out of its own list.
  EXPECT_EQ(3u, Rows()->roots().size());
}

}  // namespace
