/*
 * Runs PlaylistManager against a real database file in a temporary folder and checks both what its
 * observers are told and what is still there after a restart. Commands are posted to the manager,
 * whose reports come back through the main loop, so a test settles or reopens before it looks at
 * recorded reports or at the table. The recorder turns each report into a line of text, which lets
 * a test compare a whole sequence at once. A fake service collects the ids sent to it and gives no
 * answer. Reopening closes the managers and builds new ones on the same file.
 */
#include "core/playlist/playlist_manager.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "base/at_exit.h"
#include "base/message_loop.h"
#include "common/main_message_loop.h"
#include "core/database/database_manager.h"
#include "core/database/database_test_util.h"
#include "core/playlist/net_playlist.h"
#include "core/songcenter/song_item_center.h"
#include "gtest/gtest.h"
#include "support/temp_folder.h"

namespace {

// Every report as one line, in the order the main loop delivered them.
class PlaylistRecorder : public SongItemChangedObserver,
                         public PlaylistChangedObserver,
                         public PlaylistSyncObserver {
 public:
  void OnSongItemLoaded(long list, long song, OperationStep step) override {
    Add("loaded", list, song, step);
  }
  void OnSongItemAdded(long list, long song, OperationStep step) override {
    Add("added", list, song, step);
  }
  void OnSongItemDeleted(long list, long song, OperationStep step) override {
    Add("deleted", list, song, step);
  }
  void OnPlaylistsLoaded(const std::vector<long>& ids) override {
    std::string line = "lists";
    for (long id : ids)
      line += " " + std::to_string(id);
    events.push_back(line);
  }
  void OnPlaylistAdded(long list) override {
    events.push_back("list added " + std::to_string(list));
  }
  // The playlist comes as a pointer because its id no longer finds it in the manager. The suffix "
  // named" shows that its name can still be read at that point.
  void OnPlaylistDeleted(PlaylistPtr playlist) override {
    events.push_back("list deleted " + std::to_string(playlist->list_id()) +
                     (playlist->GetName().empty() ? "" : " named"));
  }
  void OnPlaylistUpdated(long list) override {
    events.push_back("list updated " + std::to_string(list));
  }
  void OnSyncBegin(uint32_t user, long list) override {
    events.push_back("sync begin " + std::to_string(list));
  }
  // Only the list id is recorded, so the expected lines say nothing about the user, the outcome or
  // the song ids.
  void OnSyncEnd(uint32_t user,
                 long list,
                 bool success,
                 const std::vector<long>& removed,
                 const std::vector<long>& added) override {
    events.push_back("sync end " + std::to_string(list));
  }

  // Swapping empties the record, so each check covers just the reports since the previous Take.
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(events);
    return taken;
  }

  std::vector<std::string> events;

 private:
  // The line reads kind, list, song, step. Song -1 stands for the batch as a whole, and the step
  // is printed as a number: 0 begins a batch, 1 is an item, 2 ends it and 3 means cleared. So
  // "added 3 -1 0" opens a batch of additions to list 3.
  void Add(const char* what, long list, long song, OperationStep step) {
    events.push_back(std::string(what) + " " + std::to_string(list) + " " +
                     std::to_string(song) + " " + std::to_string(step));
  }
};

// Records what is sent and calls nothing back, so a favourite handed to the service does not reach
// the list in these tests.
class FakeNet : public NetPlaylist {
 public:
  void AddFavouriteSong(const std::vector<long>& ids) override {
    added.insert(added.end(), ids.begin(), ids.end());
  }
  void DeleteFavouriteSong(const std::vector<long>& ids) override {
    deleted.insert(deleted.end(), ids.begin(), ids.end());
  }
  std::vector<long> added;
  std::vector<long> deleted;
};

class PlaylistManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    // The loop is registered before the managers exist and unregistered only after Close, so it is
    // there for as long as they can post reports.
    qirvo::SetMainMessageLoop(&main_loop_);
    Open();
  }
  void TearDown() override {
    Close();
    qirvo::SetMainMessageLoop(nullptr);
  }

  // A new process's view: fresh id counters, managers and database.
  void Open(bool load = true) {
    // Created first and released last in Close: singletons registered with an AtExitManager are
    // destroyed along with it, so the next Open starts with new ones.
    exit_manager_ = std::make_unique<base::AtExitManager>();
    database_ = std::make_unique<DatabaseManager>();
    ASSERT_TRUE(database_->Init(folder_.WidePath("qirvo.db")));
    songs_ = std::make_unique<SongItemCenter>(database_.get(), nullptr);
    lists_ = std::make_unique<PlaylistManager>(database_.get(), songs_.get());
    lists_->SetNetPlaylist(&net_);
    // The observers are added before LoadPlaylists, otherwise the reports of the start itself
    // would be missed.
    auto wrapper = lists_->GetObserverWrapper();
    wrapper->song_item_observers().AddObserver(&recorder_);
    wrapper->playlist_observers().AddObserver(&recorder_);
    wrapper->sync_observers().AddObserver(&recorder_);
    if (load) {
      lists_->LoadPlaylists();
      Settle();
    }
  }
  void Close() {
    if (!lists_)
      return;
    // Keeps the wrapper alive past the manager, because the observers are removed from it only
    // after the last reports have been delivered.
    auto wrapper = lists_->GetObserverWrapper();
    lists_.reset();
    // Reports posted before the manager went are still waiting in the loop; running it now
    // delivers them while the recorder is registered.
    main_loop_.RunAllPending();
    wrapper->song_item_observers().RemoveObserver(&recorder_);
    wrapper->playlist_observers().RemoveObserver(&recorder_);
    wrapper->sync_observers().RemoveObserver(&recorder_);
    // The song center, like the playlist manager before it, was given a plain pointer to the
    // database, so both must be gone before the database is.
    songs_.reset();
    database_->Shutdown();
    database_.reset();
    exit_manager_.reset();
  }
  // Throws away what the closing run reported, so the next Take begins with the reports of the new
  // start.
  void Reopen() {
    Close();
    recorder_.Take();
    Open();
  }
  // Every posted command has run and its reports were delivered.
  void Settle() {
    // The order matters: commands post their reports to the main loop as they run, so emptying the
    // loop first would miss those of commands still queued.
    lists_->WaitForIdle();
    main_loop_.RunAllPending();
  }

  // A music_id of 0 makes a local song; any other value makes one the service knows, which
  // favourites treat differently.
  long AddSongToCenter(int music_id = 0) {
    // The callback is handed one field at a time, and the type behind value depends on that field,
    // so each cast must match it. Fields not named here are left as they are.
    return songs_->AddSongItem([&](SongUpdateField field, void* value) {
      if (field == kSongFieldMusicId)
        *static_cast<int32_t*>(value) = music_id;
      else if (field == kSongFieldTitle)
        *static_cast<std::wstring*>(value) = L"t";
    });
  }

  // Gives the song ids in list order. A missing list also gives an empty result, so a test that
  // expects an empty list has to check separately that the list exists.
  std::vector<long> Songs(long list_id) {
    std::vector<long> ids;
    PlaylistPtr playlist = lists_->GetPlaylist(list_id);
    if (!playlist)
      return ids;
    auto it = playlist->CreateIterator();
    for (it->First(); !it->IsDone(); it->Next())
      ids.push_back(it->CurrentItem()->SongId);
    return ids;
  }

  // Reads the table directly, past the managers, so the writes must be finished first; the tests
  // call it after Reopen.
  std::vector<int64_t> Query(const std::wstring& sql) {
    return database_test::QueryIntegers(database_.get(), sql);
  }

  // Members are destroyed in reverse order, so the folder and the loop outlast the managers. The
  // recorder and the fake service go before them, which works because TearDown has already closed
  // the managers.
  test_support::TempFolder folder_;
  MessageLoop main_loop_;
  std::unique_ptr<base::AtExitManager> exit_manager_;
  std::unique_ptr<DatabaseManager> database_;
  std::unique_ptr<SongItemCenter> songs_;
  std::unique_ptr<PlaylistManager> lists_;
  PlaylistRecorder recorder_;
  FakeNet net_;
};

