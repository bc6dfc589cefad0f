// The play bar on a headless window against a play manager whose core
// answers: the buttons and the progress bar drive the manager, the play
// events drive the bar's look.

#include "AppUI/PlayControlPanel/play_control_panel.h"

#include <stdio.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppControl/play_state/play_state_helper.h"
#include "AppUI/Form/desktop_lyric_tool_win.h"
#include "AppUI/MainForm/operation_services.h"
#include "core/download/download_task.h"
#include "core/playcontrol/play_manager.h"
#include "core/playcontrol/play_manager_test_util.h"
#include "core/playcontrol/song_list_queue.h"
#include "core/playlist/playlist_manager.h"
#include "core/playlist/playlist_observer_wrapper.h"
#include "platform/headless.h"
#include "support/temp_folder.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

using velk_ui::PumpMessages;

typedef std::vector<std::string> Calls;

// Songs 1..3 of three minutes each.
const int kSongLength = 180000;

// A radio channel's queue of song 1 alone.
class BarChannelQueue : public PlayQueue {
 public:
  BarChannelQueue() : PlayQueue(1) {}
  long GetQueueId() override { return 7; }
  bool IsEmpty() override { return false; }
  long First() override { return 1; }
  long Next(long) override { return 1; }
  long Prev(long) override { return 1; }
  long Last() override { return 1; }
  long Random() override { return 1; }
};

class PlayControlPanelTest : public velk_ui::WidgetTest {
 protected:
  PlayControlPanelTest() {
    for (long id = 1; id <= 3; ++id) {
      const std::string name = "song" + std::to_string(id);
      FILE* file = fopen(files_.Path(name).c_str(), "wb");
      fputs("good", file);
      fclose(file);
      rig_.songs()->Add(id, files_.WidePath(name))->EndTime = kSongLength;
    }
    PlayStateHelper::Services state;
    state.player = rig_.manager();
    state.songs = rig_.songs();
    state_ = std::make_unique<PlayStateHelper>(state);
    // The play button toggles through the program's shared operation.
    OperationServices operations;
    operations.player = rig_.manager();
    operations_ = std::make_unique<ScopedOperationServices>(operations);

    velk_ui::WidgetSkin skin;
    skin.common = "<TrackBarControl TrackBarThumbSize=\"10,10\"/>";
    skin.elements =
        "<P Name=\"PlayControlPanel\" Position=\"0,0,400,60\">"
        "<B Name=\"PlayPrevButton\" Position=\"10,10,40,40\"/>"
        "<B Name=\"PlayPauseButton\" Position=\"50,10,80,40\"/>"
        "<B Name=\"PlayNextButton\" Position=\"90,10,120,40\"/>"
        "<L Name=\"CurrentProgress\" Position=\"130,10,170,25\"/>"
        "<L Name=\"MaxProgress\" Position=\"340,10,380,25\"/>"
        "<T Name=\"PlayTrackBar\" Position=\"130,30,240,40\"/>"
        "<B Name=\"PlayOrderButton\" Position=\"250,30,270,50\"/>"
        "<V Name=\"VolumeControl\" Position=\"280,30,390,50\"/>"
        "<B Name=\"BackPlayinglistButton\" Position=\"200,45,240,58\"/>"
        "</P>";
    LoadSkin(skin);
  }
  ~PlayControlPanelTest() override {
    if (panel_) {
      rig_.manager()->observers.RemoveObserver(panel_);
      rig_.manager()->observers.RemoveObserver(state_.get());
    }
    window_.reset();
  }

