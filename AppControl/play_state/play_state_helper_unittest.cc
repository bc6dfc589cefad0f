// The play state helper against a play manager over a fake core: the state
// it keeps for the next start and what it makes current again from it, the
// flags a queue offers, the settings it writes, the pictures it shows.

#include "AppControl/play_state/play_state_helper.h"

#include <stdio.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/path_util.h"
#include "core/Radio/radio_channel.h"
#include "core/Radio/radio_environment.h"
#include "core/playcontrol/play_manager.h"
#include "core/playcontrol/play_manager_test_util.h"
#include "core/playcontrol/song_list_queue.h"
#include "gtest/gtest.h"
#include "support/temp_folder.h"
#include "ui_framework/core/skin/skin_test_util.h"
#include "ui_framework/widgets/image/default_image.h"

namespace {

// A queue of songs 1 to 3 of any type and id.
class TestQueue : public PlayQueue {
 public:
  TestQueue(int type, long id) : PlayQueue(type), id_(id) {}
  long GetQueueId() override { return id_; }
  void SetCurrent(long song_id) override {}
  bool IsEmpty() override { return false; }
  long First() override { return 1; }
  long Next(long song_id) override { return song_id < 3 ? song_id + 1 : -1; }
  long Prev(long song_id) override { return song_id > 1 ? song_id - 1 : -1; }
  long Last() override { return 3; }
  long Select(long song_id) override { return song_id; }
  long Random() override { return 1; }

 private:
  const long id_;
};

class PlayStateHelperTest : public testing::Test {
 protected:
  PlayStateHelperTest() {
    FILE* file = fopen(files_.Path("here.mp3").c_str(), "wb");
    fputs("song", file);
    fclose(file);
    rig_.songs()->Add(1, files_.WidePath("here.mp3"));
    rig_.songs()->Add(2, L"");  // online only
    rig_.songs()->Add(3, files_.WidePath("gone.mp3"));
    PlayStateHelper::Services services;
    services.player = rig_.manager();
    services.songs = rig_.songs();
    services.file_exists = [](const std::wstring& path) {
      return FileExists(path);
    };
    services.playing_list_holds = [](long song_id) {
      return song_id == 1 || song_id == 2;
    };
    services.find_channel = [this](long id, int list) -> RadioChannelPtr {
      auto it = channels_.find(id);
      return it != channels_.end() && (list < 0 || list == it->second.first)
                 ? it->second.second
                 : nullptr;
    };
    services.get_text = [this](ConfigKey key) { return texts_[key]; };
    services.set_text = [this](ConfigKey key, const std::wstring& text) {
      texts_[key] = text;
    };
    services.get_int = [this](ConfigKey key) { return ints_[key]; };
    services.set_int = [this](ConfigKey key, int value) { ints_[key] = value; };
    state_ = std::make_unique<PlayStateHelper>(services);
    state_->SetPlayinglistQueue(list_);
    list_->SetSongs({1, 2});
    rig_.manager()->observers.AddObserver(state_.get());
  }
  ~PlayStateHelperTest() override {
    rig_.manager()->observers.RemoveObserver(state_.get());
  }

  // A channel of |type| in the collected list (0) or the history (1).
  void AddChannel(long id, int type, int list) {
    auto channel = std::make_shared<RadioChannel>(
        id, std::make_shared<RadioEnvironment>());
    channel->ChannelType = type;
    channels_[id] = std::make_pair(list, channel);
  }
  void PlayFrom(std::shared_ptr<PlayQueue> queue, long song_id) {
    rig_.manager()->SetPlayQueue(queue);
    rig_.manager()->SetWillPlaySong(song_id, 0);
    rig_.Settle();
  }
  long Current() { return rig_.manager()->GetPlayingSong(); }