TEST_F(PlaylistManagerTest, FirstStartMakesTheBuiltInListsUnderTheirNames) {
  EXPECT_EQ(std::vector<std::string>({"lists 0 1 2 3"}), recorder_.Take());
  const wchar_t* const names[] = {L"播放列表", L"本地音乐", L"我的下载",
                                  L"我的最爱"};
  for (long id = 0; id < 4; ++id) {
    PlaylistPtr playlist = lists_->GetPlaylist(id);
    ASSERT_TRUE(playlist);
    EXPECT_EQ(names[id], playlist->GetName());
    // The built-in lists have types one above their ids: list 3, the favourites, has type 4.
    EXPECT_EQ(id + 1, playlist->list_type());
  }
  // A renamed built-in list comes back under its own name; a created list
  // keeps its name, quote and all, and ids go on above the largest.
  lists_->ReplacePlaylistName(1, L"mine");
  long id = lists_->AddPlaylist(L"it's");
  // The built-in lists take ids 0 to 3, so the first created list gets 4.
  EXPECT_EQ(4, id);
  Reopen();
  EXPECT_EQ(std::vector<std::string>({"lists 0 1 2 3 4"}), recorder_.Take());
  EXPECT_EQ(L"本地音乐", lists_->GetPlaylist(1)->GetName());
  EXPECT_EQ(L"it's", lists_->GetPlaylist(4)->GetName());
  // After the restart the counter has to continue from the stored lists; starting again at 4 would
  // collide with "it's".
  EXPECT_EQ(5, lists_->AddPlaylist(L"next"));
}

TEST_F(PlaylistManagerTest, AddsAndRemovalsAreReportedInBatches) {
  recorder_.Take();
  const long a = AddSongToCenter();
  const long b = AddSongToCenter();
  const long list = lists_->AddPlaylist(L"l");
  // b goes in alone first, so that the next call meets a song already in the list as well as a
  // repeated one.
  lists_->AddSong(list, std::vector<long>{b}, SongSource());
  lists_->AddSong(list, std::vector<long>{a, a, b}, SongSource());
  lists_->DeleteSong(list, {}, false);
  // The list now reads b, a. Removal works from the back, so a is reported before b, and the order
  // of the ids in the call plays no part.
  lists_->DeleteSong(list, {a, b}, false);
  lists_->ClearPlaylist(list);
  lists_->AddSong(list, std::vector<long>{a}, SongSource());
  // Expected as two cleared reports followed by the list's own deletion, which still carries the
  // name.
  lists_->DeletePlaylist(list);
  Settle();
  auto line = [](const char* what, long l, long song, int step) {
    return std::string(what) + " " + std::to_string(l) + " " +
           std::to_string(song) + " " + std::to_string(step);
  };
  std::vector<std::string> expected = {
      "list added " + std::to_string(list), line("added", list, -1, 0),
      line("added", list, b, 1), line("added", list, -1, 2),
      // a given twice and b already there: a once.
      line("added", list, -1, 0), line("added", list, a, 1),
      line("added", list, -1, 2),
      // Nothing to remove still brackets.
      line("deleted", list, -1, 0), line("deleted", list, -1, 2),
      // From the last position to the first.
      line("deleted", list, -1, 0), line("deleted", list, a, 1),
      line("deleted", list, b, 1), line("deleted", list, -1, 2),
      // Clearing an empty list is still one report.
      line("deleted", list, -1, 3), line("added", list, -1, 0),
      line("added", list, a, 1), line("added", list, -1, 2),
      line("deleted", list, -1, 3), line("deleted", list, -1, 3),
      "list deleted " + std::to_string(list) + " named"};
  EXPECT_EQ(expected, recorder_.Take());
  EXPECT_FALSE(lists_->GetPlaylist(list));
  EXPECT_FALSE(lists_->IsExistsSong(list, a));
  Reopen();
  EXPECT_FALSE(lists_->GetPlaylist(list));
  // Counting rows shows that the items were deleted from the table and are not merely hidden
  // because their list is gone.
  EXPECT_EQ(std::vector<int64_t>({0}),
            Query(L"Select count(*) From PlaylistItem"));
}