  // The bar on its own form, the queue of songs 1..3 with song 1 current,
  // the start-up play order shown.
  void Show() {
    PlayControlPanel::Services services;
    services.player = rig_.manager();
    services.songs = rig_.songs();
    services.state = state_.get();
    services.toast = [this](const std::wstring& text, int) {
      toasts_.push_back(text);
    };
    services.save_play_order = [this](int mode) { saved_order_ = mode; };
    services.ask = [this](const std::wstring&) { return answer_; };
    services.list_notifier = notifier_;
    services.playing_count = [this] { return playing_count_; };
    panel_ = new PlayControlPanel(services);
    panel_->set_element_name("PlayControlPanel");
    rig_.manager()->observers.AddObserver(state_.get());
    rig_.manager()->observers.AddObserver(panel_);
    ShowWindowWith({panel_});
    panel_->UpdatePlayOrder();
    auto queue = std::make_shared<SongListQueue>(0);
    queue->SetSongs({1, 2, 3});
    rig_.manager()->SetPlayQueue(queue);
    rig_.manager()->SetWillPlaySong(1, 0);
    rig_.Settle();
    rig_.core()->TakeCalls();
  }
  void Click(velk_ui::Control* control, int x = 5) {
    const POINT at = ScreenPoint(control, x, 5);
    PlatformHeadlessClick(at.x, at.y, VK_LBUTTON);
    PumpMessages();
    rig_.Settle();
  }
  long Playing() { return rig_.manager()->GetPlayingSong(); }
  void Progress(int64_t milliseconds) {
    rig_.Fire([this, milliseconds](ICorePlayEventSink* sink) {
      sink->OnProgressUpdate(rig_.core()->last_cookie(), milliseconds * 10000);
    });
  }

  test_support::TempFolder files_;
  play_test::PlayerRig rig_;
  std::unique_ptr<PlayStateHelper> state_;
  PlayControlPanel* panel_ = nullptr;  // Owned by the window.
  std::vector<std::wstring> toasts_;
  int saved_order_ = -1;
  int answer_ = 0;
  std::shared_ptr<PlaylistObserverWrapper> notifier_ =
      std::make_shared<PlaylistObserverWrapper>();
  int playing_count_ = 0;
  std::unique_ptr<ScopedOperationServices> operations_;
};

TEST_F(PlayControlPanelTest, ButtonsDriveThePlayManager) {
  Show();
  EXPECT_EQ(L"03:00", panel_->total_label()->GetText());
  EXPECT_TRUE(panel_->progress_bar()->IsEnabled(false));
  EXPECT_EQ(0, panel_->play_pause_button()->check_state());

  Click(panel_->play_pause_button());
  EXPECT_EQ(kPlayStatePlaying, rig_.manager()->GetPlayState());
  EXPECT_EQ(2, panel_->play_pause_button()->check_state());
  Click(panel_->play_pause_button());
  EXPECT_EQ(kPlayStatePaused, rig_.manager()->GetPlayState());
  EXPECT_EQ(0, panel_->play_pause_button()->check_state());
  Click(panel_->play_pause_button());
  EXPECT_EQ(kPlayStatePlaying, rig_.manager()->GetPlayState());

  Click(panel_->next_button());
  EXPECT_EQ(2, Playing());
  EXPECT_EQ(2, state_->song_id());
  Click(panel_->prev_button());
  EXPECT_EQ(1, Playing());

  // The start-up call showed no toast; a click does.
  EXPECT_EQ(0, saved_order_);
  EXPECT_TRUE(toasts_.empty());
  Click(panel_->play_order_button());
  EXPECT_EQ(kPlayOrderRepeatOne, rig_.manager()->GetPlayOrderMode());
  EXPECT_EQ(1, panel_->play_order_button()->current_look());
  EXPECT_EQ(L"单曲循环", panel_->play_order_button()->tooltip());
  EXPECT_EQ(1, saved_order_);
  EXPECT_EQ(std::vector<std::wstring>{L"已切换至 单曲循环 模式"}, toasts_);
}

