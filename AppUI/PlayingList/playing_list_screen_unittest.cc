// The playing list's pop-up in the program's skin under a person's hands,
// on the headless screen and on a real X display: the play bar's switcher
// opens it over the bar with the current song marked, and a click on the
// main window outside it closes it. What the screen showed is kept as a
// picture (QIRVO_SCREENSHOT_DIR).

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AppControl/play_state/play_state_helper.h"
#include "AppUI/ListPanelBase/ListAdapter/list_adapter_test_util.h"
#include "AppUI/ListPanelBase/ListAdapter/playinglist_data_adapter.h"
#include "AppUI/PlayControlPanel/play_control_panel.h"
#include "AppUI/PlayingList/playing_list_panel.h"
#include "AppUI/PlayingList/playinglist_form.h"
#include "core/playcontrol/play_manager.h"
#include "core/playcontrol/song_center_lookup.h"
#include "gtest/gtest.h"
#include "platform/headless.h"
#include "support/display_backend.h"
#include "support/player_without_core.h"
#include "support/screenshot.h"
#include "ui_framework/core/windows/form.h"
#include "ui_framework/core/windows/ui_shutdown.h"
#include "ui_framework/widgets/buttons/check_box_button.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

using test_support::DisplayBackend;
using test_support::Person;

// Where the play bar's window stands on the 1024x768 screen: low enough
// for the pop-up above it.
const RECT kBarWindow = {0, 560, 1000, 680};
// The skin's colours: panels on the surface over the window's own.
const uint32_t kBarSurface = 0x1C1F26;
const uint32_t kBarWindowColour = 0x15171C;

POINT PlayingListScreenPoint(velk_ui::Control* control, int x, int y) {
  POINT point = {x, y};
  control->ClientToScreen(&point);
  return point;
}

// Whether some pixel has the skin's accent hue (0x1DB9A0), in which the
// playing song's name is drawn; its glyphs' edges blend into the row.
bool HasAccent(const std::vector<uint32_t>& pixels) {
  for (uint32_t pixel : pixels) {
    const int r = (pixel >> 16) & 0xFF;
    const int g = (pixel >> 8) & 0xFF;
    const int b = pixel & 0xFF;
    if (g > 0x90 && g > r + 0x60 && b > r + 0x40)
      return true;
  }
  return false;
}

// The play bar alone in the skin's "PlayBarGallery" with the pop-up over
// it, over a song library whose playing list holds a, b and c.
class PlayingListScreen {
 public:
  PlayingListScreen()
      : lookup_(library_.songs()),
        playing_(std::make_unique<test_support::PlayerWithoutCore>(&lookup_)),
        player_(playing_->player()),
        state_(playing_->state()) {
    library_.set_player(player_);
    adapter_ = std::make_shared<PlayinglistDataAdapter>(library_.services());
    songs_ = {library_.AddSong({L"a", L"Singer", L"", L"/none/a.mp3"}),
              library_.AddSong({L"b", L"Singer", L"", L"/none/b.mp3"}),
              library_.AddSong({L"c", L"Singer", L"", L"/none/c.mp3"})};
    library_.AddToList(0, songs_);
    player_->SetPlayQueue(std::shared_ptr<PlayQueue>(adapter_, adapter_.get()));

    PlayControlPanel::Services bar;
    bar.player = player_;
    bar.songs = &lookup_;
    bar.state = state_;
    bar.adapter = adapter_;
    bar.show_playinglist_popup = [this] {
      ++opened_;
      PlayinglistForm::ShowOver(popup_.get(), bar_);
    };
    bar_ = new PlayControlPanel(bar);
    bar_->set_element_name("PlayControlPanel");
    form_ = std::make_unique<velk_ui::Form>();
    form_->set_element_name("PlayBarGallery");
    form_->DisableMaximize();
    form_->AddChild(bar_);
    player_->observers.AddObserver(bar_);
    shown_ = form_->Create(nullptr);
    if (!shown_)
      return;
    form_->SetBounds(&kBarWindow);
    form_->ShowWindow(true, false);

    SongListServices services;
    services.adapters = library_.services();
    services.state = state_;
    std::shared_ptr<PlayinglistDataAdapter> adapter = adapter_;
    auto panel = std::make_unique<PlayingListPanel>(
        services, [adapter] { return adapter; });
    list_ = panel.get();
    panel->ShowPlaylist(0);
    popup_ = std::make_unique<PlayinglistForm>(
        std::move(panel), PlayinglistForm::Hooks::ForPlayBar(bar_));
    shown_ = popup_->Create(form_->GetHwnd());
    player_->SetWillPlaySong(songs_[1], 0);
    Settle();
  }
  ~PlayingListScreen() {
    player_->observers.RemoveObserver(bar_);
    popup_.reset();
    form_.reset();
    adapter_.reset();
    playing_.reset();
    skin_.reset();
    velk_ui::UiShutdown();
  }

  void Settle() {
    library_.Settle({adapter_.get()});
    velk_ui::PumpMessages();
  }

