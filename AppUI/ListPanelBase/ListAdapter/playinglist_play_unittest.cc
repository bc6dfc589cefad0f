// The play manager walking the playing list: the adapter as its play queue,
// over a real song library; the player core is the do-nothing stand-in, so
// only the manager's choices are seen.

#include <stdio.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AppUI/ListPanelBase/ListAdapter/list_adapter_test_util.h"
#include "AppUI/ListPanelBase/ListAdapter/playinglist_data_adapter.h"
#include "core/playcontrol/play_manager.h"
#include "core/playcontrol/song_center_lookup.h"
#include "core/playlist/playlist_manager.h"
#include "gtest/gtest.h"
#include "support/player_without_core.h"

namespace {

using list_test::SongLibrary;

class WillPlayLog : public PlayEventObserver {
 public:
  void OnWillPlaySongChanged(long new_song_id, long old_song_id) override {
    songs.push_back(new_song_id);
  }
  std::vector<long> songs;
};

class PlayingListWalkTest : public testing::Test {
 protected:
  PlayingListWalkTest()
      : lookup_(library_.songs()),
        playing_(std::make_unique<test_support::PlayerWithoutCore>(&lookup_)),
        player_(playing_->player()) {
    player_->observers.AddObserver(&log_);
    library_.set_player(player_);
    adapter_ = std::make_shared<PlayinglistDataAdapter>(library_.services());
  }
  ~PlayingListWalkTest() override {
    adapter_.reset();
    player_->observers.RemoveObserver(&log_);
    playing_.reset();
  }

  // Songs whose files exist (the manager plays only those as files).
  std::vector<long> AddPlayableSongs(int count) {
    std::vector<long> ids;
    for (int i = 0; i < count; ++i) {
      const std::string name = "song" + std::to_string(next_file_++);
      FILE* file = fopen(library_.folder().Path(name).c_str(), "wb");
      fclose(file);
      ids.push_back(
          library_.AddSong({L"t", L"", L"", library_.folder().WidePath(name)}));
    }
    return ids;
  }
  // |count| songs in the playing list, the first one playing.
  std::vector<long> Queue(int count) {
    const std::vector<long> ids = AddPlayableSongs(count);
    library_.AddToList(0, ids);
    Settle();
    player_->SetPlayQueue(adapter_);
    player_->PlaySong(ids[0]);
    Settle();
    return ids;
  }
  void Settle() { library_.Settle({adapter_.get()}); }
  long Playing() { return player_->GetPlayingSong(); }

  SongLibrary library_;
  SongCenterLookup lookup_;
  WillPlayLog log_;
  std::unique_ptr<test_support::PlayerWithoutCore> playing_;
  PlayManager* player_;  // The player's.
  std::shared_ptr<PlayinglistDataAdapter> adapter_;
  int next_file_ = 0;
};

TEST_F(PlayingListWalkTest, EveryPlayOrderWalksAThousandSongs) {
  const std::vector<long> ids = Queue(1000);
  ASSERT_EQ(ids[0], Playing());

  // List loop: through the list and round to the first.
  for (size_t i = 1; i <= ids.size(); ++i) {
    player_->PlayNext(true);
    ASSERT_EQ(ids[i % ids.size()], Playing()) << "step " << i;
  }
  // Previous from the first is the last.
  player_->PlayPrev();
  EXPECT_EQ(ids[999], Playing());
  player_->PlayPrev();
  EXPECT_EQ(ids[998], Playing());

  // Repeat one: a finished song plays again, the listener's next moves on.
  player_->SetPlayOrderMode(kPlayOrderRepeatOne);
  player_->PlayNext(false);
  player_->PlayNext(false);
  EXPECT_EQ(ids[998], Playing());
  player_->PlayNext(true);
  EXPECT_EQ(ids[999], Playing());

  // Random: a round plays every song once, then the next round begins.
  player_->SetPlayOrderMode(kPlayOrderRandom);
  std::set<long> round;
  for (size_t i = 0; i < ids.size(); ++i) {
    player_->PlayNext(false);
    round.insert(Playing());
  }
  EXPECT_EQ(std::set<long>(ids.begin(), ids.end()), round);
  player_->PlayNext(false);
  EXPECT_TRUE(round.count(Playing()));
}

TEST_F(PlayingListWalkTest, AddingAndRemovingWhilePlayingKeepsTheSong) {
  const std::vector<long> ids = Queue(1000);
  player_->PlaySong(ids[500]);
  std::vector<long> gone(ids.begin(), ids.begin() + 10);
  gone.push_back(ids[499]);
  gone.push_back(ids[600]);
  library_.lists()->DeleteSong(0, gone, false);
  const std::vector<long> added = AddPlayableSongs(5);
  library_.AddToList(0, added);
  Settle();

  EXPECT_EQ(ids[500], Playing());
  EXPECT_EQ(ids[500], adapter_->current_song_id());
  int group = 0, row = 0;
  ASSERT_TRUE(adapter_->FindItemPosition(ids[500], &group, &row));
  EXPECT_EQ(500 - 11, row);
  player_->PlayPrev();
  EXPECT_EQ(ids[498], Playing());
  player_->PlayNext(true);
  player_->PlayNext(true);
  EXPECT_EQ(ids[501], Playing());
  // The added songs follow the last one.
  player_->PlaySong(ids[999]);
  player_->PlayNext(true);
  EXPECT_EQ(added[0], Playing());
}

TEST_F(PlayingListWalkTest, SongsPlayOnceTheListTookThemIn) {
  Queue(3);
  // New songs: the first of them starts once its add batch is in.
  const std::vector<long> fresh = AddPlayableSongs(2);
  adapter_->PlayWhenLoaded(fresh[0]);
  library_.lists()->AddSong(0, fresh, SongSource());
  Settle();
  EXPECT_EQ(fresh[0], Playing());

  // Asked for the song that plays already: it goes on, no new start.
  log_.songs.clear();
  adapter_->PlayWhenLoaded(fresh[0]);
  library_.lists()->AddSong(0, AddPlayableSongs(1), SongSource());
  Settle();
  EXPECT_EQ(fresh[0], Playing());
  EXPECT_TRUE(log_.songs.empty());
}

}  // namespace