TEST_F(PlayControlPanelTest, DraggingTheProgressBarSeeks) {
  Show();
  Click(panel_->play_pause_button());
  rig_.core()->TakeCalls();
  // The bar is 110 px with a 10 px thumb: every pixel is 1/100 of a song.
  velk_ui::TrackBarControl* bar = panel_->progress_bar();
  const POINT start = ScreenPoint(bar, 5, 5);
  PlatformHeadlessMouseMove(start.x, start.y);
  PlatformHeadlessMouseButton(VK_LBUTTON, TRUE);
  PlatformHeadlessMouseMove(start.x + 50, start.y);
  PumpMessages();
  // Held, the bar stays where the listener put it; the time still follows.
  Progress(120000);
  EXPECT_EQ(kSongLength / 2, bar->position());
  EXPECT_EQ(L"02:00", panel_->elapsed_label()->GetText());
  EXPECT_EQ(L"01:30", bar->tooltip());
  PlatformHeadlessMouseButton(VK_LBUTTON, FALSE);
  PumpMessages();
  rig_.Settle();
  EXPECT_EQ((Calls{"seek " + std::to_string(int64_t{kSongLength} / 2 * 10000)}),
            rig_.core()->TakeCalls());
  EXPECT_EQ(PlayControlPanel::kProgressTip, bar->tooltip());

  // Paused, a release seeks and resumes.
  Click(panel_->play_pause_button());
  rig_.core()->TakeCalls();
  Click(bar);
  EXPECT_EQ((Calls{"seek 0", "play"}), rig_.core()->TakeCalls());
}

TEST_F(PlayControlPanelTest, TheTimeFollowsTheClockInWholeSeconds) {
  Show();
  Click(panel_->play_pause_button());
  const struct {
    int64_t clock;
    int bar;
    const wchar_t* label;
  } steps[] = {
      {999, 0, L"00:00"},        // Less than a second ahead: nothing.
      {1000, 1000, L"00:01"},    //
      {61500, 61500, L"01:01"},  //
      {61999, 61500, L"01:01"},  // Still in the bar's second.
      {62000, 62000, L"01:02"},  // 500 ms ahead, but the next second.
      {63015, 63015, L"01:03"},  // Ticks just past each second...
      {64010, 64010, L"01:04"},  // ...move it every second.
      {30000, 64010, L"01:04"},  // Behind the bar.
  };
  for (const auto& step : steps) {
    Progress(step.clock);
    EXPECT_EQ(step.bar, panel_->progress_bar()->position()) << step.clock;
    EXPECT_EQ(step.label, panel_->elapsed_label()->GetText()) << step.clock;
  }
  // A stop resets the bar.
  rig_.manager()->Stop();
  rig_.Settle();
  EXPECT_EQ(L"00:00", panel_->elapsed_label()->GetText());
  EXPECT_EQ(L"00:00", panel_->total_label()->GetText());
  EXPECT_FALSE(panel_->progress_bar()->IsEnabled(false));
}

TEST_F(PlayControlPanelTest, ReleasingAStoppedBarStartsTheSongThereAfter) {
  Show();
  rig_.core()->TakeCalls();
  Click(panel_->progress_bar(), 60);  // 99 s.
  const Calls calls = rig_.core()->TakeCalls();
  // The open comes first: a seek before it would be lost to the open.
  const auto open = std::find_if(
      calls.begin(), calls.end(),
      [](const std::string& call) { return call.compare(0, 5, "open ") == 0; });
  const auto seek = std::find(calls.begin(), calls.end(), "seek 990000000");
  ASSERT_NE(calls.end(), seek) << testing::PrintToString(calls);
  EXPECT_LT(open, seek) << testing::PrintToString(calls);
  EXPECT_EQ(1, Playing());
}

TEST_F(PlayControlPanelTest, ARadioQueueChangesTheBar) {
  Show();
  panel_->OnPlayQueueChanged(7, 1);
  EXPECT_FALSE(panel_->prev_button()->IsEnabled(false));
  EXPECT_FALSE(panel_->play_order_button()->IsEnabled(false));
  EXPECT_FALSE(panel_->playing_list_switch()->IsVisible());
  EXPECT_FALSE(panel_->song_count_label()->IsVisible());
  EXPECT_TRUE(panel_->back_button()->IsVisible());
  panel_->OnPlayQueueChanged(0, 0);
  EXPECT_TRUE(panel_->prev_button()->IsEnabled(false));
  EXPECT_FALSE(panel_->back_button()->IsVisible());

  const struct {
    int count;
    const wchar_t* text;
  } counts[] = {{0, L"0"}, {999, L"999"}, {1000, L"999+"}};
  for (const auto& c : counts) {
    panel_->SetSongNum(c.count);
    EXPECT_EQ(c.text, panel_->song_count_label()->GetText());
  }
}