TEST_F(PlaylistManagerTest, FavouritesWithAnOnlineIdGoToTheServiceFirst) {
  recorder_.Take();
  const long local = AddSongToCenter();
  const long online = AddSongToCenter(777);
  // The song has an online id, so the add becomes a request: the service gets the music id 777,
  // not the song id, and the list stays empty without an answer.
  lists_->AddSong(PlaylistManager::kFavouritesListId, std::vector<long>{online},
                  SongSource());
  Settle();
  EXPECT_EQ(std::vector<std::string>({"sync begin 3"}), recorder_.Take());
  EXPECT_EQ(std::vector<long>({777}), net_.added);
  EXPECT_TRUE(Songs(3).empty());

  // Mixes the cases in one call: the local song is added at once, the online one goes to the
  // service, and the made-up id 12345 shows up in no report.
  lists_->AddSong(PlaylistManager::kFavouritesListId,
                  std::vector<long>{local, online, 12345}, SongSource());
  lists_->DeleteSong(PlaylistManager::kFavouritesListId, {local, online},
                     false);
  Settle();
  EXPECT_EQ(std::vector<std::string>(
                {"added 3 -1 0", "added 3 " + std::to_string(local) + " 1",
                 "added 3 -1 2", "sync begin 3", "deleted 3 -1 0",
                 "deleted 3 " + std::to_string(local) + " 1", "deleted 3 -1 2",
                 "sync begin 3"}),
            recorder_.Take());
  // The removal is sent even though the song never reached the list, since the fake service did
  // not confirm the add.
  EXPECT_EQ(std::vector<long>({777}), net_.deleted);
}

TEST_F(PlaylistManagerTest, ItemsOfVanishedSongsAreDroppedAtStart) {
  const long kept = AddSongToCenter();
  const long list = lists_->AddPlaylist(L"l");
  // Any id is accepted when added; the song center has no 9999.
  lists_->AddSong(list, std::vector<long>{9999, kept}, SongSource());
  // A sort id other than the initial one shows later that the surviving row kept its fields.
  lists_->UpdateSortId(list, kept, 5);
  Settle();
  EXPECT_EQ(std::vector<long>({9999, kept}), Songs(list));
  Reopen();
  EXPECT_EQ(std::vector<std::string>({"lists 0 1 2 3 4", "loaded 4 -1 0",
                                      "loaded 4 " + std::to_string(kept) + " 1",
                                      "loaded 4 -1 2"}),
            recorder_.Take());
  EXPECT_EQ(std::vector<long>({kept}), Songs(list));
  EXPECT_EQ(5, lists_->GetPlaylist(list)->GetItem(kept)->SortId);
  // The first restart left the item out of the list; the count after a second one shows that its
  // row has left the table too.
  Reopen();
  EXPECT_EQ(std::vector<int64_t>({1}),
            Query(L"Select count(*) From PlaylistItem"));
}

