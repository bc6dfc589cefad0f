// The local music panel of the program's skin under a person's hands, on
// the headless screen and on a virtual X display: a folder added through
// the guide's button shows its songs, the singer view groups them, the
// quick search filters as the person types, a double click asks to play
// the song, and Delete asks through the skinned message box before the row
// goes. What the screen showed is kept as a picture.

#include <stdio.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AppControl/play_state/play_state_helper.h"
#include "AppUI/Form/common_form_panel_base.h"
#include "AppUI/Form/form_test_util.h"
#include "AppUI/Form/message_box_window.h"
#include "AppUI/ListPanelBase/local_music_panel.h"
#include "AppUI/ListPanelBase/song_list_test_util.h"
#include "core/playcontrol/play_manager.h"
#include "core/playcontrol/song_center_lookup.h"
#include "core/songcenter/local_music_file_tool.h"
#include "gtest/gtest.h"
#include "support/display_backend.h"
#include "support/player_without_core.h"
#include "support/temp_folder.h"
#include "ui_framework/core/windows/form.h"
#include "ui_framework/core/windows/modal_loop.h"
#include "ui_framework/core/windows/ui_shutdown.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

using test_support::DisplayBackend;
using test_support::Person;

POINT Middle(velk_ui::Control* control) {
  POINT point = {control->GetWidth() / 2, control->GetHeight() / 2};
  control->ClientToScreen(&point);
  return point;
}

POINT InRow(velk_ui::ExtTreeView* tree, velk_ui::ExtTreeNode* row) {
  RECT bounds = row->GetBounds();
  POINT point = {200, (bounds.top + bounds.bottom) / 2};
  tree->ClientToScreen(&point);
  return point;
}

// Waits until the screen shows |control| drawn (a display maps and paints
// a window some time after it is shown).
bool Drawn(velk_ui::Control* control) {
  POINT top_left = {0, 0};
  control->ClientToScreen(&top_left);
  const RECT area = {top_left.x, top_left.y, top_left.x + control->GetWidth(),
                     top_left.y + control->GetHeight()};
  auto varied = [](const std::vector<uint32_t>& pixels) {
    for (uint32_t pixel : pixels) {
      if (pixel != pixels.front())
        return true;
    }
    return false;
  };
  return varied(test_support::AwaitScreenArea(area, varied));
}

class Relay : public ScanLocalFileNotify {
 public:
  explicit Relay(std::function<void(const std::wstring&)> found)
      : found_(std::move(found)) {}
  void OnFileFound(const std::wstring& path) override { found_(path); }
  void OnScanEnd() override { ended = true; }
  std::atomic<bool> ended{false};

 private:
  std::function<void(const std::wstring&)> found_;
};

// The panel alone in the skin's "LocalMusicGallery", over a song library
// of its own.
class LocalMusicScreen {
 public:
  LocalMusicScreen()
      : lookup_(library_.songs()),
        playing_(std::make_unique<test_support::PlayerWithoutCore>(&lookup_)),
        player_(playing_->player()),
        state_(playing_->state()) {
    library_.set_player(player_);
    for (const char* name : {"Apple.mp3", "Berry.mp3", "Cherry.flac"}) {
      FILE* file = fopen(music_.Path(name).c_str(), "wb");
      fputs("not really music", file);
      fclose(file);
    }
    SongListServices services;
    services.adapters = library_.services();
    services.state = state_;
    services.add_to_playing_list = [this](const std::vector<long>& ids,
                                          const SongSource&, bool, bool) {
      played_.insert(played_.end(), ids.begin(), ids.end());
    };
    services.choose_folder = [this](velk_ui::Window*) {
      return test_support::Wide(music_.path());
    };
    SongItemCenter* songs = library_.songs();
    services.scan_folder = [songs](
                               const std::wstring& folder,
                               std::function<void(const std::wstring&)> found) {
      LocalMusicFileTool tool(LocalMusicFileTool::DriveLayout(), songs,
                              nullptr);
      auto relay = std::make_shared<Relay>(std::move(found));
      tool.ScanDirectories(folder, relay);
      velk_ui::PumpUntil([&relay] { return relay->ended.load(); });
    };
    // The program's question, with the person's answer.
    services.ask = [this](const std::wstring& question) {
      MessageBoxWindow box(question, L"提示", MessageBoxWindow::kOkCancel);
      if (!box.Create(form_->GetHwnd()))
        return 2;
      asked_ = true;
      box_ = &box;
      const int answer = velk_ui::RunModal(&box);
      box_ = nullptr;
      return answer;
    };
    form_ = std::make_unique<velk_ui::Form>();
    form_->set_element_name("LocalMusicGallery");
    form_->DisableMaximize();
    panel_ = new LocalMusicPanel(services);
    form_->AddChild(panel_);
    shown_ = form_->Create(nullptr);
    if (shown_)
      form_->ShowWindow(true, false);
  }
  ~LocalMusicScreen() {
    form_.reset();
    velk_ui::PumpMessages();
    library_.set_player(nullptr);
    playing_.reset();
    velk_ui::UiShutdown();
    skin_.reset();
  }

  // Pumps the window and runs the library's work until |done|.
  bool PumpUntil(const std::function<bool()>& done) {
    return velk_ui::PumpUntil([this, &done] {
      library_.Settle(panel_->adapters());
      return done();
    });
  }
  size_t Roots() { return panel_->GetTreeView()->roots().size(); }
  bool FirstIsGroup() {
    auto* row = dynamic_cast<LocallistTreeNode*>(
        panel_->GetTreeView()->GetChildNode(nullptr, 0));
    return row && row->is_group();
  }