// The count follows the playing list at the end of each operation on it,
// and only on it.
TEST_F(PlayControlPanelTest, TheSongCountFollowsThePlayingList) {
  Show();
  const long kPlaying = PlaylistManager::kPlayingListId;
  const struct {
    const char* name;
    void (PlaylistObserverWrapper::*notify)(long, long, OperationStep);
    long list_id;
    OperationStep step;
    int count;
    const wchar_t* shown;
  } cases[] = {
      {"loaded", &PlaylistObserverWrapper::NotifySongItemLoaded, kPlaying,
       kOperationEnd, 3, L"3"},
      {"an item alone changes nothing",
       &PlaylistObserverWrapper::NotifySongItemAdded, kPlaying, kOperationItem,
       4, L"3"},
      {"added", &PlaylistObserverWrapper::NotifySongItemAdded, kPlaying,
       kOperationEnd, 1200, L"999+"},
      {"another list's add", &PlaylistObserverWrapper::NotifySongItemAdded, 5,
       kOperationEnd, 7, L"999+"},
      {"deleted", &PlaylistObserverWrapper::NotifySongItemDeleted, kPlaying,
       kOperationEnd, 2, L"2"},
      {"cleared", &PlaylistObserverWrapper::NotifySongItemDeleted, kPlaying,
       kOperationCleared, 0, L"0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    playing_count_ = c.count;
    ((*notifier_).*c.notify)(c.list_id, -1, c.step);
    PumpMessages();
    EXPECT_EQ(c.shown, panel_->song_count_label()->GetText());
  }
}

// A length learnt after the song became current (its tags, its address's
// answer, the player's own) reaches the bar, which can then be sought.
TEST_F(PlayControlPanelTest, ALengthLearntLaterReachesTheBar) {
  rig_.songs()->FindSongItem(1)->EndTime = 0;
  Show();
  EXPECT_EQ(L"00:00", panel_->total_label()->GetText());
  rig_.songs()->FindSongItem(1)->EndTime = 200000;
  // Another field's change reads nothing.
  notifier_->OnSongItemUpdated(1, kSongFieldTitle);
  PumpMessages();
  EXPECT_EQ(L"00:00", panel_->total_label()->GetText());
  // Any song's length change reads the playing song's.
  notifier_->OnSongItemUpdated(2, kSongFieldEndTime);
  PumpMessages();
  EXPECT_EQ(L"03:20", panel_->total_label()->GetText());
  EXPECT_EQ(200000, panel_->progress_bar()->maximum());
  Click(panel_->play_pause_button());
  Progress(100000);
  EXPECT_EQ(100000, panel_->progress_bar()->position());
}

// Removing the playing song, or emptying the list, while the list plays
// stops it with no current song; a radio channel plays on.
TEST_F(PlayControlPanelTest, ThePlayingSongLeavingTheListStopsIt) {
  const long kPlaying = PlaylistManager::kPlayingListId;
  const struct {
    const char* name;
    bool radio;
    long song_id;
    OperationStep step;
    int count;
    bool stops;
  } cases[] = {
      {"the playing row", false, 1, kOperationItem, 2, true},
      {"another row", false, 2, kOperationItem, 2, false},
      {"the last row", false, -1, kOperationEnd, 0, true},
      {"rows left", false, -1, kOperationEnd, 2, false},
      {"cleared", false, -1, kOperationCleared, 0, true},
      {"the playing row under a channel", true, 1, kOperationItem, 2, false},
      {"cleared under a channel", true, -1, kOperationCleared, 0, false},
  };
  Show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<PlayQueue> queue;
    if (c.radio) {
      queue = std::make_shared<BarChannelQueue>();
    } else {
      auto list = std::make_shared<SongListQueue>(0);
      list->SetSongs({1, 2, 3});
      queue = list;
    }
    rig_.manager()->SetPlayQueue(queue);
    rig_.manager()->PlaySong(1);
    rig_.Settle();
    ASSERT_EQ(kPlayStatePlaying, rig_.manager()->GetPlayState());
    playing_count_ = c.count;
    notifier_->NotifySongItemDeleted(kPlaying, c.song_id, c.step);
    PumpMessages();
    rig_.Settle();
    EXPECT_EQ(c.stops ? -1 : 1, Playing());
    EXPECT_EQ(c.stops, rig_.manager()->GetPlayState() == kPlayStateStopped);
  }
}

