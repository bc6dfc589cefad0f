// The general list panel on a headless window over a real song library:
// its rows, header and hint, and what clicks, keys, menus and play events
// do to it. The main window's operations and dialogs are recorded.

#include "AppUI/ListPanelBase/general_list_panel.h"

#include <string>
#include <vector>

#include "AppUI/ListPanelBase/song_list_model.h"
#include "AppUI/ListPanelBase/song_list_test_util.h"
#include "core/playlist/playlist.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"
#include "gtest/gtest.h"
#include "platform/headless.h"

namespace {

using list_test::IdsText;

const int kListRow = kSongRowHeight;

class GeneralListPanelTest : public list_test::SongListTest {
 protected:
  GeneralListPanelTest() { LoadPanelSkin(list_test::GeneralListPanelSkin()); }

  // The panel on the window, showing |list_id|.
  void Show(long list_id) {
    panel_ = new GeneralListPanel(services_);
    ShowWindowWith({panel_});
    panel_->ShowPlaylist(list_id);
    Settle();
  }
  void Settle() { SongListTest::Settle({panel_->adapter().get()}); }
  velk_ui::ExtTreeView* tree() { return panel_->GetTreeView(); }
  velk_ui::ExtTreeNode* Row(int index) {
    return tree()->GetChildNode(nullptr, index);
  }
  std::vector<std::string> Titles() {
    std::vector<std::string> titles;
    for (int i = 0; i < tree()->GetChildCount(nullptr); ++i) {
      std::string title;
      for (wchar_t c : tree()->RowText(Row(i), 1))
        title += static_cast<char>(c);
      titles.push_back(title);
    }
    return titles;
  }
  // A user list "Road" holding songs a, b and c.
  long RoadList() {
    const long list = library_.lists()->AddPlaylist(L"Road");
    songs_ = AddSongFiles({L"a", L"b", L"c"});
    library_.AddToList(list, songs_);
    return list;
  }
  void ClickRow(int index, bool twice) {
    Click(tree(), 100, kListRow * index + kListRow / 2, twice);
  }

  GeneralListPanel* panel_ = nullptr;  // Owned by the window.
  std::vector<long> songs_;
};

TEST_F(GeneralListPanelTest, ShowsTheListsSongsUnderItsNameAndCount) {
  const long list = RoadList();
  Show(list);
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), Titles());
  EXPECT_EQ(L"Road", panel_->name_label()->GetText());
  EXPECT_EQ(L"3 首", panel_->count_label()->GetText());
  EXPECT_FALSE(panel_->guide()->IsVisible());
  // The count stands just right of the name.
  EXPECT_EQ(panel_->name_label()->GetBounds().right + 8,
            panel_->count_label()->GetBounds().left);

  // Showing it again reads nothing again; a list nobody knows changes
  // nothing.
  panel_->ShowPlaylist(list);
  panel_->ShowPlaylist(999);
  Settle();
  EXPECT_EQ(3u, tree()->roots().size());
  EXPECT_EQ(list, panel_->GetListId());

  library_.lists()->ReplacePlaylistName(list, L"Long drive");
  Settle();
  EXPECT_EQ(L"Long drive", panel_->name_label()->GetText());
  EXPECT_EQ(panel_->name_label()->GetBounds().right + 8,
            panel_->count_label()->GetBounds().left);
}

// The rows keep no texts: a row shows its song as the song center holds it
// when painted, and the model's observers hear of the rows as the list's
// batches arrive, each notice matching the rows the view then has.
TEST_F(GeneralListPanelTest,
       RowsReadTheirSongsAtPaintAndTellTheModelsObservers) {
  const long list = RoadList();
  Show(list);
  SongListModel* model = panel_->list_panel()->model();
  struct Recorder : velk_ui::TableModelObserver {
    void OnModelChanged() override { Note("all", 0, 0); }
    void OnItemsChanged(int start, int count) override {
      Note("changed", start, count);
    }
    void OnItemsAdded(int start, int count) override {
      Note("added", start, count);
    }
    void OnItemsRemoved(int start, int count) override {
      Note("removed", start, count);
    }
    void Note(const std::string& what, int start, int count) {
      notices.push_back(what + " " + std::to_string(start) + " " +
                        std::to_string(count) + " of " +
                        std::to_string(model->RowCount()));
    }
    SongListModel* model = nullptr;
    std::vector<std::string> notices;
  } recorder;
  recorder.model = model;
  model->AddObserver(&recorder);

  library_.songs()->UpdateSongItemStringValue(songs_[1], kSongFieldTitle,
                                              L"bee");
  EXPECT_EQ((std::vector<std::string>{"a", "bee", "c"}), Titles());
  Settle();
  // A song nobody placed goes to the top.
  library_.AddToList(list, AddSongFiles({L"d"}));
  Settle();
  library_.lists()->DeleteSong(list, {songs_[0]}, false);
  Settle();
  EXPECT_EQ((std::vector<std::string>{"d", "bee", "c"}), Titles());
  EXPECT_EQ((std::vector<std::string>{"changed 1 1 of 3", "added 0 1 of 4",
                                      "removed 1 1 of 3"}),
            recorder.notices);
  for (int i = 0; i < tree()->GetChildCount(nullptr); ++i) {
    for (int column = 0; column < Row(i)->column_count(); ++column)
      EXPECT_EQ(L"", Row(i)->column_text(column)) << i << " " << column;
  }
  model->RemoveObserver(&recorder);
}