  bool shown() const { return shown_; }
  LocalMusicPanel* panel() const { return panel_; }
  velk_ui::Form* form() const { return form_.get(); }
  const std::vector<long>& played() const { return played_; }
  bool asked() const { return asked_; }
  // The question on the screen, or null.
  MessageBoxWindow* box() const { return box_; }

 private:
  std::unique_ptr<test_support::ProgramSkin> skin_ =
      std::make_unique<test_support::ProgramSkin>();
  list_test::SongLibrary library_;
  SongCenterLookup lookup_;
  std::unique_ptr<test_support::PlayerWithoutCore> playing_;
  PlayManager* player_;     // The player's.
  PlayStateHelper* state_;  // The player's.
  test_support::TempFolder music_;
  std::unique_ptr<velk_ui::Form> form_;
  LocalMusicPanel* panel_ = nullptr;  // Owned by the form.
  std::vector<long> played_;
  bool asked_ = false;
  bool shown_ = false;
  MessageBoxWindow* box_ = nullptr;
};

class LocalMusicScreenTest : public testing::TestWithParam<DisplayBackend> {};

TEST_P(LocalMusicScreenTest, APersonAddsAFolderGroupsSearchesPlaysDeletes) {
  std::ostringstream backend;
  test_support::PrintTo(GetParam(), &backend);
  const std::string suffix = "_" + backend.str() + ".png";
  test_support::RunOnDisplayBackend(GetParam(), {}, [suffix] {
    LocalMusicScreen screen;
    ASSERT_TRUE(screen.shown());
    LocalMusicPanel* panel = screen.panel();
    velk_ui::ExtTreeView* tree = panel->GetTreeView();
    Person person;

    // The guide's folder button: the folder's three songs.
    ASSERT_TRUE(panel->guide()->IsVisible());
    EXPECT_TRUE(Drawn(panel->guide()->add_folder_button()));
    POINT at = Middle(panel->guide()->add_folder_button());
    person.Click(at.x, at.y);
    ASSERT_TRUE(screen.PumpUntil([&] { return screen.Roots() == 3; }));
    EXPECT_FALSE(panel->guide()->IsVisible());

    // By singer: one group of songs without a singer.
    at = Middle(panel->radio(1));
    person.Click(at.x, at.y);
    ASSERT_TRUE(screen.PumpUntil([&] { return screen.FirstIsGroup(); }));
    EXPECT_EQ(1u, screen.Roots());

    // The quick search as typed, and back to the grouping once emptied.
    at = Middle(panel->search_box());
    person.Click(at.x, at.y);
    person.Type(L"err");
    ASSERT_TRUE(screen.PumpUntil(
        [&] { return screen.Roots() == 2 && !screen.FirstIsGroup(); }));
    person.Type(L"y");
    ASSERT_TRUE(screen.PumpUntil([&] { return screen.Roots() == 2; }));
    for (int i = 0; i < 4; ++i) {
      person.Key(VK_BACK, true);
      person.Key(VK_BACK, false);
    }
    ASSERT_TRUE(screen.PumpUntil([&] { return screen.FirstIsGroup(); }));

    // The plain list: a double click asks to play the song.
    at = Middle(panel->radio(0));
    person.Click(at.x, at.y);
    ASSERT_TRUE(screen.PumpUntil(
        [&] { return screen.Roots() == 3 && !screen.FirstIsGroup(); }));
    at = InRow(tree, tree->GetChildNode(nullptr, 1));
    person.Click(at.x, at.y);
    person.Click(at.x, at.y);
    ASSERT_TRUE(screen.PumpUntil([&] { return !screen.played().empty(); }));
    std::vector<long> ids;
    ConvertNodesToIds({tree->GetChildNode(nullptr, 1)}, &ids,
                      panel->GetNodeToIdConverter());
    EXPECT_EQ(ids, screen.played());

    // Delete asks through the message box; OK takes the row away.
    at = InRow(tree, tree->GetChildNode(nullptr, 0));
    person.Click(at.x, at.y);
    velk_ui::NestedLoopStepper stepper;
    stepper.When(
        [&] { return screen.box() && screen.box()->IsWindowVisible(); },
        [&] {
          EXPECT_TRUE(Drawn(screen.box()->panel()->ok_button()));
          form_test::FormWorld::Keep(screen.box()->GetHwnd(),
                                     "local_music_delete" + suffix);
          const POINT ok = Middle(screen.box()->panel()->ok_button());
          person.Click(ok.x, ok.y);
        });
    person.Key(VK_DELETE, true);
    person.Key(VK_DELETE, false);
    ASSERT_TRUE(screen.PumpUntil([&] { return screen.Roots() == 2; }));
    EXPECT_TRUE(screen.asked());
    EXPECT_FALSE(form_test::FormWorld::Keep(screen.form()->GetHwnd(),
                                            "local_music" + suffix)
                     .empty());
  });
}

INSTANTIATE_TEST_SUITE_P(,
                         LocalMusicScreenTest,
                         testing::Values(DisplayBackend::kHeadless,
                                         DisplayBackend::kX11),
                         test_support::DisplayBackendName);

}  // namespace
