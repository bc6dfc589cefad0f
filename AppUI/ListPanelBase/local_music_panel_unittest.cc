// The local music panel on a headless window over a real song library: a
// folder added through its menu, the groupings, the quick search, group
// rows that play nothing, and deleting songs (their files to the trash only
// when asked, never a CUE image under other tracks).

#include "AppUI/ListPanelBase/local_music_panel.h"

#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppUI/ListPanelBase/song_list_test_util.h"
#include "base/synchronization/waitable_event.h"
#include "base/time.h"
#include "common/path_util.h"
#include "core/playlist/playlist.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"
#include "gtest/gtest.h"
#include "platform/headless.h"
#include "support/no_hang.h"

namespace {

const int kLocalRow = kSongRowHeight;
const int kGroup = kGroupRowHeight;

class LocalMusicPanelTest : public list_test::SongListTest {
 protected:
  LocalMusicPanelTest() { LoadPanelSkin(list_test::LocalMusicPanelSkin()); }

  void Show() {
    panel_ = new LocalMusicPanel(services_);
    ShowWindowWith({panel_});
    Settle();
  }
  void Settle() { SongListTest::Settle(panel_->adapters()); }
  bool SettleUntil(const std::function<bool()>& done) {
    return SongListTest::SettleUntil(panel_->adapters(), done);
  }
  velk_ui::ExtTreeView* tree() { return panel_->GetTreeView(); }
  // Every row in display order, groups as "[title]".
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (velk_ui::ExtTreeNode* node = tree()->FirstRow(); node;
         node = tree()->NextVisibleNode(node)) {
      std::string text;
      for (wchar_t c : tree()->RowText(node, 1))
        text += c < 128 ? static_cast<char>(c) : '?';
      auto* local = static_cast<LocallistTreeNode*>(node);
      rows.push_back(local->is_group() ? "[" + text + "]" : text);
    }
    return rows;
  }
  void MusicFile(const std::string& name) {
    FILE* file = fopen(music_.Path(name).c_str(), "wb");
    fputs("not really music", file);
    fclose(file);
  }
  long Song(const std::wstring& title,
            const std::wstring& singer,
            const std::wstring& album) {
    return library_.AddSong({title, singer, album, L""});
  }
  void Choose(int radio) {
    panel_->radio(radio)->SetSelected(true, true);
    Settle();
  }

  LocalMusicPanel* panel_ = nullptr;  // Owned by the window.
};

TEST_F(LocalMusicPanelTest, AFolderAddedThroughTheMenuShowsItsSongs) {
  Show();
  EXPECT_TRUE(panel_->guide()->IsVisible());
  EXPECT_EQ(LocalMusicGuidPanel::kText, panel_->guide()->label()->GetText());
  MusicFile("one.mp3");
  MusicFile("two.flac");
  MusicFile("notes.txt");

  menu_command_ = 1;  // "添加歌曲文件夹"
  Click(panel_->add_button(), 5, 5, false);
  Settle();
  EXPECT_EQ((std::vector<std::string>{"menu", "choose folder"}), Take());
  EXPECT_EQ(2u, tree()->roots().size());
  EXPECT_EQ(L"2 首", panel_->count_label()->GetText());
  EXPECT_FALSE(panel_->guide()->IsVisible());
}

