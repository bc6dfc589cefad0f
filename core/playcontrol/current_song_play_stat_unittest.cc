#include "core/playcontrol/current_song_play_stat.h"

#include "gtest/gtest.h"

namespace {

TEST(CurrentSongPlayStatTest, ASongChangeResetsWhatTheLastSongCollected) {
  int32_t user = 7;
  CurrentSongPlayStat stat([&user] { return user; });
  stat.OnWillPlaySongChanged(4, -1);
  stat.OnProgressUpdate(4, 61000);
  // The next control marks the song before it moves on; a report built in
  // between sends it as skipped.
  stat.skipped = true;
  EXPECT_EQ(4, stat.song_id);
  EXPECT_EQ(7, stat.user_id);
  EXPECT_EQ(61000, stat.played_position);
  EXPECT_TRUE(stat.skipped);

  user = 9;
  stat.OnWillPlaySongChanged(5, 4);
  EXPECT_EQ(5, stat.song_id);
  EXPECT_EQ(9, stat.user_id);
  EXPECT_EQ(0, stat.played_position);
  EXPECT_FALSE(stat.skipped);

  // Another song's progress still moves the position.
  stat.OnProgressUpdate(99, 1500);
  EXPECT_EQ(1500, stat.played_position);

  stat.OnWillPlaySongChanged(-1, 5);
  EXPECT_EQ(-1, stat.song_id);
}

TEST(CurrentSongPlayStatTest, WithoutAUserSourceSongsBelongToUserZero) {
  CurrentSongPlayStat stat;
  stat.user_id = 3;
  stat.OnWillPlaySongChanged(1, -1);
  EXPECT_EQ(0, stat.user_id);
  EXPECT_FALSE(stat.collected || stat.loved || stat.hated);
}

}  // namespace
