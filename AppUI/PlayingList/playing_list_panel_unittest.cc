// The playing list panel on a headless window over a real song library and
// the playing list's adapter: its rows, the playing mark with the singer
// and duration, the hover tools in their columns, and what a double click,
// Delete and the list-wide buttons do.

#include "AppUI/PlayingList/playing_list_panel.h"

#include <memory>
#include <string>
#include <vector>

#include "AppUI/ListPanelBase/ListAdapter/playinglist_data_adapter.h"
#include "AppUI/ListPanelBase/song_list_test_util.h"
#include "core/playlist/playlist.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"
#include "gtest/gtest.h"
#include "ui_framework/widgets/label/label.h"

namespace {

const int kPlayingListPanelRow = PlayinglistTreeNode::kRowHeight;

// Cell controls stand at places of their cells: the number column holds
// the play button, the duration column add-to, like and menu.
std::string PlayingPanelSkin() {
  return "<P Name=\"PlayingListPanel\" Position=\"0,0,400,300\">"
         "<L Name=\"Playinglist_Name\" Position=\"8,4,100,24\"/>"
         "<B Name=\"Playinglist_AddAllTo\" Position=\"300,4,320,24\"/>"
         "<B Name=\"Playinglist_DeleteAll\" Position=\"330,4,350,24\"/>"
         "<B Name=\"Playinglist_DownloadAll\" Position=\"360,4,380,24\"/>"
         "<P Name=\"PlayingMusicListPanel\" Position=\"0,30,400,300\">"
         "<H Name=\"PlayinglistHead\" Position=\"0,0,390,24\"/>"
         "<T Name=\"Playinglist\" Position=\"0,24,390,270\">"
         "<N Name=\"PlayinglistNode\">"
         "<L Name=\"PlayingName\" Position=\"5,11,90,27\"/>"
         "<I Name=\"PlayingImage\" Position=\"4,11,20,27\"/>"
         "<C Name=\"SkipButton_Play\" Position=\"7,11,23,27\"/>"
         "<B Name=\"SkipButton_AddTo\" Position=\"4,11,20,27\"/>"
         "<C Name=\"PlayingList_LikeItBtn\" Position=\"24,11,40,27\"/>"
         "<B Name=\"SkipButton_More\" Position=\"44,11,60,27\"/>"
         "<L Name=\"Artist\" Position=\"0,0,100,38\"/>"
         "<L Name=\"Duration\" Position=\"0,0,100,38\"/>"
         "</N></T>"
         "<S Name=\"PlayinglistScrollBar\" Position=\"390,24,400,270\"/>"
         "</P></P>";
}

class PlayingListPanelTest : public list_test::SongListTest {
 protected:
  PlayingListPanelTest() {
    LoadPanelSkin(PlayingPanelSkin());
    adapter_ = std::make_shared<PlayinglistDataAdapter>(services_.adapters);
  }
  ~PlayingListPanelTest() override { window_.reset(); }

  // Songs a, b, c (singer "Singer") and d (no singer) on the playing list,
  // the panel showing it.
  void Show() {
    songs_ = AddSongFiles({L"a", L"b", L"c"});
    songs_.push_back(library_.AddSong({L"d", L"", L"", L"/none/d.mp3"}));
    library_.AddToList(0, songs_);
    // The playing list is the queue the player walks.
    player_->SetPlayQueue(std::shared_ptr<PlayQueue>(adapter_, adapter_.get()));
    std::shared_ptr<PlayinglistDataAdapter> adapter = adapter_;
    panel_ = new PlayingListPanel(services_, [adapter] { return adapter; });
    ShowWindowWith({panel_});
    panel_->ShowPlaylist(-1);
    Settle();
  }
  void Settle() { SongListTest::Settle({adapter_.get()}); }
  // A song field changed on the song center's thread, its notices
  // delivered.
  void UpdateSong(long song_id, SongUpdateField field, int value) {
    library_.songs()->UpdateSongItemIntegerValue(song_id, field, value);
    SongItem song;
    // Answered after the update: the notice is on its way to the main loop.
    library_.songs()->GetSongItemCopy(song_id, &song);
    Settle();
  }
  velk_ui::ExtTreeView* tree() { return panel_->GetTreeView(); }
  velk_ui::ExtTreeNode* Row(int index) {
    return tree()->GetChildNode(nullptr, index);
  }
  std::vector<std::wstring> Column(int column) {
    std::vector<std::wstring> texts;
    for (int i = 0; i < tree()->GetChildCount(nullptr); ++i)
      texts.push_back(tree()->RowText(Row(i), column));
    return texts;
  }