// Rows of two lists that alternate in the table, more of them than the
// loader reads in one piece: every entry comes back with its own fields,
// and the reports follow the table's order.
TEST_F(PlaylistManagerTest, AStartReadsAlternatingListsInTableOrder) {
  std::vector<long> songs;
  for (int i = 0; i < 1100; ++i)
    songs.push_back(AddSongToCenter());
  const long big = lists_->AddPlaylist(L"big");
  const long small = lists_->AddPlaylist(L"small");
  // All songs but the last go in here, then two into the other list, then the last one, so the
  // table holds 1099 rows of big, two of small and one more of big.
  lists_->AddSong(big, std::vector<long>(songs.begin(), songs.end() - 1),
                  SongSource{3, 1});
  lists_->AddSong(small, {songs[0], songs[1]}, SongSource());
  lists_->AddSong(big, {songs.back()}, SongSource());
  // A row far down the table gets a value of its own, so a mix-up of rows between pieces would
  // show.
  lists_->UpdateSortId(big, songs[1050], 42);
  Settle();
  Reopen();
  const std::vector<std::string> events = recorder_.Take();
  auto loaded = [](long list, long song, int step) {
    return "loaded " + std::to_string(list) + " " + std::to_string(song) + " " +
           std::to_string(step);
  };
  // A list's batch opens at its first row and stays open while other lists' rows come in between.
  // Both ends follow after the last row, in the order the lists were opened.
  std::vector<std::string> expected = {"lists 0 1 2 3 4 5", loaded(big, -1, 0)};
  for (size_t i = 0; i + 1 < songs.size(); ++i)
    expected.push_back(loaded(big, songs[i], 1));
  expected.push_back(loaded(small, -1, 0));
  expected.push_back(loaded(small, songs[0], 1));
  expected.push_back(loaded(small, songs[1], 1));
  expected.push_back(loaded(big, songs.back(), 1));
  expected.push_back(loaded(big, -1, 2));
  expected.push_back(loaded(small, -1, 2));
  EXPECT_EQ(expected, events);
  EXPECT_EQ(songs, Songs(big));
  EXPECT_EQ(std::vector<long>({songs[0], songs[1]}), Songs(small));
  PlaylistPtr playlist = lists_->GetPlaylist(big);
  EXPECT_EQ(42, playlist->GetItem(songs[1050])->SortId);
  EXPECT_EQ(3, playlist->GetItem(songs[1050])->SourceListId);
  // The last song was added with a default SongSource, so it must read -1 and not the 3 of the
  // rows before it.
  EXPECT_EQ(-1, playlist->GetItem(songs.back())->SourceListId);
  EXPECT_EQ(big, playlist->GetItem(songs[1099])->ListId);
}

// What a listener does to a list survives the restart as a whole.
TEST_F(PlaylistManagerTest, AListKeepsEveryChangeAcrossARestart) {
  std::vector<long> songs;
  for (int i = 0; i < 6; ++i)
    songs.push_back(AddSongToCenter());
  const long list = lists_->AddPlaylist(L"draft");
  const long emptied = lists_->AddPlaylist(L"emptied");
  lists_->ReplacePlaylistName(list, L"final");
  lists_->AddSong(list, songs, SongSource{7, 2});
  lists_->AddSong(emptied, songs, SongSource());
  lists_->DeleteSong(list, {songs[1], songs[4]}, false);
  // Also covers the two songs just deleted: writing a sort id for them must not bring their rows
  // back.
  for (int i = 0; i < 6; ++i)
    lists_->UpdateSortId(list, songs[i], 10 - i);
  lists_->ClearPlaylist(emptied);
  Settle();
  Reopen();
  PlaylistPtr playlist = lists_->GetPlaylist(list);
  ASSERT_TRUE(playlist);
  EXPECT_EQ(L"final", playlist->GetName());
  EXPECT_EQ(std::vector<long>({songs[0], songs[2], songs[3], songs[5]}),
            Songs(list));
  for (long song : Songs(list)) {
    PlaylistItemPtr item = playlist->GetItem(song);
    // The expected value is 10 minus the song's position in the original six, so songs[3] has 7
    // although it is now third in the list.
    EXPECT_EQ(
        10 - (std::find(songs.begin(), songs.end(), song) - songs.begin()),
        item->SortId);
    EXPECT_EQ(7, item->SourceListId);
    EXPECT_EQ(2, item->SourceType);
    EXPECT_NE(0, item->AddTime);
  }
  // Checked by itself because Songs gives the same empty result for a list that doesn't exist.
  ASSERT_TRUE(lists_->GetPlaylist(emptied));
  EXPECT_TRUE(Songs(emptied).empty());
  EXPECT_TRUE(lists_->GetPlaylistByListName(L"final"));
  EXPECT_FALSE(lists_->GetPlaylistByListName(L"draft"));
}