  test_support::TempFolder files_;
  play_test::PlayerRig rig_;
  std::shared_ptr<SongListQueue> list_ = std::make_shared<SongListQueue>(0);
  std::map<long, std::pair<int, RadioChannelPtr>> channels_;
  std::map<ConfigKey, std::wstring> texts_;
  std::map<ConfigKey, int> ints_;
  std::unique_ptr<PlayStateHelper> state_;
};

TEST_F(PlayStateHelperTest, EverySongChangeKeepsTheStateForTheNextStart) {
  PlayFrom(list_, 1);
  rig_.Fire([this](ICorePlayEventSink* sink) {
    sink->OnProgressUpdate(rig_.core()->last_cookie(), 0);
  });
  EXPECT_EQ(L"0|1|0", texts_[kConfigPlayProgress]);
  EXPECT_EQ(0, ints_[kConfigCurrentPlayQueue]);
  // A local song on the disc is liked but not downloaded; an online one
  // both.
  EXPECT_TRUE(state_->like_allowed());
  EXPECT_FALSE(state_->download_allowed());
  PlayFrom(list_, 2);
  EXPECT_TRUE(state_->download_allowed());
  EXPECT_EQ(L"0|2|0", texts_[kConfigPlayProgress]);

  // A radio channel's state goes under its own key; a channel whose type
  // offers no song actions offers neither.
  AddChannel(70, 2, 0);
  PlayFrom(std::make_shared<TestQueue>(1, 70), 3);
  EXPECT_EQ(1, ints_[kConfigCurrentPlayQueue]);
  EXPECT_EQ(L"70|3|0", texts_[kConfigChannelProgress]);
  EXPECT_EQ(L"0|2|0", texts_[kConfigPlayProgress]);
  EXPECT_FALSE(state_->like_allowed());
  EXPECT_FALSE(state_->download_allowed());
  EXPECT_TRUE(state_->has_song());

  state_->OnVolumeChanged(35);
  state_->OnMutingChanged(true);
  EXPECT_EQ(35, ints_[kConfigSoundVolume]);
  EXPECT_EQ(1, ints_[kConfigSoundVolumeMute]);
}

TEST_F(PlayStateHelperTest, TheSavedStateIsMadeCurrentAgain) {
  AddChannel(70, 1, 1);
  struct Case {
    const char* name;
    int queue_type;
    const wchar_t* list_text;
    const wchar_t* channel_text;
    long queue_id;  // the play queue made current
    long song_id;   // the song made current
  } const cases[] = {
      {"a list song", 0, L"0|2|5000", L"0|-1|0", 0, 2},
      {"a song the list lost", 0, L"0|3|0", L"0|-1|0", 0, -1},
      {"a known channel", 1, L"0|1|0", L"70|3|0", 70, 3},
      // The channel is gone: the playing list, the saved song current.
      {"an unknown channel", 1, L"0|1|0", L"71|3|0", 0, 3},
      {"two parts", 0, L"0|2", L"0|-1|0", 0, -1},
      // Not numbers: the playing list with the song it saved, if any.
      {"words", 1, L"0|1|0", L"a|b|c", 0, 1},
      {"an overflow", 0, L"0|99999999999999999999|0", L"0|-1|0", 0, -1},
  };
  for (const Case& c : cases) {
    // Elsewhere first (which saves a state of its own).
    PlayFrom(std::make_shared<TestQueue>(0, 99), -1);
    ints_[kConfigCurrentPlayQueue] = c.queue_type;
    texts_[kConfigPlayProgress] = c.list_text;
    texts_[kConfigChannelProgress] = c.channel_text;
    state_->RestorePlayState();
    rig_.Settle();
    std::shared_ptr<PlayQueue> queue = rig_.manager()->GetPlayQueue();
    ASSERT_TRUE(queue) << c.name;
    EXPECT_EQ(c.queue_id, queue->GetQueueId()) << c.name;
    EXPECT_EQ(c.song_id, Current()) << c.name;
    // Nothing starts playing.
    EXPECT_NE(kPlayStatePlaying, rig_.manager()->GetPlayState()) << c.name;
  }
}

TEST_F(PlayStateHelperTest, APictureShowsOnceItBelongsToThePlayingSong) {
  PlayFrom(list_, 1);
  velk_ui::DefaultImage image;
  RECT bounds = {0, 0, 32, 32};
  image.SetBounds(&bounds);
  const std::vector<uint8_t> png = velk_ui::MakePng(64, 64, 0xFF3080C0);
  FILE* file = fopen(files_.Path("artist.png").c_str(), "wb");
  fwrite(png.data(), 1, png.size(), file);
  fclose(file);
  const std::wstring good = files_.WidePath("artist.png");
  const std::wstring later = files_.WidePath("later.png");

  EXPECT_FALSE(state_->LoadPhotoIntoImage(good, 2, kPhotoArtist, &image));
  EXPECT_FALSE(state_->LoadPhotoIntoImage(good, 1, kPhotoChannel, &image));
  EXPECT_FALSE(state_->LoadPhotoIntoImage(L"", 1, kPhotoArtist, &image));
  // Not there yet: tried again when it is.
  EXPECT_FALSE(state_->LoadPhotoIntoImage(later, 1, kPhotoArtist, &image));
  EXPECT_EQ(nullptr, image.image());
  file = fopen(files_.Path("later.png").c_str(), "wb");
  fwrite(png.data(), 1, png.size(), file);
  fclose(file);
  EXPECT_TRUE(state_->LoadPhotoIntoImage(later, 1, kPhotoArtist, &image));
  ASSERT_NE(nullptr, image.image());
  EXPECT_EQ(32, image.image()->width());
  const velk_ui::Bitmap* shown = image.image();
  EXPECT_TRUE(state_->LoadPhotoIntoImage(later, 1, kPhotoArtist, &image));
  EXPECT_EQ(shown, image.image());
}

TEST(PlayStateHelperUtilityTest, ASongIsShownByTitleAndSinger) {
  SongItem song;
  song.Title = L"晴天";
  EXPECT_EQ(L"晴天", SongDisplayText(song));
  song.Singer = L"周杰伦";
  EXPECT_EQ(L"晴天 - 周杰伦", SongDisplayText(song));
}

}  // namespace