  std::shared_ptr<PlayinglistDataAdapter> adapter_;
  PlayingListPanel* panel_ = nullptr;  // Owned by the window.
  std::vector<long> songs_;
};

TEST_F(PlayingListPanelTest, RowsShowTheQueueAndItsUnknownSingers) {
  Show();
  EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"c", L"d"}), Column(1));
  EXPECT_EQ(
      (std::vector<std::wstring>{L"Singer", L"Singer", L"Singer", L"未知歌手"}),
      Column(2));
  EXPECT_EQ(L"播放列表", panel_->title_label()->GetText());

  // A singer changed to nothing shows nothing; a song found unplayable
  // turns red.
  library_.songs()->UpdateSongItemStringValue(songs_[0], kSongFieldSinger, L"");
  UpdateSong(songs_[1], kSongFieldPlayable, 0);
  EXPECT_EQ(L"", tree()->RowText(Row(0), 2));
  EXPECT_FALSE(static_cast<PlayinglistTreeNode*>(Row(0))->unplayable());
  EXPECT_TRUE(static_cast<PlayinglistTreeNode*>(Row(1))->unplayable());

  // Deleting a song closes the rows up.
  library_.lists()->DeleteSong(0, {songs_[2]}, false);
  Settle();
  EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"d"}), Column(1));
}

// A row out of view stays bare through an update of its singer; made
// later, it shows the singer as the update set it, as a row in view does.
// A song added again starts over with the unknown singer.
TEST_F(PlayingListPanelTest, ARowMadeAfterASingerUpdateShowsItAsStored) {
  Show();
  std::vector<long> more;
  for (int i = 0; i < 40; ++i) {
    const std::wstring name = L"e" + std::to_wstring(i);
    more.push_back(library_.AddSong({name, L"", L"", L"/none/" + name}));
  }
  library_.AddToList(0, more);
  Settle();
  const int last = tree()->GetChildCount(nullptr) - 1;
  ASSERT_EQ(nullptr, tree()->GetMadeChildNode(nullptr, last));
  ASSERT_EQ(nullptr, tree()->GetMadeChildNode(nullptr, last - 1));
  library_.songs()->UpdateSongItemStringValue(more.back(), kSongFieldSinger,
                                              L"");
  UpdateSong(more[0], kSongFieldPlayable, 1);
  EXPECT_EQ(L"", tree()->RowText(Row(last), 2));
  EXPECT_EQ(L"未知歌手", tree()->RowText(Row(last - 1), 2));

  library_.lists()->DeleteSong(0, {more.back()}, false);
  Settle();
  library_.AddToList(0, {more.back()});
  Settle();
  ASSERT_EQ(last, tree()->GetChildCount(nullptr) - 1);
  EXPECT_EQ(L"e39", tree()->RowText(Row(last), 1));
  EXPECT_EQ(L"未知歌手", tree()->RowText(Row(last), 2));
}

