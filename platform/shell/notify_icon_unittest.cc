// Notification icons as StatusNotifierItems and their balloons as
// notifications, against a panel's watcher and a notification server of
// the test's own.

#include <chrono>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/dbus/session_bus.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/shell.h"
#include "platform/window_manager.h"
#include "support/fake_notification_server.h"
#include "support/fake_status_notifier_watcher.h"
#include "support/file_bytes.h"
#include "support/pump_messages.h"
#include "support/scoped_environment.h"
#include "support/session_bus_daemon.h"

namespace {

using test_support::FakeNotificationServer;
using test_support::FakeStatusNotifierWatcher;

// The callback messages the window got: (wParam, lParam).
std::vector<std::pair<WPARAM, LPARAM>>* g_clicks = nullptr;
UINT g_tray_message = 0;

LRESULT CALLBACK TrayProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == g_tray_message && g_clicks)
    g_clicks->push_back({wp, lp});
  return DefWindowProcW(hwnd, msg, wp, lp);
}

class NotifyIconTest : public testing::Test {
 protected:
  void SetUp() override {
    g_tray_message = RegisterWindowMessageW(L"WM_TRAYICON");
    g_clicks = &clicks_;
    WNDCLASSW cls = {};
    cls.lpfnWndProc = TrayProc;
    cls.lpszClassName = L"NotifyIconTest";
    RegisterClassW(&cls);
    window_ = CreateWindowExW(0, L"NotifyIconTest", L"main", WS_POPUP, 0, 0,
                              100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window_);
    std::vector<uint8_t> png =
        test_support::ReadFileBytes(std::string(QIRVO_SOURCE_DIR) +
                                    "/platform/gdi/testdata/icon_blue_32.png");
    icon_ = CreateIconFromImageBytes(png.data(), png.size(), TRUE, 0, 0);
    ASSERT_TRUE(icon_);
  }
  void TearDown() override {
    DestroyWindow(window_);
    DestroyIcon(icon_);
    g_clicks = nullptr;
  }

  bool StartBus(bool host_registered) {
    bus_ = test_support::SessionBusDaemon::Start(&why_);
    if (!bus_)
      return false;
    watcher_ = std::make_unique<FakeStatusNotifierWatcher>(host_registered);
    notifications_ = std::make_unique<FakeNotificationServer>();
    return watcher_->Start() && notifications_->Start();
  }

  // The record as the tray icon fills it when it adds itself.
  NOTIFYICONDATAW Record() {
    NOTIFYICONDATAW data = {};
    data.cbSize = sizeof(data);
    data.hWnd = window_;
    data.uFlags =
        NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO | NIF_GUID | NIF_SHOWTIP;
    data.uCallbackMessage = g_tray_message;
    data.hIcon = icon_;
    wcscpy(data.szTip, L"Qirvo");
    wcscpy(data.szInfoTitle, L"Qirvo");
    data.dwInfoFlags = NIIF_INFO;
    return data;
  }

  // Pumps until the window got |count| callback messages.
  bool AwaitClicks(size_t count) {
    return test_support::PumpMessagesUntil(
        [&] { return clicks_.size() >= count; });
  }

  std::string why_;
  std::unique_ptr<test_support::SessionBusDaemon> bus_;
  std::unique_ptr<FakeStatusNotifierWatcher> watcher_;
  std::unique_ptr<FakeNotificationServer> notifications_;
  std::vector<std::pair<WPARAM, LPARAM>> clicks_;
  HWND window_ = nullptr;
  HICON icon_ = nullptr;
};

TEST_F(NotifyIconTest, TheWatcherShowsTheItemAndItsClicksReachTheWindow) {
  if (!StartBus(true))
    GTEST_SKIP() << why_;
  NOTIFYICONDATAW data = Record();
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data));  // Added already.

  std::vector<std::string> items = watcher_->items();
  ASSERT_EQ(1u, items.size());
  const std::string item =
      "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
  EXPECT_EQ(item, items[0]);
  FakeStatusNotifierWatcher::ItemLook look = watcher_->Look(item);
  ASSERT_TRUE(look.read);
  EXPECT_EQ("Qirvo", look.title);
  ASSERT_EQ(32, look.width);
  ASSERT_EQ(32, look.height);
  ASSERT_EQ(32u * 32 * 4, look.argb.size());
  // The icon's own pixels: a clear corner, opaque blue elsewhere.
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 0xFF, 0, 0, 0xFF}),
            std::vector<uint8_t>(look.argb.begin(), look.argb.begin() + 8));

  // The desktop's activation and context menu requests, as clicks.
  ASSERT_TRUE(watcher_->Click(item, "Activate", 700, 10));
  ASSERT_TRUE(AwaitClicks(2));
  ASSERT_TRUE(watcher_->Click(item, "ContextMenu", 700, 10));
  ASSERT_TRUE(AwaitClicks(4));
  EXPECT_EQ((std::vector<std::pair<WPARAM, LPARAM>>{{0, WM_LBUTTONDOWN},
                                                    {0, WM_LBUTTONUP},
                                                    {0, WM_RBUTTONDOWN},
                                                    {0, WM_RBUTTONUP}}),
            clicks_);

  // A new tip shows at once.
  data.uFlags = NIF_TIP;
  wcscpy(data.szTip, L"Song - Singer");
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
  EXPECT_TRUE(watcher_->WaitUntil(
      [&] { return watcher_->Look(item).title == "Song - Singer"; }));

  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
  EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &data));
  EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &data));
  EXPECT_TRUE(watcher_->WaitUntil([&] { return !watcher_->Look(item).read; }));
}

