/*
 * Tests ConfigApply against a temporary ini file, a settable clock and a recorder that takes the
 * place of the real system shutdown. The timer tests don't wait: they set the clock, call the tick
 * handler directly and check the period it armed next. Because ConfigApply is reached as a
 * singleton and keeps raw pointers to observers and the notify object, tests that register locals
 * take them out again before they end. The last test checks SecondsUntil alone, on which the timer
 * periods rest.
 */
#include "core/Config/config_apply.h"

#include <unistd.h>

#include <fstream>
#include <thread>
#include <utility>
#include <vector>

#include "base/registry.h"
#include "base/sys_string_conversions.h"
#include "common/ini_file.h"
#include "common/main_message_loop.h"
#include "core/Config/config_ex.h"
#include "core/Config/config_test_util.h"
#include "core/Config/register_util.h"
#include "core/Config/run_at_startup.h"
#include "core/Config/time_of_day.h"
#include "platform/hotkey.h"
#include "platform/modules.h"
#include "platform/session.h"
#include "platform/user.h"
#include "support/message_window.h"

namespace {

// The shutdown handler is a plain function and can't carry a fixture pointer, so it finds the
// running test's list through this global.
std::vector<UINT>* g_shutdowns = nullptr;

// Answers TRUE as a successful ExitWindowsEx would, but only notes the flags.
BOOL WINAPI RecordShutdown(UINT flags, DWORD reason) {
  g_shutdowns->push_back(flags);
  return TRUE;
}

class RecordingNotify : public ConfigTimerNotify {
 public:
  void OnShutdownSoon(int seconds) override { soon.push_back(seconds); }
  void OnShutdownNow() override {}
  void OnPlayStopped() override { ++stopped; }
  std::vector<int> soon;
  int stopped = 0;
};

// Gives each test a loaded configuration and routes ExitWindowsEx to RecordShutdown. The handler
// is installed before anything else can run, so no test can shut down the machine.
class ConfigApplyTest : public ConfigTestBase {
 protected:
  void SetUp() override {
    ConfigTestBase::SetUp();
    g_shutdowns = &shutdowns_;
    PlatformSetExitWindowsHandler(&RecordShutdown);
    // A file that exists, so the load makes the applier.
    {
      std::ofstream out(temp_dir_ + "/qirvo.ini", std::ios::binary);
      out << "[QirvoConfig]\r\nSoundVolume=100\r\n";
    }
    ASSERT_TRUE(config()->Load(TempPath("qirvo.ini")));
  }
  // The handler goes first because it writes into shutdowns_, which dies with the fixture. The
  // main loop pointer is cleared too, so that later calls don't post to a loop of a finished test.
  void TearDown() override {
    PlatformSetExitWindowsHandler(nullptr);
    qirvo::SetMainMessageLoop(nullptr);
    ConfigTestBase::TearDown();
  }

  ConfigEx* config() { return ConfigEx::GetInstance(); }
  ConfigApply* apply() { return ConfigApply::GetInstance(); }

  // Reads the file afresh through its own CIniFile, so it shows what was really saved and not what
  // ConfigEx holds in memory.
  std::wstring OnDisk(const std::wstring& key) {
    CIniFile ini(TempPath("qirvo.ini"));
    EXPECT_TRUE(ini.Load());
    return ini.GetString(L"QirvoConfig", key, L"<missing>");
  }

