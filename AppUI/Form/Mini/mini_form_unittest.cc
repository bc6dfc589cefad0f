// The mini player on the headless screen with the program's skin, over a
// real song library and playing list: its first place and the place it
// keeps, the controls under the mouse and the lyric three seconds after it
// left (the list folding up, unless a row's menu is open), the list's fold
// changing the window's height, the song line and the painter's texts.

#include "AppUI/Form/Mini/mini_form.h"

#include <memory>
#include <string>
#include <vector>

#include "AppControl/play_state/play_state_helper.h"
#include "AppUI/Form/Mini/mini_playing_music_list_panel.h"
#include "AppUI/Form/lyric_painter.h"
#include "AppUI/ListPanelBase/ListAdapter/playinglist_data_adapter.h"
#include "AppUI/ListPanelBase/song_list_test_util.h"
#include "core/Config/config_ex.h"
#include "core/playcontrol/song_list_queue.h"
#include "core/playlist/playlist_manager.h"
#include "gtest/gtest.h"
#include "platform/headless.h"
#include "support/display_backend.h"
#include "support/pump_messages.h"
#include "support/screenshot.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/buttons/check_box_button.h"
#include "ui_framework/widgets/label/label.h"

namespace {

const RECT kWork = {0, 0, 1920, 1040};

class MiniFormTest : public list_test::SongListTest {
 protected:
  MiniFormTest() {
    manager_.Load(L"" QIRVO_SKIN_PACKAGE);
    manager_.ApplyRootAttributes();
    config()->Load(folder_.WidePath("qirvo.ini"));
    songs_ = AddSongFiles({L"夏夜晚风", L"河边的小路", L"Paper Boats"});
    playing_list_ =
        std::make_shared<PlayinglistDataAdapter>(library_.services());
    sources_.playing_song = [this] { return player_->GetPlayingSong(); };
    sources_.lyric_state = [](long) { return 0; };
    sources_.lyric = [](long) { return std::shared_ptr<qirvo::Lyric>(); };
    actions_.show_normal = [this] { calls_.push_back("normal"); };
    actions_.close_main = [this] { calls_.push_back("close"); };
    actions_.close_selection = [] { return 1; };
  }
  ~MiniFormTest() override {
    form_.reset();
    Settle({playing_list_.get()});
  }

  static ConfigEx* config() { return ConfigEx::GetInstance(); }

  // As the holder makes it, then shown as the main window's switch does.
  void Make() {
    form_ = std::make_unique<MiniForm>(services_, playing_list_, config(),
                                       sources_, actions_);
    ASSERT_TRUE(form_->Create(nullptr));
    form_->ApplyLyricStyle();
    form_->ShowWindow(true, false);
    Settle({playing_list_.get()});
  }
  // The songs on the playing list, the first one current.
  void Play() {
    library_.lists()->AddSong(0, songs_, SongSource());
    Settle({playing_list_.get()});
    auto queue = std::make_shared<SongListQueue>(0);
    queue->SetSongs(songs_);
    player_->SetPlayQueue(queue);
    player_->SetWillPlaySong(songs_[0], 0);
    Settle({playing_list_.get()});
  }
  RECT WindowRect() const {
    RECT rect = {};
    GetWindowRect(form_->GetHwnd(), &rect);
    return rect;
  }
  int Height() const {
    const RECT rect = WindowRect();
    return rect.bottom - rect.top;
  }
  bool ListShown() const { return form_->panel()->list()->IsVisible(); }
  bool ControlsShown() const {
    return form_->panel()->prev_button()->IsVisible();
  }
  void Advance(DWORD ms) {
    PlatformAdvanceClock(ms);
    Settle({playing_list_.get()});
    library_.main_loop().RunAllPending();
    velk_ui::PumpMessages();
  }
  std::string Keep(const std::string& name) {
    velk_ui::PumpMessages();
    const RECT area = WindowRect();
    std::vector<DWORD> pixels(static_cast<size_t>(area.right - area.left) *
                              (area.bottom - area.top));
    if (!PlatformHeadlessReadScreen(&area, pixels.data()))
      return std::string();
    return test_support::KeepScreenshot(
        area, std::vector<uint32_t>(pixels.begin(), pixels.end()), name);
  }