// The cached part of the playing song is drawn as it grows; other songs'
// caches and impossible shares are not.
TEST_F(PlayControlPanelTest, TheCachedPartOfThePlayingSongIsDrawn) {
  Show();
  auto playing = std::make_shared<DownloadTask>(1, 0, nullptr, nullptr);
  auto other = std::make_shared<DownloadTask>(2, 0, nullptr, nullptr);
  velk_ui::TrackBarControl* bar = panel_->progress_bar();
  panel_->OnCaching(playing, 25);
  EXPECT_EQ(kSongLength / 4, bar->cache_position());
  panel_->OnCaching(other, 50);
  panel_->OnCaching(playing, 101);
  EXPECT_EQ(kSongLength / 4, bar->cache_position());
  // At the end, the share the task holds: from its start offset on.
  playing->FileSize = 1000;
  playing->StartOffset = 200;
  playing->Size = 300;
  panel_->OnCacheEnd(playing, kDownloadFailed);
  EXPECT_EQ(kSongLength / 4, bar->cache_position());
  panel_->OnCacheEnd(playing, kDownloadSucceeded);
  EXPECT_EQ(kSongLength / 2, bar->cache_position());
}

// The play bar's button and the desktop lyric bar's toggle the one shared
// way, on the player the program plays with: a playing song pauses, a paused
// one resumes, one still opening is left alone.
TEST_F(PlayControlPanelTest, EveryPlayButtonTogglesTheSharedWay) {
  Show();
  const DesktopLyricActions lyric_bar =
      DesktopLyricActions::Program(nullptr, nullptr);
  const struct {
    const char* name;
    std::function<void()> press;
  } buttons[] = {
      {"play bar", [this] { Click(panel_->play_pause_button()); }},
      {"lyric bar", [&lyric_bar] { lyric_bar.play_pause(); }},
  };
  for (const auto& button : buttons) {
    SCOPED_TRACE(button.name);
    rig_.core()->set_auto_answer(true);
    rig_.manager()->PlaySong(1);
    rig_.Settle();
    ASSERT_EQ(kPlayStatePlaying, rig_.manager()->GetPlayState());
    button.press();
    rig_.Settle();
    EXPECT_EQ(kPlayStatePaused, rig_.manager()->GetPlayState());
    button.press();
    rig_.Settle();
    EXPECT_EQ(kPlayStatePlaying, rig_.manager()->GetPlayState());

    rig_.core()->set_auto_answer(false);
    rig_.manager()->PlaySong(2);
    rig_.Settle();
    ASSERT_EQ(kPlayStateOpening, rig_.manager()->GetPlayState());
    rig_.core()->TakeCalls();
    button.press();
    rig_.Settle();
    EXPECT_EQ(Calls{}, rig_.core()->TakeCalls());
  }
}

// Back from a channel: only after an OK, the list is the queue again and
// its first song plays.
TEST_F(PlayControlPanelTest, TheBackButtonRestoresTheListQueue) {
  auto list = std::make_shared<SongListQueue>(0);
  list->SetSongs({2, 3});
  state_->SetPlayinglistQueue(list);
  Show();
  auto channel = std::make_shared<BarChannelQueue>();
  rig_.manager()->SetPlayQueue(channel);
  rig_.Settle();
  panel_->OnPlayQueueChanged(7, 1);
  answer_ = 2;
  Click(panel_->back_button());
  EXPECT_EQ(channel.get(), rig_.manager()->GetPlayQueue().get());
  answer_ = 1;
  Click(panel_->back_button());
  EXPECT_EQ(list.get(), rig_.manager()->GetPlayQueue().get());
  EXPECT_EQ(2, Playing());
}

}  // namespace