TEST_F(LocalMusicPanelTest, TheRadioButtonsGroupBySingerAlbumAndFolder) {
  library_.AddToList(kLocalMusicListId,
                     {Song(L"s1", L"Bo", L"X"), Song(L"s2", L"al", L""),
                      Song(L"s3", L"Bo", L"X")});
  Show();
  EXPECT_EQ((std::vector<std::string>{"s1", "s2", "s3"}), Rows());
  EXPECT_TRUE(panel_->list_panel()->column_head()->IsVisible());

  Choose(1);
  EXPECT_EQ(
      (std::vector<std::string>{"[al?1 ??]", "s2", "[Bo?2 ??]", "s1", "s3"}),
      Rows());
  EXPECT_EQ(L"al（1 首）", tree()->roots()[0]->column_text(1));
  EXPECT_EQ(L"Bo（2 首）", tree()->roots()[1]->column_text(1));
  EXPECT_FALSE(panel_->list_panel()->column_head()->IsVisible());
  EXPECT_TRUE(panel_->list_panel()->group_strip()->IsVisible());
  EXPECT_EQ(L"al（1 首）",
            panel_->list_panel()->group_strip_label()->GetText());
  std::shared_ptr<PlaylistDataAdapter> singer = panel_->current_adapter();

  // A song without an album is under "未知", after the named albums.
  Choose(2);
  ASSERT_EQ(2u, tree()->roots().size());
  EXPECT_EQ(L"X（2 首）", tree()->roots()[0]->column_text(1));
  EXPECT_EQ(L"未知（1 首）", tree()->roots()[1]->column_text(1));

  Choose(1);
  EXPECT_EQ(singer, panel_->current_adapter());
  Choose(0);
  EXPECT_EQ((std::vector<std::string>{"s1", "s2", "s3"}), Rows());
  EXPECT_TRUE(panel_->list_panel()->column_head()->IsVisible());
  EXPECT_FALSE(panel_->list_panel()->group_strip()->IsVisible());
}

// One batch makes two singers' groups, the later of them sorting first:
// each header keeps its own singer's name.
TEST_F(LocalMusicPanelTest, GroupsMadeByOneBatchTakeTheirOwnNames) {
  library_.AddToList(kLocalMusicListId, {Song(L"m", L"Mo", L"")});
  Show();
  Choose(1);
  library_.AddToList(kLocalMusicListId,
                     {Song(L"z", L"Zed", L""), Song(L"a", L"Al", L"")});
  Settle();
  EXPECT_EQ((std::vector<std::string>{"[Al?1 ??]", "a", "[Mo?1 ??]", "m",
                                      "[Zed?1 ??]", "z"}),
            Rows());
}

TEST_F(LocalMusicPanelTest, TheQuickSearchFiltersAsTheListenerTypes) {
  library_.AddToList(kLocalMusicListId,
                     {Song(L"Abba gold", L"x", L""),
                      Song(L"blue", L"Gabby", L""), Song(L"red", L"y", L"")});
  Show();
  Choose(1);
  Click(panel_->search_box(), 5, 5, false);
  PlatformHeadlessType(L"a");
  velk_ui::PumpMessages();
  Settle();
  EXPECT_EQ((std::vector<std::string>{"Abba gold", "blue"}), Rows());
  EXPECT_TRUE(panel_->list_panel()->column_head()->IsVisible());
  PlatformHeadlessType(L"bb");
  velk_ui::PumpMessages();
  Settle();
  EXPECT_EQ((std::vector<std::string>{"Abba gold", "blue"}), Rows());
  PlatformHeadlessType(L"a");
  velk_ui::PumpMessages();
  Settle();
  EXPECT_EQ((std::vector<std::string>{"Abba gold"}), Rows());

  // An empty box brings back the chosen grouping.
  for (int i = 0; i < 4; ++i)
    Key(VK_BACK);
  Settle();
  EXPECT_EQ(3u, tree()->roots().size());
  EXPECT_FALSE(panel_->list_panel()->column_head()->IsVisible());
}

TEST_F(LocalMusicPanelTest, GroupRowsPlayNothingAndShowNoMenu) {
  const long song = Song(L"s1", L"Bo", L"");
  library_.AddToList(kLocalMusicListId, {song});
  Show();
  Choose(1);
  Click(tree(), 100, kGroup / 2, true);
  RightClick(tree(), 100, kGroup / 2);
  EXPECT_TRUE(Take().empty());
  EXPECT_TRUE(tree()->roots()[0]->selected());

  Click(tree(), 100, kGroup + kLocalRow / 2, true);
  EXPECT_EQ((std::vector<std::string>{"playing " + std::to_string(song) +
                                      " from 1/2 play"}),
            Take());
  Hover(tree(), 100, kGroup / 2);
  EXPECT_FALSE(panel_->hover_tools()->play_button() &&
               panel_->hover_tools()->play_button()->parent());
  Hover(tree(), 100, kGroup + kLocalRow / 2);
  EXPECT_TRUE(panel_->hover_tools()->play_button()->parent());
}