TEST_F(GeneralListPanelTest, AnEmptyListShowsItsHintUntilASongArrives) {
  const struct {
    const char* name;
    bool favourites;
    const wchar_t* hint;
  } cases[] = {
      {"favourites", true, GeneralListPanel::kNoFavouritesText},
      {"own list", false, GeneralListPanel::kNoSongsText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const long list = c.favourites ? 3 : library_.lists()->AddPlaylist(L"New");
    window_.reset();
    Show(list);
    EXPECT_TRUE(panel_->guide()->IsVisible());
    EXPECT_EQ(c.hint, panel_->guide()->label()->GetText());
    library_.AddToList(list, AddSongFiles({L"first"}));
    Settle();
    EXPECT_FALSE(panel_->guide()->IsVisible());
    EXPECT_EQ(L"1 首", panel_->count_label()->GetText());
  }
}

TEST_F(GeneralListPanelTest, ADoubleClickPutsTheSongOnThePlayingListAndPlays) {
  const long list = RoadList();
  Show(list);
  ClickRow(1, true);
  EXPECT_EQ(
      (std::vector<std::string>{"playing " + std::to_string(songs_[1]) +
                                " from " + std::to_string(list) + "/2 play"}),
      Take());

  panel_->PlayAll();
  EXPECT_EQ((std::vector<std::string>{"playing " + IdsText(songs_) + " from " +
                                      std::to_string(list) + "/2 clear play"}),
            Take());
}

// A list entry whose song record is gone keeps its (empty) row: the rows
// after it still act on their own songs.
TEST_F(GeneralListPanelTest, RowsAfterAGoneSongActOnTheirOwnSongs) {
  const long list = library_.lists()->AddPlaylist(L"Gaps");
  songs_ = AddSongFiles({L"a", L"c"});
  const long gone = songs_.back() + 1000;
  library_.AddToList(list, {songs_[0], gone, songs_[1]});
  Show(list);
  EXPECT_EQ((std::vector<std::string>{"a", "", "c"}), Titles());
  ClickRow(2, true);
  EXPECT_EQ(
      (std::vector<std::string>{"playing " + std::to_string(songs_[1]) +
                                " from " + std::to_string(list) + "/2 play"}),
      Take());
}

TEST_F(GeneralListPanelTest, DeleteAsksFirstAndCancelKeepsTheRows) {
  const long list = RoadList();
  Show(list);
  ClickRow(1, false);
  answer_ = 2;
  Key(VK_DELETE);
  Settle();
  EXPECT_EQ((std::vector<std::string>{"ask ??"}), Take());
  EXPECT_EQ(3u, tree()->roots().size());

  answer_ = 1;
  Key(VK_DELETE);
  Settle();
  EXPECT_EQ((std::vector<std::string>{"a", "c"}), Titles());
  EXPECT_EQ(L"2 首", panel_->count_label()->GetText());
}

TEST_F(GeneralListPanelTest, ARightClickKeepsASelectionOfSeveralRows) {
  const long list = RoadList();
  Show(list);
  ClickRow(0, false);
  const POINT at = ScreenPoint(tree(), 100, kListRow + kListRow / 2);
  PlatformHeadlessKey(VK_CONTROL, TRUE);
  PlatformHeadlessClick(at.x, at.y, VK_LBUTTON);
  PlatformHeadlessKey(VK_CONTROL, FALSE);
  velk_ui::PumpMessages();
  ASSERT_TRUE(Row(0)->selected() && Row(1)->selected());

  menu_command_ = 3;  // "添加到播放列表"
  RightClick(tree(), 100, 2 * kListRow + kListRow / 2);
  EXPECT_TRUE(Row(0)->selected() && Row(1)->selected());
  EXPECT_FALSE(Row(2)->selected());
  // Play, add to the playing list, add to, delete from the list, download.
  std::vector<int> shown;
  for (const auto& item : menu_items_)
    shown.push_back(item.first);
  EXPECT_EQ((std::vector<int>{0, 3, 4, 5, 7}), shown);
  EXPECT_EQ((std::vector<std::string>{
                "menu", "playing " + std::to_string(songs_[0]) + "," +
                            std::to_string(songs_[1]) + " from -1/2"}),
            Take());

  // Below the last row there is no menu.
  RightClick(tree(), 100, 5 * kListRow);
  EXPECT_TRUE(Take().empty());
}

TEST_F(GeneralListPanelTest, ThePlayingMarkAndTheHoverToolsFollowTheSong) {
  const long list = RoadList();
  Show(list);
  PlayListPanelWithPlayingItem* mark = panel_->playing_mark();
  EXPECT_EQ(Row(1), mark->SetPlayingItem(songs_[1], kPlayStatePlaying));
  EXPECT_EQ(Row(1), mark->GetPlayingNameLabel()->parent());
  EXPECT_TRUE(mark->GetPlayingImage()->parent() == Row(1));
  EXPECT_EQ(L"b", mark->GetPlayingNameLabel()->GetText());
  // The same song again only switches the animation.
  EXPECT_EQ(nullptr, mark->SetPlayingItem(songs_[1], kPlayStatePaused));
  EXPECT_EQ(Row(1), mark->GetPlayingNameLabel()->parent());
  // A song without a row takes the mark away.
  EXPECT_EQ(nullptr, mark->SetPlayingItem(12345, kPlayStatePlaying));
  EXPECT_EQ(nullptr, mark->GetPlayingNameLabel()->parent());

  // The hover tools of another row show its title; the current song's row
  // leaves the title to the mark.
  player_->SetWillPlaySong(songs_[1], 0);
  Settle();
  EXPECT_EQ(Row(1), mark->GetPlayingNameLabel()->parent());
  Hover(tree(), 100, kListRow / 2);
  PlayListPanelWithSkipSongItem* tools = panel_->hover_tools();
  ASSERT_TRUE(tools->title_label());
  EXPECT_EQ(Row(0), tools->title_label()->parent());
  EXPECT_TRUE(tools->title_label()->IsVisible());
  EXPECT_EQ(L"a", tools->title_label()->GetText());
  Hover(tree(), 100, kListRow + kListRow / 2);
  EXPECT_EQ(Row(1), tools->play_button()->parent());
  EXPECT_NE(Row(0), tools->title_label()->parent());
  EXPECT_FALSE(tools->title_label()->IsVisible());
  Hover(tree(), 100, 10 * kListRow);
  EXPECT_EQ(nullptr, tools->play_button()->parent());
}

TEST_F(GeneralListPanelTest, TheLikeBoxPutsTheSongAmongTheFavourites) {
  const long list = RoadList();
  Show(list);
  auto* row = static_cast<PlaylistTreeNode*>(Row(2));
  velk_ui::CheckBoxButton* like = row->like_check();
  ASSERT_TRUE(like);
  Click(like, 8, 8, false);
  Settle();
  EXPECT_EQ((std::vector<std::string>{"list 3 " + std::to_string(songs_[2]),
                                      "stat 508"}),
            Take());
  EXPECT_EQ(velk_ui::CheckBoxButton::kFull, like->check_state());
  EXPECT_TRUE(IsSongInFavourites(services_, songs_[2]));

  Click(like, 8, 8, false);
  Settle();
  EXPECT_EQ((std::vector<std::string>{"stat 517"}), Take());
  EXPECT_EQ(velk_ui::CheckBoxButton::kClear, like->check_state());
  EXPECT_FALSE(IsSongInFavourites(services_, songs_[2]));
}

}  // namespace

namespace {

TEST_F(GeneralListPanelTest, DraggedRowsNameTheirSongsAndTheirList) {
  const long list = RoadList();
  Show(list);
  ClickRow(0, false);
  const POINT at = ScreenPoint(tree(), 100, 2 * kListRow + kListRow / 2);
  PlatformHeadlessKey(VK_CONTROL, TRUE);
  PlatformHeadlessClick(at.x, at.y, VK_LBUTTON);
  PlatformHeadlessKey(VK_CONTROL, FALSE);
  velk_ui::PumpMessages();
  // What a drop on a playlist of the navigation reads from the tree.
  auto* source = dynamic_cast<SongDragSource*>(tree());
  ASSERT_TRUE(source);
  long from = -2;
  EXPECT_EQ((std::vector<long>{songs_[0], songs_[2]}),
            source->GetDraggedSongIds(&from));
  EXPECT_EQ(list, from);
}

}  // namespace
