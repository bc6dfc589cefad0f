// (A test binary of its own: see AppUI/CMakeLists.txt.)
// A web panel in a window of the UI framework, on a virtual display, with
// the real browser: the stand-in's page shows in the panel, its
// window.external calls reach the program's actions through the bridge,
// and the player's start tells it to pause.

#include <string>
#include <vector>

#include "AppUI/ContentPanel/web_browser_panel_base.h"
#include "gtest/gtest.h"
#include "platform/com.h"
#include "service_standin/service_standin.h"
#include "support/display_backend.h"
#include "support/message_window.h"
#include "support/no_hang.h"
#include "support/pump_messages.h"
#include "ui_framework/core/windows/ui_shutdown.h"
#include "ui_framework/core/windows/window_container.h"

namespace {

using test_support::DisplayBackend;
using test_support::PumpMessagesUntil;

const char kLibraryPage[] =
    "<html><body style='margin:0;background:#3060c0'>"
    "<script>"
    "var paused = 0;"
    "function onPause() { paused += 1;"
    "  window.external.WebNotifyClient(7, 'paused ' + paused); }"
    "window.addEventListener('load', function () {"
    "  window.external.Play('{\"songs\":[{\"id\":42}]}');"
    "  window.external.WebNotifyClient(5, typeof window.external.Nothing);"
    "});"
    "</script></body></html>";

class RecordingActions : public WebPageActions {
 public:
  std::vector<std::wstring> log;
  void Play(const std::wstring& songs) override { log.push_back(songs); }
  void WebNotifyClient(LONG code, const std::wstring& text) override {
    log.push_back(std::to_wstring(code) + L" " + text);
  }
};

RECT Rect(int left, int top, int width, int height) {
  return RECT{left, top, left + width, top + height};
}

TEST(WebPanelOnDisplay, TheStandInsPageShowsAndCallsTheProgram) {
  test_support::RunOnDisplayBackend(DisplayBackend::kX11, {}, [] {
    // A page's first load starts the web engine's processes: a program's
    // start, not a wait, on a loaded machine.
    test_support::ScopedPumpBound bound(test_support::kProgramNoHangMs);
    service_standin::ServiceStandin standin;
    standin.ServeWebViewsDirectly();
    ASSERT_TRUE(standin.Start());
    standin.AddPathHandler("/stations/recommend.html",
                           [](service_standin::RecordedRequest*, int* status,
                              std::string* body, std::string* type) {
                             *status = 200;
                             *body = kLibraryPage;
                             *type = "text/html";
                           });
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    {
      WebInterface bridge;
      RecordingActions actions;
      bridge.SetActions(&actions);
      ObserverList<PlayEventObserver> play_events;
      velk_ui::WindowContainer form;
      RECT form_bounds = Rect(0, 0, 400, 300);
      form.SetBounds(&form_bounds);
      auto* panel = new WebBrowserPanelBase(&bridge, &play_events);
      form.AddChild(panel);
      RECT panel_bounds = Rect(0, 0, 400, 300);
      panel->SetBounds(&panel_bounds);
      RECT page_bounds = Rect(20, 20, 360, 260);
      panel->web_control()->SetBounds(&page_bounds);
      RECT host_bounds = Rect(0, 0, 360, 260);
      panel->web_control()->window_control()->SetBounds(&host_bounds);
      panel->SetVisible(true);
      panel->web_control()->SetVisible(true);
      ASSERT_TRUE(form.Create(nullptr));
      form.ShowWindow(true, true);

      panel->Navigate(L"http://127.0.0.1:" + std::to_wstring(standin.port()) +
                      L"/stations/recommend.html");
      // The page's load handler calls the program.
      ASSERT_TRUE(PumpMessagesUntil([&] { return actions.log.size() >= 2; }));
      EXPECT_EQ(L"{\"songs\":[{\"id\":42}]}", actions.log[0]);
      EXPECT_EQ(L"5 undefined", actions.log[1]);
      // The page, 20 pixels into the form.
      EXPECT_EQ(0x3060C0u, test_support::AwaitScreenPixel(200, 150, 0x3060C0));

      // The player starts a song: the page is told once.
      FOR_EACH_OBSERVER(PlayEventObserver, play_events, OnWillPlayStream(1));
      ASSERT_TRUE(PumpMessagesUntil([&] { return actions.log.size() >= 3; }));
      EXPECT_EQ(L"7 paused 1", actions.log[2]);
      if (form.GetHwnd())
        DestroyWindow(form.GetHwnd());
    }
    OleUninitialize();
    velk_ui::UiShutdown();
    standin.Stop();
  });
}

}  // namespace