TEST_F(PlayingListPanelTest, ThePlayingMarkShowsSingerAndDurationOffHover) {
  Show();
  player_->SetWillPlaySong(songs_[1], 0);
  Settle();
  PlayingListPanelWithPlayingItem* mark = panel_->playing_mark();
  EXPECT_EQ(Row(1), mark->GetPlayingNameLabel()->parent());
  EXPECT_EQ(Row(1), mark->GetArtistLabel()->parent());
  EXPECT_EQ(L"Singer", mark->GetArtistLabel()->GetText());
  velk_ui::Label* duration = mark->GetDurationLabel();
  EXPECT_EQ(Row(1), duration->parent());
  EXPECT_TRUE(duration->IsVisible());

  // The hover tools take the playing row's duration place; leaving gives
  // it back. Another row's tools leave the mark alone.
  Hover(tree(), 100, kPlayingListPanelRow + kPlayingListPanelRow / 2);
  PlayingListPanelWithSkipSongItem* tools = panel_->skip_tools();
  EXPECT_EQ(Row(1), tools->play_button()->parent());
  EXPECT_EQ(Row(1), tools->GetLikeButton()->parent());
  EXPECT_NE(Row(1), tools->title_label()->parent());
  EXPECT_FALSE(duration->IsVisible());
  Hover(tree(), 100, kPlayingListPanelRow / 2);
  EXPECT_EQ(Row(0), tools->more_button()->parent());
  EXPECT_TRUE(duration->IsVisible());
  EXPECT_EQ(Row(1), mark->GetPlayingNameLabel()->parent());

  // A current song found unplayable loses the mark.
  UpdateSong(songs_[1], kSongFieldPlayable, 0);
  EXPECT_EQ(nullptr, mark->GetPlayingNameLabel()->parent());
  EXPECT_EQ(nullptr, mark->GetArtistLabel()->parent());
}

TEST_F(PlayingListPanelTest,
       AttachedAgainItGetsTheListOnceWithTheMarkOnTheCurrentSong) {
  Show();
  player_->SetWillPlaySong(songs_[2], 0);
  Settle();
  panel_->list_panel()->SetDataAdapter(nullptr);
  panel_->ShowPlaylist(0);
  Settle();
  EXPECT_EQ(4u, tree()->roots().size());
  EXPECT_EQ(Row(2), panel_->playing_mark()->GetPlayingNameLabel()->parent());
}

// The main window's pop-up and the mini player each show the list: a panel
// that goes while another shows it leaves the other its rows and its
// updates.
TEST_F(PlayingListPanelTest, APanelGoingLeavesTheOtherPanelsRows) {
  Show();
  std::shared_ptr<PlayinglistDataAdapter> adapter = adapter_;
  auto other = std::make_unique<PlayingListPanel>(
      services_, [adapter] { return adapter; });
  other->ShowPlaylist(-1);
  Settle();
  velk_ui::ExtTreeView* rows = other->GetTreeView();
  ASSERT_EQ(4u, rows->roots().size());

  window_.reset();  // The first panel goes.
  Settle();
  EXPECT_EQ(4u, rows->roots().size());
  library_.AddToList(0, AddSongFiles({L"e"}));
  Settle();
  EXPECT_EQ(5u, rows->roots().size());
  other.reset();
}

TEST_F(PlayingListPanelTest, DoubleClickPlaysDeleteAndDeleteAllEmptyUnasked) {
  Show();
  Click(tree(), 100, 2 * kPlayingListPanelRow + kPlayingListPanelRow / 2, true);
  Settle();
  EXPECT_EQ(songs_[2], player_->GetPlayingSong());
  // The list itself is untouched by playing from it.
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(4u, tree()->roots().size());

  Click(tree(), 100, kPlayingListPanelRow / 2, false);
  Key(VK_DELETE);
  Settle();
  EXPECT_TRUE(Take().empty());  // Nobody was asked.
  EXPECT_EQ((std::vector<std::wstring>{L"b", L"c", L"d"}), Column(1));

  panel_->OnDeleteAllClicked(panel_->delete_all_button());
  Settle();
  EXPECT_TRUE(tree()->roots().empty());
  EXPECT_TRUE(Take().empty());
}

TEST_F(PlayingListPanelTest, TheConvertersMapRowsAndSongs) {
  Show();
  std::vector<long> ids;
  long source = -1;
  panel_->GetNodeToIdConverter()({Row(3), Row(0)}, &ids, &source);
  EXPECT_EQ((std::vector<long>{songs_[3], songs_[0]}), ids);
  EXPECT_EQ(0, source);
  NodeVector rows;
  panel_->GetIdToNodeConverter()({songs_[1], 99999, songs_[2]}, &rows);
  EXPECT_EQ((NodeVector{Row(1), Row(2)}), rows);
}

}  // namespace
