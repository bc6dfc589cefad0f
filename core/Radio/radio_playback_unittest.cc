// A radio channel from the stand-in feeding the play manager song after
// song, played through the real player core on the WAV capture output,
// with the reports on each song left reaching the server.

#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "common/thread_in_self.h"
#include "core/Radio/radio_channel.h"
#include "core/Radio/radio_test_util.h"
#include "core/playcontrol/play_manager.h"
#include "core/playcontrol/song_center_lookup.h"
#include "gtest/gtest.h"
#include "support/file_bytes.h"
#include "support/scoped_environment.h"

namespace {

// Moves on at every finished song until |songs| have finished.
class Listener : public PlayEventObserver {
 public:
  Listener(PlayManager* manager, size_t songs)
      : manager_(manager), songs_(songs) {}

  void OnWillPlaySongChanged(long new_id, long old_id) override {
    if (new_id != -1)
      starts.push_back(new_id);
  }
  void OnFinished(long song_id) override {
    finished.push_back(song_id);
    if (finished.size() == songs_) {
      MessageLoop::current()->Quit();
      return;
    }
    manager_->PlayNext(false);
  }

  std::vector<long> starts;
  std::vector<long> finished;

 private:
  PlayManager* const manager_;
  const size_t songs_;
};

TEST(RadioPlaybackTest, AChannelPlaysThreeSongsInARow) {
  radio_test::RadioWorld world;
  // The songs are known to the song model with a local file each, so the
  // offers of the server are played from those files.
  std::vector<long> songs;
  const int bands[][2] = {{200, 700}, {900, 1500}, {1800, 2600}};
  for (int i = 0; i < 3; ++i) {
    const std::string file =
        world.folder.Path("s" + std::to_string(i) + ".wav");
    const std::string command = "sox -n -r 44100 -c 2 -b 16 '" + file +
                                "' synth 1.5 sine " +
                                std::to_string(bands[i][0]) + "-" +
                                std::to_string(bands[i][1]) + " vol 0.5";
    ASSERT_EQ(0, system(command.c_str()));
    const std::wstring path =
        world.folder.WidePath("s" + std::to_string(i) + ".wav");
    const int music_id2 = 101 + i;
    songs.push_back(world.songs->AddSongItem(
        [&path, music_id2](SongUpdateField field, void* value) {
          if (field == kSongFieldFileName)
            *static_cast<std::wstring*>(value) = path;
          else if (field == kSongFieldMusicId2)
            *static_cast<int32_t*>(value) = music_id2;
          else if (field == kSongFieldEndTime)
            *static_cast<int32_t*>(value) = 1500;
        }));
  }
  world.radio.SetChannel(
      9, {radio_test::Song(101), radio_test::Song(102), radio_test::Song(103)});

  const std::string capture_path = world.folder.Path("capture.wav");
  test_support::ScopedEnvironment output("QIRVO_AUDIO_OUTPUT",
                                         "wav-append:" + capture_path);
  SongCenterLookup lookup(world.songs.get());
  PlayManager::Setup setup;
  setup.songs = &lookup;
  auto manager = std::make_unique<PlayManager>(setup);
  ASSERT_TRUE(manager->core_loaded());
  Listener listener(manager.get(), 3);
  manager->observers.AddObserver(&listener);
  manager->observers.AddObserver(&world.play_stat);

  manager->PlayAQueue(std::make_shared<RadioChannel>(9, world.env));
  bool timed_out = false;
  world.main_loop.PostDelayedTask(FROM_HERE, baseutils::NewFunctionTask([&] {
                                    timed_out = true;
                                    MessageLoop::current()->Quit();
                                  }),
                                  60000);
  world.main_loop.Run();
  ASSERT_FALSE(timed_out);
  manager->observers.RemoveObserver(&listener);
  manager->observers.RemoveObserver(&world.play_stat);
  manager.reset();  // Closes the capture.

  EXPECT_EQ(songs, listener.starts);
  EXPECT_EQ(songs, listener.finished);
  // Each move on told the server how the song left went.
  const char kAuto[] = "/v2/PlayAuto/post.json";
  ASSERT_EQ(2u, world.standin.RequestCount(kAuto));
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::to_string(101 + i), world.Param(kAuto, i, "OldMusicID"));
    EXPECT_EQ("1500", world.Param(kAuto, i, "OldDuration"));
    EXPECT_EQ("0", world.Param(kAuto, i, "OldSkipped"));
    EXPECT_GE(atoi(world.Param(kAuto, i, "OldPlayedMSeconds").c_str()), 1000);
  }
  // The capture holds the three songs' audio, one after the other.
  const std::vector<uint8_t> capture =
      test_support::ReadFileBytes(capture_path);
  const size_t three_songs = 3 * 1500 * 44100 / 1000 * 4;
  EXPECT_GE(capture.size(), three_songs * 9 / 10);
}

}  // namespace
