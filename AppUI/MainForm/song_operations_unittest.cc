// The song operations over a real song library and playing-list adapter,
// with a play manager whose core answers: what ends up in which list, what
// plays, and when a login is asked for.

#include "AppUI/MainForm/song_operations.h"

#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include "AppUI/ListPanelBase/ListAdapter/list_adapter_test_util.h"
#include "AppUI/ListPanelBase/ListAdapter/playing_library_test_util.h"
#include "AppUI/MainForm/operation_services.h"
#include "core/playcontrol/play_manager.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"
#include "gtest/gtest.h"
#include "ui_framework/widgets/buttons/check_box_button.h"

namespace {

using list_test::PlayingLibrary;
using list_test::SongLibrary;

bool EndsWith(const std::wstring& text, const std::wstring& end) {
  return text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class SongOperationsTest : public testing::Test {
 protected:
  SongOperationsTest() : playing_(&library_) {
    OperationServices services;
    services.player = playing_.player();
    services.lists = library_.lists();
    services.songs = library_.songs();
    services.logged_in = [this] { return logged_in_; };
    services.show_login = [this](int mode) {
      ++logins_asked_;
      logged_in_ = login_succeeds_;
      return login_succeeds_ ? 1 : 2;
    };
    services.playing_list = [this] { return playing_.playing_list(); };
    services.is_music_file = [](const std::wstring& path) {
      return EndsWith(path, L".mp3") || EndsWith(path, L".flac");
    };
    scope_ = std::make_unique<ScopedOperationServices>(services);
  }
  ~SongOperationsTest() override { scope_.reset(); }

  // Songs whose (empty) files exist, so the manager opens them as files.
  std::vector<long> PlayableSongs(int count) {
    std::vector<long> ids;
    for (int i = 0; i < count; ++i) {
      const std::string name = "song" + std::to_string(next_file_++);
      FILE* file = fopen(library_.folder().Path(name).c_str(), "wb");
      fputs("good", file);
      fclose(file);
      ids.push_back(
          library_.AddSong({L"t", L"", L"", library_.folder().WidePath(name)}));
    }
    return ids;
  }
  long OnlineSong() {
    return library_.songs()->AddSongItem([](SongUpdateField field, void* v) {
      if (field == kSongFieldMusicId)
        *static_cast<int32_t*>(v) = 4242;
    });
  }
  std::vector<long> Items(long list_id) {
    std::vector<long> ids;
    PlaylistPtr list = library_.lists()->GetPlaylist(list_id);
    for (const PlaylistItem& item : list->CopyItems())
      ids.push_back(item.SongId);
    return ids;
  }
  void Settle() { playing_.Settle(); }
  long Playing() { return playing_.player()->GetPlayingSong(); }

  SongLibrary library_;
  PlayingLibrary playing_;
  std::unique_ptr<ScopedOperationServices> scope_;
  bool logged_in_ = false;
  bool login_succeeds_ = false;
  int logins_asked_ = 0;
  int next_file_ = 0;
};

TEST_F(SongOperationsTest, ASongOnThePlayingListPlaysWithoutASecondCopy) {
  const std::vector<long> ids = PlayableSongs(3);
  AddSongsToPlayingList(ids, SongSource(), false, true);
  Settle();
  EXPECT_EQ(ids, Items(0));
  EXPECT_EQ(ids[0], Playing());

  // A double click on a song the list holds: it plays, the list stays.
  AddSongsToPlayingList({ids[2]}, SongSource(), false, true);
  Settle();
  EXPECT_EQ(ids, Items(0));
  EXPECT_EQ(ids[2], Playing());

  // A new one joins the end and plays once the list holds it.
  const std::vector<long> fresh = PlayableSongs(1);
  AddSongsToPlayingList(fresh, SongSource(), false, true);
  Settle();
  EXPECT_EQ(4u, Items(0).size());
  EXPECT_EQ(fresh[0], Playing());

  // Clearing first leaves only the new songs.
  AddSongsToPlayingList({ids[1]}, SongSource(), true, false);
  Settle();
  EXPECT_EQ(std::vector<long>{ids[1]}, Items(0));
}

// A file opened from the command line plays before its row comes through
// the window's loop (which at start is busy with the first paint).
TEST_F(SongOperationsTest, APlayNowSongPlaysBeforeItsRowArrives) {
  const std::vector<long> ids = PlayableSongs(2);
  AddSongsToPlayingList({ids[0]}, SongSource(), false, false);
  Settle();
  AddSongsToPlayingListAndPlayNow({ids[1]}, SongSource());
  // The loop that brings the row has not run yet.
  EXPECT_EQ(ids[1], Playing());
  Settle();
  EXPECT_EQ(ids, Items(0));
  EXPECT_EQ(ids[1], Playing());
  EXPECT_EQ(kPlayStatePlaying, playing_.player()->GetPlayState());
}

TEST_F(SongOperationsTest,
       PlayPauseFollowsTheStateAndResetsAButtonWithNothingToPlay) {
  velk_ui::CheckBoxButton button;
  button.SetCheckState(velk_ui::CheckBoxButton::kFull);
  TogglePlayPause(&button);
  Settle();
  EXPECT_EQ(0, button.check_state());
  EXPECT_EQ(kPlayStateStopped, playing_.player()->GetPlayState());

  AddSongsToPlayingList(PlayableSongs(2), SongSource(), false, true);
  Settle();
  ASSERT_EQ(kPlayStatePlaying, playing_.player()->GetPlayState());
  TogglePlayPause(nullptr);
  Settle();
  EXPECT_EQ(kPlayStatePaused, playing_.player()->GetPlayState());
  TogglePlayPause(nullptr);
  Settle();
  EXPECT_EQ(kPlayStatePlaying, playing_.player()->GetPlayState());
}

TEST_F(SongOperationsTest, OnlineSongsGoToTheFavouritesOnlyAfterALogin) {
  // Online songs reach the favourites when the service confirms; the local
  // ones of the same batch show whether the batch went in at all.
  const long favourites = PlaylistManager::kFavouritesListId;
  const std::vector<long> local = PlayableSongs(3);
  const long online = OnlineSong();

  // Local songs need no account.
  EXPECT_TRUE(AddSongsToPlaylist({local[0]}, SongSource(), favourites));
  Settle();
  EXPECT_EQ(0, logins_asked_);
  EXPECT_EQ(std::vector<long>{local[0]}, Items(favourites));

  // One online song asks; a refused login adds nothing.
  EXPECT_FALSE(
      AddSongsToPlaylist({local[1], online}, SongSource(), favourites));
  Settle();
  EXPECT_EQ(1, logins_asked_);
  EXPECT_EQ(std::vector<long>{local[0]}, Items(favourites));

  // A login that succeeds lets them in; logged in, nobody is asked again.
  login_succeeds_ = true;
  EXPECT_TRUE(AddSongsToPlaylist({local[1], online}, SongSource(), favourites));
  EXPECT_TRUE(AddSongsToPlaylist({local[2], online}, SongSource(), favourites));
  Settle();
  EXPECT_EQ(2, logins_asked_);
  EXPECT_EQ(local, Items(favourites));
}

TEST_F(SongOperationsTest, FilesAddedToAListJoinTheLocalMusicAsTheSameSongs) {
  const long list = library_.lists()->AddPlaylist(L"Mix");
  std::vector<std::wstring> paths;
  for (const char* name : {"a.mp3", "notes.txt", "b.flac"}) {
    FILE* file = fopen(library_.folder().Path(name).c_str(), "wb");
    fclose(file);
    paths.push_back(library_.folder().WidePath(name));
  }
  AddSongFilesToPlaylist(list, &paths);
  Settle();

  EXPECT_EQ(2u, paths.size());
  EXPECT_TRUE(EndsWith(paths[1], L"b.flac"));
  const std::vector<long> in_list = Items(list);
  EXPECT_EQ(2u, in_list.size());
  EXPECT_EQ(in_list, Items(PlaylistManager::kLocalMusicListId));
}

TEST_F(SongOperationsTest,
       AListIsCollectedInSortOrderAndTheFavouritesNewestFirst) {
  const long list = library_.lists()->AddPlaylist(L"Sorted");
  const std::vector<long> ids = PlayableSongs(4);
  library_.AddToList(list, ids);
  library_.AddToList(PlaylistManager::kFavouritesListId, ids);
  // Items in list order with these sort ids: a negative one stays where
  // it falls among the others.
  const int sort_ids[] = {2, 0, -1, 1};
  for (size_t i = 0; i < ids.size(); ++i)
    library_.lists()->UpdateSortId(list, ids[i], sort_ids[i]);
  Settle();

  std::vector<long> sorted;
  CollectSongIdsOfPlaylist(list, &sorted, true);
  EXPECT_EQ((std::vector<long>{ids[2], ids[1], ids[3], ids[0]}), sorted);

  PlayWholeList(PlaylistManager::kFavouritesListId, true, false);
  Settle();
  EXPECT_EQ((std::vector<long>{ids[3], ids[2], ids[1], ids[0]}), Items(0));
}

}  // namespace