TEST_F(LocalMusicPanelTest, DeleteAsksAndSendsFilesToTheTrashOnlyWhenAsked) {
  MusicFile("keep.mp3");
  MusicFile("gone.mp3");
  MusicFile("album.flac");
  const long keep = library_.AddSong(
      {L"keep", L"", L"", test_support::Wide(music_.Path("keep.mp3"))});
  const long gone = library_.AddSong(
      {L"gone", L"", L"", test_support::Wide(music_.Path("gone.mp3"))});
  // Two tracks of one CUE image.
  std::vector<long> tracks;
  for (int track = 1; track <= 2; ++track) {
    const std::wstring image = test_support::Wide(music_.Path("album.flac"));
    tracks.push_back(
        library_.songs()->AddSongItem([&](SongUpdateField field, void* value) {
          if (field == kSongFieldTitle)
            *static_cast<std::wstring*>(value) = L"track";
          else if (field == kSongFieldFileName)
            *static_cast<std::wstring*>(value) = image;
          else if (field == kSongFieldTrackIndex)
            *static_cast<int32_t*>(value) = track;
        }));
  }
  library_.AddToList(kLocalMusicListId, {keep, gone, tracks[0], tracks[1]});
  Show();
  ASSERT_EQ(4u, tree()->roots().size());

  // From the list only: the file stays.
  Click(tree(), 100, kLocalRow / 2, false);
  answer_ = 1;
  Key(VK_DELETE);
  Settle();
  EXPECT_EQ((std::vector<std::string>{"ask ??"}), Take());
  EXPECT_EQ(3u, tree()->roots().size());
  EXPECT_TRUE(FileExists(test_support::Wide(music_.Path("keep.mp3"))));

  // From the disk: the file goes to the trash.
  menu_command_ = 8;
  RightClick(tree(), 100, kLocalRow / 2);
  Settle();
  EXPECT_EQ(2u, tree()->roots().size());
  EXPECT_FALSE(FileExists(test_support::Wide(music_.Path("gone.mp3"))));
  const std::string trash =
      std::string(getenv("XDG_DATA_HOME")) + "/Trash/files/gone.mp3";
  EXPECT_EQ(0, access(trash.c_str(), F_OK)) << trash;

  // A CUE track's menu greys disk delete, and even asked for, the image
  // under the other track stays.
  menu_command_ = -1;
  RightClick(tree(), 100, kLocalRow / 2);
  bool disk_delete_enabled = true;
  for (const auto& item : menu_items_) {
    if (item.first == 8)
      disk_delete_enabled = item.second;
  }
  EXPECT_FALSE(disk_delete_enabled);
  DeleteSelected(services_, tree(), kLocalMusicListId, true,
                 panel_->GetNodeToIdConverter());
  Settle();
  EXPECT_EQ(1u, tree()->roots().size());
  EXPECT_TRUE(FileExists(test_support::Wide(music_.Path("album.flac"))));
}