  std::vector<UINT> shutdowns_;
};

// An absent key and an absent value both give the marker text, which can't be confused with an
// empty value.
std::wstring RunValue() {
  base::win::RegKey key;
  std::wstring value;
  if (key.Open(HKEY_CURRENT_USER, kRunKeyPath, KEY_READ) != ERROR_SUCCESS ||
      key.ReadValue(kRunValueName, &value) != ERROR_SUCCESS)
    return L"<missing>";
  return value;
}

TEST_F(ConfigApplyTest, AutoLaunchWritesAndRemovesTheRunValue) {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // The desktop starts what the autostart folder lists.
  const std::string autostart = temp_dir_ + "/autostart/qirvo.desktop";
  EXPECT_TRUE(apply()->SetAutoLaunch(true));
  // The registry value has the path in quotes, while the Exec line of the desktop entry below is
  // expected without them.
  EXPECT_EQ(L"\"" + std::wstring(path, length) + L"\"", RunValue());
  std::ifstream entry(autostart);
  std::string line;
  bool exec = false;
  while (std::getline(entry, line))
    exec = exec ||
           line == "Exec=" + base::SysWideToUTF8(std::wstring(path, length));
  EXPECT_TRUE(exec) << autostart;
  EXPECT_TRUE(apply()->SetAutoLaunch(false));
  EXPECT_EQ(L"<missing>", RunValue());
  EXPECT_NE(0, access(autostart.c_str(), F_OK));
  // A missing value is no error.
  EXPECT_TRUE(apply()->SetAutoLaunch(false));
}

TEST_F(ConfigApplyTest, DefaultPlayerChangesOnlyWhenNeededOrForced) {
  // The test starts with the player not being the default, so asking for that changes nothing and
  // gives true. A false result means the setting was applied, which with force happens even when
  // the state already matches.
  EXPECT_TRUE(apply()->ApplyDefaultPlayer(false, false));
  EXPECT_FALSE(apply()->ApplyDefaultPlayer(true, false));
  EXPECT_TRUE(RegisterUtil::GetInstance()->IsDefaultPlayer());
  EXPECT_TRUE(apply()->ApplyDefaultPlayer(true, false));
  EXPECT_FALSE(apply()->ApplyDefaultPlayer(true, true));
  EXPECT_FALSE(apply()->ApplyDefaultPlayer(false, false));
  EXPECT_FALSE(RegisterUtil::GetInstance()->IsDefaultPlayer());
}

class OrderObserver : public ConfigChangedObserver {
 public:
  OrderObserver(const char* name, std::vector<std::string>* order)
      : name_(name), order_(order) {}
  void OnConfigChanged() override {
    // Checks the thread as well as the order: the observer has to be called on the main loop
    // although the change came from another thread.
    EXPECT_EQ(MessageLoop::current(), qirvo::GetMainMessageLoop());
    order_->push_back(name_);
    // The second call ends loop_.Run(), which would otherwise not return. This fits a test that
    // expects exactly two notifications.
    if (order_->size() == 2)
      MessageLoop::current()->Quit();
  }