// New sort ids as the list views write them (rows renumbered after songs
// came in at the top or went): the table reads back exactly what was
// written, and the rows that all move alike cost one statement.
TEST_F(PlaylistManagerTest, SortIdsAreStoredAsWrittenInFewStatements) {
  // One renumbering: the two vectors run parallel, one entry per song, and updates is the exact
  // number of statements it may cost.
  struct Case {
    const char* what;
    // Each song's sort id before (-1: never written) and after.
    std::vector<long> before;
    std::vector<long> after;
    // Statements that changed sort ids.
    int updates;
  };
  // In the first case the six rows 0 to 5 all move by 3 and share one statement, while the three
  // unwritten rows take one each, which makes 4. In "one song gone" the rows 3, 4 and 5 all move
  // by -1, hence 1. In the fourth case rows 0 and 2 both move by 10, but row 1 lies between them
  // and must stay, so they take 2.
  const Case kCases[] = {
      {"three songs at the top",
       {-1, -1, -1, 0, 1, 2, 3, 4, 5},
       {0, 1, 2, 3, 4, 5, 6, 7, 8},
       4},
      {"one song gone", {0, 1, 3, 4, 5}, {0, 1, 2, 3, 4}, 1},
      {"two songs gone", {0, 2, 3, 5, 6, 7}, {0, 1, 2, 3, 4, 5}, 3},
      {"a row in the range stays", {0, 1, 2, 3}, {10, 1, 12, 3}, 2},
      {"two rows share a sort id", {3, 3, 5}, {0, 1, 2}, 3},
      {"nothing changes", {0, 1, 2}, {0, 1, 2}, 0},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.what);
    std::vector<long> songs;
    for (size_t i = 0; i < test.before.size(); ++i)
      songs.push_back(AddSongToCenter());
    const long list = lists_->AddPlaylist(L"renumbered");
    lists_->AddSong(list, songs, SongSource());
    std::vector<PlaylistSlot> before, after;
    for (size_t i = 0; i < songs.size(); ++i) {
      // Songs marked -1 are left out, so they keep the sort id AddSong gave them.
      if (test.before[i] >= 0)
        before.push_back(PlaylistSlot{songs[i], test.before[i]});
      after.push_back(PlaylistSlot{songs[i], test.after[i]});
    }
    lists_->UpdateSortIds(list, before);
    // Finishes the preparing writes and opens a new database, so the hook set next counts only the
    // renumbering under test.
    Reopen();

    // Shared and atomic because the hook keeps its own copy of the pointer and may run on a thread
    // other than the test's.
    auto updates = std::make_shared<std::atomic<int>>(0);
    database_->SetStatementHookForTesting([updates](const std::wstring& sql) {
      // rfind with position 0 can match only at the very start, so this is a prefix test.
      if (sql.rfind(L"Update PlaylistItem", 0) == 0)
        ++*updates;
    });
    lists_->UpdateSortIds(list, after);
    // Closing completes the posted update, so the count read next is final.
    Reopen();
    EXPECT_EQ(test.updates, updates->load());
    // Ordering by SongId lines the rows up with test.after, as the songs were created one after
    // another and their ids are taken to rise in that order.
    std::vector<int64_t> stored =
        Query(L"Select SortId From PlaylistItem Where ListId = " +
              std::to_wstring(list) + L" Order By SongId");
    EXPECT_EQ(std::vector<int64_t>(test.after.begin(), test.after.end()),
              stored);
    // The table was checked above; this checks that a start loads the same values into the list.
    PlaylistPtr playlist = lists_->GetPlaylist(list);
    ASSERT_TRUE(playlist);
    for (size_t i = 0; i < songs.size(); ++i)
      EXPECT_EQ(test.after[i], playlist->GetItem(songs[i])->SortId);
    lists_->DeletePlaylist(list);
    Settle();
  }
}

}  // namespace