// A library's list has nodes only for the rows near the view. What changed
// out of view (a title, a like) shows when its rows come back; the
// selection stays over a scroll away and back while rows far from the view
// are let go; a key walk onto a bare row shows it filled in; a search
// leaving fewer rows than the view holds shows them from the top.
TEST_F(LocalMusicPanelTest,
       ALongListFillsTheRowsNearTheViewAndShowsLaterChanges) {
  library_.AddToList(kLocalMusicListId, library_.AddSongs(400));
  Show();
  ASSERT_EQ(400u, tree()->roots().size());
  ASSERT_TRUE(tree()->roots()[0]);
  EXPECT_TRUE(tree()->roots()[0]->made());
  EXPECT_EQ(nullptr, tree()->roots()[350]);
  EXPECT_EQ(nullptr, tree()->roots()[351]);
  const long renamed_id = panel_->current_adapter()->GetItemAt(-1, 350);
  const long liked_id = panel_->current_adapter()->GetItemAt(-1, 351);
  library_.songs()->UpdateSongItemStringValue(renamed_id, kSongFieldTitle,
                                              L"renamed");
  library_.AddToList(PlaylistManager::kFavouritesListId, {liked_id});
  Settle();
  EXPECT_EQ(nullptr, tree()->roots()[350]);

  Click(tree(), 200, 2 * kLocalRow + kLocalRow / 2, false);
  ASSERT_TRUE(tree()->roots()[2]->selected());
  auto* liked =
      static_cast<PlaylistTreeNode*>(tree()->GetChildNode(nullptr, 351));
  EXPECT_EQ(liked_id, liked->song_id());
  tree()->EnsureNodeVisible(liked);
  Settle();
  velk_ui::ExtTreeNode* renamed = tree()->roots()[350];
  ASSERT_TRUE(renamed);
  EXPECT_TRUE(renamed->made());
  EXPECT_TRUE(liked->made());
  EXPECT_EQ(L"renamed", tree()->RowText(renamed, 1));
  EXPECT_EQ(velk_ui::CheckBoxButton::kFull, liked->like_check()->check_state());
  tree()->SetScrollOffset(0);
  Settle();
  EXPECT_EQ(nullptr, tree()->roots()[351]);
  std::vector<velk_ui::ExtTreeNode*> selected;
  tree()->GetSelectedNodes(&selected);
  EXPECT_EQ(std::vector<velk_ui::ExtTreeNode*>{tree()->roots()[2]}, selected);

  // The Down key from the last row with a node to the first bare one.
  size_t bare = 0;
  while (bare < 400 && tree()->roots()[bare])
    ++bare;
  ASSERT_LT(bare, 400u);
  tree()->SetNodeSelected(tree()->roots()[2], false);
  tree()->SetNodeSelected(tree()->roots()[bare - 1], true);
  Key(VK_DOWN);
  Settle();
  velk_ui::ExtTreeNode* next = tree()->roots()[bare];
  ASSERT_TRUE(next);
  EXPECT_TRUE(next->selected());
  EXPECT_TRUE(tree()->IsNodeVisible(next));
  EXPECT_TRUE(next->made());
  EXPECT_EQ(std::to_wstring(bare + 1), tree()->RowText(next, 0));
  EXPECT_FALSE(tree()->RowText(next, 1).empty());

  Click(panel_->search_box(), 5, 5, false);
  PlatformHeadlessType(L"renamed");
  velk_ui::PumpMessages();
  Settle();
  ASSERT_EQ(1u, tree()->roots().size());
  EXPECT_EQ(0, tree()->scroll_offset());
  EXPECT_EQ(tree()->roots()[0], tree()->FindFirstVisibleNode(nullptr));
  EXPECT_EQ(L"renamed", tree()->RowText(tree()->roots()[0], 1));
}

// Rows are made while the playlist manager's thread is busy (an import
// stores its songs there): their like boxes read the favourites without
// waiting for it. A like added or taken away while its row is out of view
// shows when the row comes back.
TEST_F(LocalMusicPanelTest, RowsShowTheirLikesWhileTheListsAreBusy) {
  library_.AddToList(kLocalMusicListId, library_.AddSongs(400));
  Show();
  const long liked_id = panel_->current_adapter()->GetItemAt(-1, 351);
  const long other_id = panel_->current_adapter()->GetItemAt(-1, 352);
  library_.AddToList(PlaylistManager::kFavouritesListId, {liked_id});
  Settle();
  auto* liked =
      static_cast<PlaylistTreeNode*>(tree()->GetChildNode(nullptr, 351));
  auto* other =
      static_cast<PlaylistTreeNode*>(tree()->GetChildNode(nullptr, 352));
  ASSERT_FALSE(liked->made());

  // The manager's thread held until released, or until a hang's bound
  // passed (rows that wait for it are made only then).
  struct Hold {
    base::WaitableEvent holding{true, false};
    base::WaitableEvent release{true, false};
    std::atomic<bool> to_the_bound{false};
  };
  auto hold = std::make_shared<Hold>();
  library_.lists()->PostForTesting([hold] {
    hold->holding.Signal();
    hold->to_the_bound = !hold->release.TimedWait(
        base::TimeDelta::FromMilliseconds(test_support::kNoHangMs));
  });
  ASSERT_TRUE(hold->holding.TimedWait(
      base::TimeDelta::FromMilliseconds(test_support::kNoHangMs)));
  tree()->EnsureNodeVisible(liked);
  velk_ui::PumpMessages();
  const bool made_while_held = !hold->to_the_bound;
  hold->release.Signal();
  EXPECT_TRUE(made_while_held) << "the rows waited for the lists' thread";
  ASSERT_TRUE(liked->made());
  ASSERT_TRUE(other->made());
  EXPECT_EQ(velk_ui::CheckBoxButton::kFull, liked->like_check()->check_state());
  EXPECT_EQ(velk_ui::CheckBoxButton::kClear,
            other->like_check()->check_state());

  // Out of view, the like moves from one song to the other.
  tree()->SetScrollOffset(0);
  Settle();
  ASSERT_EQ(nullptr, tree()->roots()[351]);
  ASSERT_EQ(nullptr, tree()->roots()[352]);
  library_.lists()->DeleteSong(PlaylistManager::kFavouritesListId, {liked_id},
                               false);
  library_.AddToList(PlaylistManager::kFavouritesListId, {other_id});
  Settle();
  liked = static_cast<PlaylistTreeNode*>(tree()->GetChildNode(nullptr, 351));
  other = static_cast<PlaylistTreeNode*>(tree()->GetChildNode(nullptr, 352));
  tree()->EnsureNodeVisible(liked);
  Settle();
  ASSERT_TRUE(liked->made());
  ASSERT_TRUE(other->made());
  EXPECT_EQ(velk_ui::CheckBoxButton::kClear,
            liked->like_check()->check_state());
  EXPECT_EQ(velk_ui::CheckBoxButton::kFull, other->like_check()->check_state());
}

