// (In the web display test binary: see AppUI/CMakeLists.txt.)
// The music library on a virtual display with the real browser, the
// stand-in's pages reached through its proxy, the program's answers to the
// pages and the real player core: a person's click on a page's play
// button plays the song into the capture output.

#include <stdlib.h>
#include <time.h>

#include <memory>
#include <string>
#include <vector>

#include "AppUI/ContentPanel/music_library_panel.h"
#include "AppUI/ContentPanel/program_web_page_actions.h"
#include "AppUI/ListPanelBase/ListAdapter/list_adapter_test_util.h"
#include "AppUI/ListPanelBase/ListAdapter/playinglist_data_adapter.h"
#include "AppUI/MainForm/operation_services.h"
#include "core/playcontrol/play_manager.h"
#include "core/playcontrol/song_center_lookup.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"
#include "core/songurl/song_url_center.h"
#include "gtest/gtest.h"
#include "platform/com.h"
#include "service_standin/service_standin.h"
#include "service_standin/web_pages.h"
#include "support/display_backend.h"
#include "support/file_bytes.h"
#include "support/message_window.h"
#include "support/no_hang.h"
#include "support/pump_messages.h"
#include "support/scoped_environment.h"
#include "support/screenshot.h"
#include "ui_framework/core/windows/ui_shutdown.h"
#include "ui_framework/core/windows/window_container.h"

namespace {

using test_support::DisplayBackend;
using test_support::PumpMessagesUntil;

const int kMusicId = 1001;
// The page's bar colour (the stand-in's pages).
const uint32_t kPageBar = 0x2A6FD6;
// Where the page lies in the form.
const RECT kPage = {20, 20, 620, 420};

RECT LibraryRect(int left, int top, int right, int bottom) {
  return RECT{left, top, right, bottom};
}

// Plays |song| of the library through the real core, its events delivered
// on the library's main loop.
struct Player {
  explicit Player(list_test::SongLibrary* library) : lookup(library->songs()) {
    PlayManager::Setup setup;
    setup.songs = &lookup;
    manager = std::make_unique<PlayManager>(setup);
    library->set_player(manager.get());
  }
  SongCenterLookup lookup;
  std::unique_ptr<PlayManager> manager;
};

TEST(WebLibraryOnDisplay, APagesPlayButtonPlaysTheSongIntoTheCapture) {
  test_support::RunOnDisplayBackend(DisplayBackend::kX11, {}, [] {
    // A page's first load starts the web engine's processes: a program's
    // start, not a wait, on a loaded machine.
    test_support::ScopedPumpBound bound(test_support::kProgramNoHangMs);
    service_standin::ServiceStandin standin;
    ASSERT_TRUE(standin.Start() && standin.StartWebProxy());
    service_standin::WebPages pages(&standin);
    service_standin::Song listed;
    listed.music_id = kMusicId;
    listed.name = "示例";
    listed.singer = "Example Singer";
    standin.AddSong(listed);
    test_support::ScopedEnvironment route("QIRVO_CONNECT_TO",
                                          standin.ConnectTo());

    list_test::SongLibrary library;
    const std::string wav = library.folder().Path("tone.wav");
    ASSERT_EQ(0, system(("sox -n -r 44100 -c 2 -b 16 '" + wav +
                         "' synth 0.8 sine 440 vol 0.5")
                            .c_str()));
    const std::string capture = library.folder().Path("capture.wav");
    test_support::ScopedEnvironment output("QIRVO_AUDIO_OUTPUT",
                                           "wav-append:" + capture);
    // The page's song is one the library has a file for.
    const std::wstring file = library.folder().WidePath("tone.wav");
    const long song = library.songs()->AddSongItem(
        [&file](SongUpdateField field, void* value) {
          if (field == kSongFieldFileName)
            *static_cast<std::wstring*>(value) = file;
          else if (field == kSongFieldMusicId)
            *static_cast<int32_t*>(value) = kMusicId;
        });
    SongUrlCenter urls(
        library.database(), library.songs(),
        [] { return SongUrlCenter::Settings(); },
        [] { return static_cast<int64_t>(time(nullptr)); });
    auto player = std::make_unique<Player>(&library);
    ASSERT_TRUE(player->manager->core_loaded());
    auto playing_list =
        std::make_shared<PlayinglistDataAdapter>(library.services());
    OperationServices services;
    services.player = player->manager.get();
    services.lists = library.lists();
    services.songs = library.songs();
    services.urls = &urls;
    services.playing_list = [&] { return playing_list; };
    ScopedOperationServices scope(services);

    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    {
      WebInterface bridge;
      ProgramWebPageActions actions(&bridge, ProgramWebPageActions::Dialogs());
      bridge.SetActions(&actions);
      GoBackHelper stack;
      MusicLibraryPanel::Services library_services;
      library_services.base_address = [] {
        return std::wstring(L"http://mini.qirvo.net/");
      };
      velk_ui::WindowContainer form;
      RECT form_bounds = LibraryRect(0, 0, 640, 440);
      form.SetBounds(&form_bounds);
      auto* panel = new MusicLibraryPanel(&bridge, &player->manager->observers,
                                          &stack, library_services);
      form.AddChild(panel);
      panel->SetBounds(&form_bounds);
      panel->web_control()->SetBounds(&kPage);
      RECT host_bounds =
          LibraryRect(0, 0, kPage.right - kPage.left, kPage.bottom - kPage.top);
      panel->web_control()->window_control()->SetBounds(&host_bounds);
      panel->SetVisible(true);
      panel->web_control()->SetVisible(true);
      ASSERT_TRUE(form.Create(nullptr));
      form.ShowWindow(true, true);

      panel->ShowHome();
      ASSERT_EQ(kPageBar, test_support::AwaitScreenPixel(
                              kPage.left + 300, kPage.top + 2, kPageBar));
      std::vector<uint32_t> shot = test_support::AwaitScreenArea(
          kPage, [](const std::vector<uint32_t>&) { return true; });
      EXPECT_FALSE(test_support::KeepScreenshot(kPage, shot, "library_page.png")
                       .empty());

      // The first song's play button, as a person clicks it.
      test_support::Person person;
      person.Click(kPage.left + 40, kPage.top + 68);
      PlayManager* manager = player->manager.get();
      EXPECT_TRUE(PumpMessagesUntil([&] {
        library.main_loop().RunAllPending();
        return manager->GetPlayingSong() == song &&
               manager->GetPlayState() == kPlayStateFinished;
      })) << "state "
          << manager->GetPlayState();
      if (form.GetHwnd())
        DestroyWindow(form.GetHwnd());
      bridge.SetActions(nullptr);
    }
    OleUninitialize();
    velk_ui::UiShutdown();
    playing_list.reset();
    player.reset();  // Closes the capture.
    // The song's 0.8 s reached the output.
    const size_t song_bytes = 44100 * 4 * 8 / 10;
    EXPECT_GE(test_support::ReadFileBytes(capture).size(), song_bytes * 9 / 10);
    standin.Stop();
  });
}

}  // namespace