  bool shown() const { return shown_; }
  PlayControlPanel* bar() { return bar_; }
  PlayinglistForm* popup() { return popup_.get(); }
  PlayingListPanel* list() { return list_; }
  velk_ui::Form* form() { return form_.get(); }
  int opened() const { return opened_; }

 private:
  std::unique_ptr<test_support::ProgramSkin> skin_ =
      std::make_unique<test_support::ProgramSkin>();
  list_test::SongLibrary library_;
  SongCenterLookup lookup_;
  std::unique_ptr<test_support::PlayerWithoutCore> playing_;
  PlayManager* player_;     // The player's.
  PlayStateHelper* state_;  // The player's.
  std::shared_ptr<PlayinglistDataAdapter> adapter_;
  std::vector<long> songs_;
  std::unique_ptr<velk_ui::Form> form_;
  PlayControlPanel* bar_ = nullptr;   // Owned by the form.
  PlayingListPanel* list_ = nullptr;  // Owned by the pop-up.
  std::unique_ptr<PlayinglistForm> popup_;
  int opened_ = 0;
  bool shown_ = false;
};

class PlayingListScreenTest : public testing::TestWithParam<DisplayBackend> {};

TEST_P(PlayingListScreenTest, TheSwitcherOpensItMarkedAndAClickOutsideCloses) {
  std::ostringstream backend;
  test_support::PrintTo(GetParam(), &backend);
  const std::string picture_name =
      "playing_list_popup_" + backend.str() + ".png";
  test_support::RunOnDisplayBackend(GetParam(), {}, [picture_name] {
    PlayingListScreen screen;
    ASSERT_TRUE(screen.shown());
    Person person;
    velk_ui::CheckBoxButton* switcher = screen.bar()->playing_list_switch();
    const POINT on_switcher = PlayingListScreenPoint(
        switcher, switcher->GetWidth() / 2, switcher->GetHeight() / 2);
    // Above the bar in the gallery's empty strip.
    const POINT outside = PlayingListScreenPoint(screen.form(), 200, 8);

    velk_ui::NestedLoopStepper stepper;
    RECT popup_rect = {};
    int switcher_state = -1;
    velk_ui::ExtTreeNode* marked = nullptr;
    std::string picture;
    stepper.When(
        [&screen] {
          return screen.popup()->popup_running() &&
                 IsWindowVisible(screen.popup()->GetHwnd());
        },
        [&] {
          GetWindowRect(screen.popup()->GetHwnd(), &popup_rect);
          switcher_state = switcher->check_state();
          marked =
              screen.list()->playing_mark()->GetPlayingNameLabel()->parent() ==
                      nullptr
                  ? nullptr
                  : screen.list()->GetTreeView()->GetChildNode(nullptr, 1);
          std::vector<uint32_t> seen = test_support::AwaitScreenArea(
              popup_rect, [](const std::vector<uint32_t>& pixels) {
                return HasAccent(pixels);
              });
          EXPECT_TRUE(HasAccent(seen));
          picture =
              test_support::KeepScreenshot(popup_rect, seen, picture_name);
          person.Click(outside.x, outside.y);
        });
    person.Click(on_switcher.x, on_switcher.y);
    ASSERT_TRUE(velk_ui::PumpUntil([&] {
      return stepper.done() && !IsWindowVisible(screen.popup()->GetHwnd());
    }));
    EXPECT_EQ(1, screen.opened());
    EXPECT_FALSE(picture.empty());
    EXPECT_EQ(velk_ui::CheckBoxButton::kFull, switcher_state);
    EXPECT_EQ(velk_ui::CheckBoxButton::kClear, switcher->check_state());
    // Its bottom-right corner on the bar's top-right corner.
    const POINT bar_corner =
        PlayingListScreenPoint(screen.bar(), screen.bar()->GetWidth(), 0);
    EXPECT_EQ(bar_corner.x, popup_rect.right);
    EXPECT_EQ(bar_corner.y, popup_rect.bottom);
    // The current song's row holds the mark.
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked,
              screen.list()->playing_mark()->GetPlayingNameLabel()->parent());
  });
}

// The bar is a panel on the surface; the gallery's strip above it keeps
// the window's colour.
TEST(PlayBarLookTest, TheBarLiesOnTheSurface) {
  test_support::RunOnDisplayBackend(DisplayBackend::kHeadless, {}, [] {
    PlayingListScreen screen;
    ASSERT_TRUE(screen.shown());
    PlayControlPanel* bar = screen.bar();
    const POINT blank = PlayingListScreenPoint(bar, 8, bar->GetHeight() / 2);
    EXPECT_EQ(kBarSurface,
              test_support::AwaitScreenPixel(blank.x, blank.y, kBarSurface));
    const POINT above = PlayingListScreenPoint(screen.form(), 200, 8);
    EXPECT_EQ(kBarWindowColour, test_support::AwaitScreenPixel(
                                    above.x, above.y, kBarWindowColour));
  });
}

INSTANTIATE_TEST_SUITE_P(,
                         PlayingListScreenTest,
                         testing::Values(DisplayBackend::kHeadless,
                                         DisplayBackend::kX11),
                         test_support::DisplayBackendName);

}  // namespace