// A big import is handed to the list in batches of what the scan found
// meanwhile, not a batch per file: each batch at the top renumbers every
// row below it, and a batch per file gave the playlist manager work for
// every row of the list for each song found while the window waited on it.
// Nor all at once: the window's own calls into the manager wait behind the
// batch it adds, so a batch is bounded and goes once the last was added.
TEST_F(LocalMusicPanelTest, AFolderOfManySongsJoinsTheListInBoundedBatches) {
  library_.AddToList(kLocalMusicListId, library_.AddSongs(50));
  Show();
  const int kFound = 300;
  for (int i = 0; i < kFound; ++i)
    MusicFile("found " + std::to_string(i) + ".mp3");
  list_test::RowRecorder batches;
  panel_->current_adapter()->AddObserver(&batches);

  menu_command_ = 1;  // "添加歌曲文件夹"
  Click(panel_->add_button(), 5, 5, false);
  // Each batch goes once the last was added: one round of the managers per
  // batch.
  ASSERT_TRUE(SettleUntil([&] {
    return tree()->roots().size() == static_cast<size_t>(kFound + 50);
  }));
  panel_->current_adapter()->RemoveObserver(&batches);
  // The scan had ended before the first batch went (the scan hook waits
  // for its end): every batch is full but the last, and each goes to the
  // top.
  std::vector<std::string> adds;
  std::vector<size_t> sizes;
  for (const std::string& line : batches.Take()) {
    if (line.rfind("add ", 0) != 0)
      continue;
    adds.push_back(line.substr(line.rfind(" at ")));
    sizes.push_back(
        static_cast<size_t>(std::count(line.begin(), line.end(), ',')) + 1);
  }
  const size_t bound = FoundFilesHandOver::kBatch;
  std::vector<size_t> full;
  for (size_t left = static_cast<size_t>(kFound); left > 0; left -= full.back())
    full.push_back(std::min(bound, left));
  EXPECT_EQ(full, sizes);
  EXPECT_EQ(std::vector<std::string>(full.size(), " at 0 in -1"), adds);
  // The found songs sit at the top and every stored sort id is its row.
  std::vector<long> rows;
  panel_->current_adapter()->GetAllItemIds(&rows);
  std::vector<long> expected;
  for (size_t row = 0; row < rows.size(); ++row)
    expected.push_back(static_cast<long>(row));
  EXPECT_EQ(expected, library_.SortIdsOf(kLocalMusicListId, rows));
  SongItem first;
  ASSERT_TRUE(library_.songs()->GetSongItemCopy(rows[0], &first));
  EXPECT_NE(std::wstring::npos, first.FileName.find(L"found "));
}

}  // namespace