 private:
  const char* name_;
  std::vector<std::string>* order_;
};

// Pages applied from another thread run on the main loop, in order.
TEST_F(ConfigApplyTest, ChangesFromAnotherThreadRunOnTheMainLoopInOrder) {
  qirvo::SetMainMessageLoop(&loop_);
  // GeneralConfigChanged applies the default-player setting before it calls the observers;
  // matching the current state keeps that step idle.
  config()->SetBool(kConfigAsDefaultPlayer, false);  // Nothing to apply.
  std::vector<std::string> order;
  OrderObserver general("general", &order);
  OrderObserver lyric("lyric", &order);
  apply()->general_observers().AddObserver(&general);
  apply()->lyric_observers().AddObserver(&lyric);
  std::thread page([this] {
    apply()->GeneralConfigChanged();
    apply()->LyricConfigChanged();
  });
  page.join();
  // Joining first means both tasks are queued while the loop has not run yet. An empty list here
  // proves that the calls were posted and not carried out on the page thread.
  EXPECT_TRUE(order.empty());
  loop_.Run();
  EXPECT_EQ((std::vector<std::string>{"general", "lyric"}), order);
  apply()->general_observers().RemoveObserver(&general);
  apply()->lyric_observers().RemoveObserver(&lyric);
}

TEST_F(ConfigApplyTest, HotKeysAreRegisteredAndConflictsMarked) {
  HWND main_window = test_support::MakeMessageWindow();
  HWND other_program = test_support::MakeMessageWindow();
  // Ctrl+Alt+Right is taken already.
  ASSERT_TRUE(RegisterHotKey(other_program, 1, MOD_CONTROL | MOD_ALT, 0x27));
  apply()->set_hot_key_window(main_window);
  apply()->RegisterAllHotKeys();
  // 13623 is the conflict mark 10000 plus 3623, or 0x0E27: Control, Alt and the extended bit over
  // key 0x27. The free key keeps 1616, or 0x0650: Control and Alt over 0x50, the letter P.
  EXPECT_EQ(13623, config()->GetInt64(kConfigHotKeyPlayNext));
  EXPECT_EQ(1616, config()->GetInt64(kConfigHotKeyPlayPause));

  // Each id is kHotKeyIdBase plus the ConfigKey, so 0xB01C stands for key 0x1C. Ctrl+Alt+Right is
  // not listed because the other window holds it.
  const struct {
    UINT modifiers;
    UINT vk;
    int id;
  } pressed[] = {
      {MOD_CONTROL | MOD_ALT, 'P', 0xB01C},
      {MOD_CONTROL | MOD_ALT, 0x25, 0xB01D},
      {MOD_CONTROL | MOD_ALT, 0x26, 0xB01F},
      {MOD_CONTROL | MOD_ALT, 0x28, 0xB020},
      {MOD_CONTROL | MOD_ALT, 'M', 0xB021},
      {MOD_CONTROL | MOD_ALT, 'D', 0xB022},
      {MOD_CONTROL | MOD_ALT, 'E', 0xB023},
  };
  for (const auto& key : pressed) {
    ASSERT_TRUE(PlatformSimulateHotKey(key.modifiers, key.vk)) << key.id;
    MSG msg;
    // Removing the message leaves the queue empty for the next key, so each pass checks its own
    // identifier.
    ASSERT_TRUE(
        PeekMessageW(&msg, main_window, WM_HOTKEY, WM_HOTKEY, PM_REMOVE));
    EXPECT_EQ(static_cast<WPARAM>(key.id), msg.wParam);
  }

  // Once the other program let go, the marked key registers with its
  // combination; the mark stays until the user stores a new one.
  UnregisterHotKey(other_program, 1);
  apply()->UnregisterAllHotKeys();
  // With no owner left the simulated key press reaches nobody, which shows that the registrations
  // were really released.
  EXPECT_FALSE(PlatformSimulateHotKey(MOD_CONTROL | MOD_ALT, 'P'));
  apply()->RegisterHotKey(kConfigHotKeyPlayNext);
  EXPECT_TRUE(PlatformSimulateHotKey(MOD_CONTROL | MOD_ALT, 0x27));
  EXPECT_EQ(13623, config()->GetInt64(kConfigHotKeyPlayNext));
  apply()->UnregisterAllHotKeys();
  DestroyWindow(main_window);
  DestroyWindow(other_program);
}

TEST_F(ConfigApplyTest, ShutdownTimerWarnsThenShutsDownThroughTheRecorder) {
  RecordingNotify notify;
  apply()->set_timer_notify(&notify);
  // From 10:00:00 to 10:10:00 is 600 seconds, less three for the notice: 597. At 10:09:57 the tick
  // reports the remaining 3 seconds and arms a timer for just those; at 10:10:00 nothing is left
  // and the shutdown is requested.
  SetClock(2024, 5, 31, 10, 0, 0);
  config()->SetBool(kConfigEnableShutDownSystemTimer, true);
  config()->SetInt(kConfigTimeOfShutDownSystem, 101000);
  apply()->TimerConfigChanged();
  ASSERT_TRUE(apply()->shutdown_timer_running());
  EXPECT_EQ(597, apply()->shutdown_timer_period().InSeconds());

  SetClock(2024, 5, 31, 10, 9, 57);
  apply()->OnShutdownTimer();
  EXPECT_EQ(std::vector<int>{3}, notify.soon);
  EXPECT_EQ(3, apply()->shutdown_timer_period().InSeconds());
  EXPECT_TRUE(shutdowns_.empty());

  SetClock(2024, 5, 31, 10, 10, 0);
  apply()->OnShutdownTimer();
  EXPECT_EQ(std::vector<UINT>{EWX_SHUTDOWN | EWX_FORCEIFHUNG}, shutdowns_);
  EXPECT_FALSE(apply()->shutdown_timer_running());
  EXPECT_FALSE(config()->GetBool(kConfigEnableShutDownSystemTimer));
  // The switch must already be off in the file, because the handler saves it before it asks for
  // the shutdown.
  EXPECT_EQ(L"0", OnDisk(L"EnableShutDownSystemTimer"));
  apply()->set_timer_notify(nullptr);
}

TEST_F(ConfigApplyTest, TimerPeriods) {
  SetClock(2024, 5, 31, 10, 0, 0);
  config()->SetBool(kConfigEnableShutDownSystemTimer, true);
  config()->SetInt(kConfigTimeOfShutDownSystem, 100002);
  config()->SetBool(kConfigEnableStopPlayTimer, true);
  config()->SetInt(kConfigTimeOfStopPlay, 90000);  // 09:00, passed today
  apply()->TimerConfigChanged();
  // Two seconds ahead: no early notice.
  EXPECT_EQ(2, apply()->shutdown_timer_period().InSeconds());
  // 09:00 has passed at 10:00, so the period runs to 09:00 tomorrow: 24 hours less one.
  EXPECT_EQ(23 * 3600, apply()->stop_play_timer_period().InSeconds());

  config()->SetBool(kConfigEnableShutDownSystemTimer, false);
  config()->SetBool(kConfigEnableStopPlayTimer, false);
  apply()->TimerConfigChanged();
  // Turning both switches off has to stop timers that are already running, not merely avoid
  // starting new ones.
  EXPECT_FALSE(apply()->shutdown_timer_running());
  EXPECT_FALSE(apply()->stop_play_timer_running());
}

TEST_F(ConfigApplyTest, StopPlayTimerPausesOnceAndStops) {
  RecordingNotify notify;
  int pauses = 0;
  apply()->set_timer_notify(&notify);
  apply()->set_pause_playback([&pauses] { ++pauses; });
  SetClock(2024, 5, 31, 10, 0, 0);
  config()->SetBool(kConfigEnableStopPlayTimer, true);
  config()->SetInt(kConfigTimeOfStopPlay, 103000);
  apply()->TimerConfigChanged();
  EXPECT_EQ(1800, apply()->stop_play_timer_period().InSeconds());

  // A tick that comes early waits for what is left.
  SetClock(2024, 5, 31, 10, 29, 50);
  // Ten seconds early: playback goes on, and the timer is armed for those ten seconds instead of
  // another 1800.
  apply()->OnStopPlayTimer();
  EXPECT_EQ(0, pauses);
  EXPECT_EQ(10, apply()->stop_play_timer_period().InSeconds());

  SetClock(2024, 5, 31, 10, 30, 0);
  apply()->OnStopPlayTimer();
  EXPECT_EQ(1, pauses);
  EXPECT_EQ(1, notify.stopped);
  EXPECT_FALSE(apply()->stop_play_timer_running());
  EXPECT_FALSE(config()->GetBool(kConfigEnableStopPlayTimer));
  EXPECT_TRUE(shutdowns_.empty());
  apply()->set_timer_notify(nullptr);
}

TEST_F(ConfigApplyTest, SecondsUntilRollsOverDayMonthAndYear) {
  // Times of day are written as hour, minute and second digits, so 101000 is 10:10:00 and 1 is
  // 00:00:01. With rollover a time equal to now means a full day, 86400; without it, 0. A passed
  // time without rollover is negative: 08:00 seen from 23:00 is minus 15 hours, and with rollover
  // 9 hours ahead.
  const struct {
    int month, day, hour, minute, second;
    int time_of_day;
    bool roll_over;
    int expected;
  } cases[] = {
      {5, 31, 10, 0, 0, 101000, true, 600},
      {5, 31, 10, 0, 0, 100000, false, 0},
      {5, 31, 10, 0, 0, 100000, true, 86400},
      {5, 31, 23, 0, 0, 80000, true, 9 * 3600},  // the 1st of June
      {5, 31, 23, 0, 0, 80000, false, -15 * 3600},
      {12, 31, 23, 59, 0, 1, true, 61},  // across the year
      {2, 29, 12, 0, 0, 0, true, 12 * 3600},
  };
  for (const auto& c : cases) {
    SetClock(2024, c.month, c.day, c.hour, c.minute, c.second);
    EXPECT_EQ(c.expected, SecondsUntil(c.time_of_day, c.roll_over))
        << c.month << "-" << c.day << " " << c.time_of_day;
  }
}

}  // namespace