TEST_F(NotifyIconTest, BalloonsReachTheNotificationServer) {
  if (!StartBus(true))
    GTEST_SKIP() << why_;
  NOTIFYICONDATAW data = Record();
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));  // No text: no balloon.
  data.uFlags = NIF_INFO;
  wcscpy(data.szInfo, L"即将按照设置执行关机");
  data.uTimeout = 3000;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
  ASSERT_TRUE(notifications_->WaitUntil(
      [&] { return !notifications_->shown().empty(); }));
  wcscpy(data.szInfo, L"已按照设置暂停歌曲播放");
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
  ASSERT_TRUE(notifications_->WaitUntil(
      [&] { return notifications_->shown().size() == 2; }));

  std::vector<FakeNotificationServer::Shown> shown = notifications_->shown();
  EXPECT_EQ("Qirvo", shown[0].summary);
  EXPECT_EQ("即将按照设置执行关机", shown[0].body);
  EXPECT_EQ("dialog-information", shown[0].app_icon);
  EXPECT_EQ(3000, shown[0].timeout);
  EXPECT_EQ(0u, shown[0].replaces_id);
  EXPECT_FALSE(shown[0].app_name.empty());
  // The second balloon takes the first one's place.
  EXPECT_EQ("已按照设置暂停歌曲播放", shown[1].body);
  EXPECT_EQ(shown[0].id, shown[1].replaces_id);

  // The first layout has no balloon: its flag is not read.
  data.cbSize = NOTIFYICONDATAW_V1_SIZE;
  wcscpy(data.szInfo, L"not shown");
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
  // An empty text takes the balloon down.
  data.cbSize = sizeof(data);
  data.szInfo[0] = L'\0';
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
  ASSERT_TRUE(notifications_->WaitUntil(
      [&] { return !notifications_->closed().empty(); }));
  EXPECT_EQ(shown[0].id, notifications_->closed()[0]);
  EXPECT_EQ(2u, notifications_->shown().size());
  Shell_NotifyIconW(NIM_DELETE, &data);
}

// A server slow to answer: a balloon sent before the last one's id came back
// still takes its place, and a take-down still finds it.
TEST_F(NotifyIconTest, BalloonsBeforeTheServerAnswersReplaceTheLastOne) {
  if (!StartBus(true))
    GTEST_SKIP() << why_;
  NOTIFYICONDATAW data = Record();
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
  data.uFlags = NIF_INFO;
  auto balloon = [&](const wchar_t* text) {
    wcscpy(data.szInfo, text);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
    // Whatever the icon asks of the bus has been asked once this returns.
    platform::dbus::SessionBus::Get().RunAndWait([](sd_bus*) {});
  };

  notifications_->HoldAnswers();
  balloon(L"one");
  ASSERT_TRUE(notifications_->WaitUntil(
      [&] { return notifications_->shown().size() == 1; }));
  balloon(L"two");
  balloon(L"three");
  EXPECT_EQ(1u, notifications_->shown().size());
  notifications_->LetAnswersGo();
  ASSERT_TRUE(notifications_->WaitUntil(
      [&] { return notifications_->shown().size() == 2; }));

  notifications_->HoldAnswers();
  balloon(L"four");
  ASSERT_TRUE(notifications_->WaitUntil(
      [&] { return notifications_->shown().size() == 3; }));
  balloon(L"");
  notifications_->LetAnswersGo();
  ASSERT_TRUE(notifications_->WaitUntil(
      [&] { return !notifications_->closed().empty(); }));

  std::vector<FakeNotificationServer::Shown> shown = notifications_->shown();
  ASSERT_EQ(3u, shown.size());
  EXPECT_EQ("three", shown[1].body);  // "two" was replaced while it waited
  EXPECT_EQ(shown[0].id, shown[1].replaces_id);
  EXPECT_EQ(shown[0].id, shown[2].replaces_id);
  EXPECT_EQ(std::vector<uint32_t>{shown[0].id}, notifications_->closed());
  Shell_NotifyIconW(NIM_DELETE, &data);
}

// A watcher that no host reads, no watcher, no bus: nothing would show the
// icon, so adding it fails (there is no tray either), at once.
TEST_F(NotifyIconTest, AddFailsWhereNothingShowsIcons) {
  auto start = std::chrono::steady_clock::now();
  {
    test_support::ScopedEnvironment no_bus("DBUS_SESSION_BUS_ADDRESS");
    NOTIFYICONDATAW data = Record();
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &data));
  }
  if (!StartBus(false))
    GTEST_SKIP() << why_;
  NOTIFYICONDATAW data = Record();
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data));
  EXPECT_TRUE(watcher_->items().empty());
  watcher_.reset();
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

}  // namespace
