// The tray icon on a desktop of the test's own: a panel's watcher shows it
// with the program's icon and tip and clicks it, a notification server
// shows its balloons; without either, the program knows nothing shows it.

#include "tray_icon/tray_icon.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/resources.h"
#include "platform/sysinfo.h"
#include "platform/window_manager.h"
#include "skin/program_resources.h"
#include "support/fake_notification_server.h"
#include "support/fake_status_notifier_watcher.h"
#include "support/pump_messages.h"
#include "support/scoped_environment.h"
#include "support/session_bus_daemon.h"

namespace {

using test_support::FakeNotificationServer;
using test_support::FakeStatusNotifierWatcher;

// The tray messages the main window got (the mouse message of each).
std::vector<LPARAM>* g_tray_mouse = nullptr;

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == TrayIcon::tray_message() && msg && g_tray_mouse)
    g_tray_mouse->push_back(lp);
  return DefWindowProcW(hwnd, msg, wp, lp);
}

class TrayIconTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterProgramResources());
    WNDCLASSW cls = {};
    cls.lpfnWndProc = MainProc;
    cls.lpszClassName = L"qirvo_wnd_main";
    RegisterClassW(&cls);
    main_ = CreateWindowExW(0, L"qirvo_wnd_main", L"Qirvo", WS_POPUP, 0, 0, 100,
                            100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(main_);
    g_tray_mouse = &mouse_;
  }
  void TearDown() override {
    g_tray_mouse = nullptr;
    DestroyWindow(main_);
  }

  bool AwaitMouse(size_t count) {
    return test_support::PumpMessagesUntil(
        [&] { return mouse_.size() >= count; });
  }

  std::wstring Title() {
    WCHAR title[64] = {};
    GetWindowTextW(main_, title, 64);
    return title;
  }

  HWND main_ = nullptr;
  std::vector<LPARAM> mouse_;
};

// The program's icon as a host reads it: straight ARGB, big-endian.
std::vector<uint8_t> ProgramIconBytes() {
  HICON icon =
      LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kTrayIconId));
  ICONINFO info = {};
  std::vector<uint8_t> bytes;
  if (!GetIconInfo(icon, &info))
    return bytes;
  DIBSECTION section = {};
  GetObjectW(info.hbmColor, sizeof(section), &section);
  const auto* pixels = static_cast<const uint32_t*>(section.dsBm.bmBits);
  for (int i = 0; i < section.dsBm.bmWidth * section.dsBm.bmHeight; ++i) {
    uint32_t p = pixels[i];
    uint32_t a = p >> 24;
    auto straight = [a](uint32_t c) {
      return static_cast<uint8_t>(
          a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a) : 0);
    };
    bytes.push_back(static_cast<uint8_t>(a));
    bytes.push_back(straight((p >> 16) & 0xFF));
    bytes.push_back(straight((p >> 8) & 0xFF));
    bytes.push_back(straight(p & 0xFF));
  }
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return bytes;
}

TEST_F(TrayIconTest, ThePanelShowsTheIconAndItsClicksAndBalloonsArrive) {
  std::string why;
  auto bus = test_support::SessionBusDaemon::Start(&why);
  if (!bus)
    GTEST_SKIP() << why;
  FakeStatusNotifierWatcher watcher;
  FakeNotificationServer notifications;
  ASSERT_TRUE(watcher.Start());
  ASSERT_TRUE(notifications.Start());

  TrayIcon tray;
  tray.Init(main_);
  EXPECT_TRUE(tray.shown_in_notification_area());
  ASSERT_EQ(1u, watcher.items().size());
  const std::string item = watcher.items()[0];
  FakeStatusNotifierWatcher::ItemLook look = watcher.Look(item);
  ASSERT_TRUE(look.read);
  EXPECT_EQ("Qirvo", look.title);
  EXPECT_EQ(GetSystemMetrics(SM_CXICON), look.width);
  EXPECT_EQ(ProgramIconBytes(), look.argb);

  // A click and a context menu request reach the main window as the tray
  // message's mouse messages.
  ASSERT_TRUE(watcher.Click(item, "Activate", 900, 5));
  ASSERT_TRUE(watcher.Click(item, "ContextMenu", 900, 5));
  ASSERT_TRUE(AwaitMouse(4));
  EXPECT_EQ((std::vector<LPARAM>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN,
                                 WM_RBUTTONUP}),
            mouse_);

  // The timers' balloons.
  tray.OnShutdownSoon(30);
  tray.OnPlayStopped();
  ASSERT_TRUE(notifications.WaitUntil(
      [&] { return notifications.shown().size() == 2; }));
  std::vector<FakeNotificationServer::Shown> shown = notifications.shown();
  EXPECT_EQ("Qirvo", shown[0].summary);
  EXPECT_EQ("即将按照设置执行关机", shown[0].body);
  EXPECT_EQ("已按照设置暂停歌曲播放", shown[1].body);
  EXPECT_EQ(3000, shown[1].timeout);

  // The main form takes the icon away with the record it was added with.
  EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, tray.notify_data()));
}

// Where nothing shows notification icons the program learns so, and
// closing to the tray would hide the window for good.
TEST_F(TrayIconTest, NothingShowsTheIconWithoutADesktop) {
  test_support::ScopedEnvironment no_bus("DBUS_SESSION_BUS_ADDRESS");
  TrayIcon tray;
  tray.Init(main_);
  EXPECT_FALSE(tray.shown_in_notification_area());
  EXPECT_NE(0u, TrayIcon::tray_message());
}

TEST_F(TrayIconTest, TitleFollowsTheSongAndTheTaskBarsMessagesAreTheirOwn) {
  test_support::ScopedEnvironment no_bus("DBUS_SESSION_BUS_ADDRESS");
  TrayIcon tray;
  std::vector<std::string> calls;
  TrayIcon::Calls hooks;
  hooks.play_previous = [&] { calls.push_back("previous"); };
  hooks.toggle_play_pause = [&] { calls.push_back("toggle"); };
  hooks.play_next = [&] { calls.push_back("next"); };
  hooks.song_text = [](long id, bool* found) {
    *found = id == 7;
    return std::wstring(L"歌 - 歌手");
  };
  tray.set_calls(hooks);
  tray.Init(main_);

  tray.OnWillPlaySongChanged(7, -1);
  EXPECT_EQ(L"歌 - 歌手", Title());
  tray.OnWillPlaySongChanged(-1, 7);
  EXPECT_EQ(L"Qirvo", Title());

  // Preview buttons' clicks; other commands and WM_NULL are not the tray's
  // (the task bar's messages are not registered here: their ids stay 0).
  LRESULT result = 0;
  for (WORD id : {0, 1, 2, 5})
    EXPECT_TRUE(tray.HandleMessage(WM_COMMAND, MAKEWPARAM(id, THBN_CLICKED), 0,
                                   &result));
  EXPECT_EQ((std::vector<std::string>{"previous", "toggle", "next"}), calls);
  EXPECT_FALSE(tray.HandleMessage(WM_COMMAND, MAKEWPARAM(1, 0), 0, &result));
  EXPECT_FALSE(tray.HandleMessage(WM_NULL, 0, 0, &result));
  EXPECT_TRUE(tray.HandleMessage(WM_DWMSENDICONICTHUMBNAIL, 0,
                                 MAKELPARAM(120, 200), &result));
  EXPECT_EQ(1, result);
}

}  // namespace