  std::vector<long> songs_;
  std::shared_ptr<PlayinglistDataAdapter> playing_list_;
  velk_ui::LyricSources sources_;
  MiniPlayingListPanel::Actions actions_;
  std::unique_ptr<MiniForm> form_;
};

TEST_F(MiniFormTest, FirstStandsTopRightThenWhereItWasLeft) {
  Make();
  RECT rect = WindowRect();
  EXPECT_EQ(kWork.right - MiniForm::kCornerMargin, rect.right);
  EXPECT_EQ(kWork.top + MiniForm::kCornerMargin, rect.top);
  // Idle: the list folded, the controls shown, the slogan in the song line.
  EXPECT_FALSE(ListShown());
  EXPECT_TRUE(ControlsShown());
  EXPECT_EQ(L"好音质 Qirvo", form_->panel()->song_line()->GetText());
  EXPECT_FALSE(Keep("mini_idle.png").empty());

  const int width = rect.right - rect.left;
  const RECT moved = {400, 300, 400 + width, 300 + Height()};
  form_->SetBounds(&moved);
  velk_ui::PumpMessages();
  // Moves while hidden are not remembered.
  form_->SetVisible(false);
  const RECT hidden = {10, 10, 10 + width, 10 + Height()};
  form_->SetBounds(&hidden);
  velk_ui::PumpMessages();
  const ConfigRect stored = config()->GetRect(kConfigMiniWindowPosition);
  EXPECT_EQ(400, stored.left);
  EXPECT_EQ(300, stored.top);

  form_.reset();
  Make();
  rect = WindowRect();
  EXPECT_EQ(400, rect.left);
  EXPECT_EQ(300, rect.top);
}

TEST_F(MiniFormTest, UnfoldingTheListGrowsTheWindowOnce) {
  Make();
  const int folded = Height();
  const int list_height = form_->panel()->list()->GetHeight();
  ASSERT_GT(list_height, 0);
  EXPECT_TRUE(config()->GetBool(kConfigMiniWindowShowList));
  EXPECT_TRUE(form_->panel()->ShowList(true));
  velk_ui::PumpMessages();
  EXPECT_EQ(folded + list_height, Height());
  // Opened once, it no longer unfolds by itself at the next start.
  EXPECT_FALSE(config()->GetBool(kConfigMiniWindowShowList));
  EXPECT_EQ(L"隐藏播放列表", form_->panel()->show_list_box()->tooltip());
  EXPECT_FALSE(form_->panel()->ShowList(false));
  velk_ui::PumpMessages();
  EXPECT_EQ(folded, Height());
  EXPECT_EQ(L"显示播放列表", form_->panel()->show_list_box()->tooltip());
}

TEST_F(MiniFormTest, TheLyricReturnsThreeSecondsAfterTheMouseLeft) {
  Make();
  Play();
  ASSERT_NE(-1, player_->GetPlayingSong());
  EXPECT_EQ(L"夏夜晚风 - Singer", form_->panel()->song_line()->GetText());
  EXPECT_EQ(3, form_->panel()->list()->GetTreeView()->GetChildCount(nullptr));

  form_->OnMouseEnterWindow();
  EXPECT_TRUE(ControlsShown());
  EXPECT_FALSE(form_->painter()->IsVisible());
  form_->panel()->ShowList(true);
  velk_ui::PumpMessages();
  EXPECT_FALSE(Keep("mini_controls_list.png").empty());

  form_->OnMouseLeaveWindow();
  EXPECT_FALSE(ControlsShown());
  // The delay runs on the loop's clock, which also moves with real time:
  // only its end is waited for.
  EXPECT_TRUE(form_->switch_back_pending());
  EXPECT_TRUE(ListShown());
  Advance(MiniForm::kSwitchBackDelay * 1000);
  EXPECT_FALSE(ListShown());
  EXPECT_TRUE(form_->painter()->IsVisible());

  // While a row's menu runs the window keeps its list.
  form_->panel()->ShowList(true);
  form_->panel()->set_menu_open(true);
  form_->OnMouseLeaveWindow();
  Advance(3000);
  EXPECT_TRUE(ListShown());
  form_->panel()->set_menu_open(false);
}

TEST_F(MiniFormTest, ButtonsAndTexts) {
  Make();
  MiniPlayingListPanel* panel = form_->panel();
  PlatformHeadlessMouseMove(0, 0);
  velk_ui::PumpMessages();
  POINT at = {panel->close_button()->GetWidth() / 2,
              panel->close_button()->GetHeight() / 2};
  panel->close_button()->ClientToScreen(&at);
  PlatformHeadlessClick(at.x, at.y, VK_LBUTTON);
  velk_ui::PumpMessages();
  // Close selection 1 quits: the tip says so.
  EXPECT_EQ(L"退出", panel->close_button()->tooltip());
  at = POINT{panel->normal_button()->GetWidth() / 2,
             panel->normal_button()->GetHeight() / 2};
  panel->normal_button()->ClientToScreen(&at);
  PlatformHeadlessClick(at.x, at.y, VK_LBUTTON);
  velk_ui::PumpMessages();
  EXPECT_EQ((std::vector<std::string>{"close", "normal"}), Take());

  velk_ui::LyricPainter* painter = form_->painter();
  form_->OnWillPlayStream(songs_[0]);
  EXPECT_EQ(L"正在连接...", painter->tip_text());
  form_->OnBufferingTimeOut(songs_[0]);
  EXPECT_EQ(L"缓冲歌曲超时", painter->tip_text());
  // Lyric work of the search dialog or of another song is not shown.
  form_->OnLyricSearchBegin(songs_[0], false);
  EXPECT_EQ(L"缓冲歌曲超时", painter->tip_text());
  form_->OnStopped(songs_[0]);
  EXPECT_EQ(L"好音质 Qirvo", painter->tip_text());
  EXPECT_FLOAT_EQ(13, painter->played_size());
  EXPECT_TRUE(painter->plain_text());
}

class MiniFormOnEachBackend
    : public MiniFormTest,
      public testing::WithParamInterface<test_support::DisplayBackend> {};

// A person's mouse over the window brings the controls; leaving it starts
// the way back to the lyric.
TEST_P(MiniFormOnEachBackend, TheMouseBringsTheControls) {
  test_support::RunOnDisplayBackend(GetParam(), {}, [this] {
    Make();
    Play();
    ASSERT_TRUE(test_support::PumpMessagesUntil(
        [this] { return IsWindowVisible(form_->GetHwnd()); }));
    form_->OnSwitchBackTimer();
    EXPECT_FALSE(ControlsShown());
    const RECT rect = WindowRect();
    test_support::Person person;
    person.MoveTo(rect.left - 40, rect.top + 20);
    person.MoveTo(rect.left + 30, rect.top + 20);
    EXPECT_TRUE(test_support::PumpMessagesUntil(
        [this] { return ControlsShown() && !form_->painter()->IsVisible(); }));
    // The X display does not yet tell this window that the pointer left
    // it; the leave is checked where it arrives.
    if (GetParam() == test_support::DisplayBackend::kHeadless) {
      person.MoveTo(rect.right + 60, rect.top + 20);
      EXPECT_TRUE(test_support::PumpMessagesUntil(
          [this] { return !ControlsShown() && form_->switch_back_pending(); }));
    }
    form_.reset();
  });
}

INSTANTIATE_TEST_SUITE_P(
    ,
    MiniFormOnEachBackend,
    testing::Values(test_support::DisplayBackend::kHeadless,
                    test_support::DisplayBackend::kX11),
    test_support::DisplayBackendName);

}  // namespace
