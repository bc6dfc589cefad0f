/*
 * Pushes stored settings out to the system and re-reads them from ConfigEx on each change.
 * General, lyric and timer changes pass through PostToMainLoop first: on a foreign thread it
 * queues the same method and the caller returns, and the queued run then does the work. The
 * shutdown and stop-play timers share one pattern: a tick measures the time left again, and either
 * waits for the rest or acts, clears its setting and stops, so a repeating timer acts once. Hot
 * keys belong to hot_key_window_, which has to be set before they are registered.
 */
#include "core/Config/config_apply.h"

#include "base/message_loop.h"
#include "base/task.h"
#include "common/auto_save_file.h"
#include "common/log_output.h"
#include "common/main_message_loop.h"
#include "core/Config/config_ex.h"
#include "core/Config/register_util.h"
#include "core/Config/run_at_startup.h"
#include "core/Config/time_of_day.h"
#include "platform/hotkey.h"
#include "platform/modules.h"
#include "platform/session.h"
#include "platform/shell.h"

namespace {

const wchar_t kLogFile[] = L"ConfigApply";

const qirvo::LogPosition kShutdownNoticeRecordPosition = {0, kLogFile, 79};
const qirvo::LogPosition kDefaultPlayerRecordPosition = {0, kLogFile, 140};
const qirvo::LogPosition kShutdownCountdownRecordPosition = {0, kLogFile, 225};
const qirvo::LogPosition kShutdownRecordPosition = {0, kLogFile, 230};

void Log(const qirvo::LogPosition& position, const wchar_t* format, ...) {
  va_list ap;
  va_start(ap, format);
  qirvo::WriteLogV(position, format, ap);
  va_end(ap);
}

}  // namespace

// weak_self_ is taken from weak_factory_, so the factory has to be initialized first. Having the
// pointer ready lets PostToMainLoop copy it on another thread without touching the factory.
ConfigApply::ConfigApply()
    : shutdown_time_(0),
      stop_play_time_(0),
      hot_key_window_(nullptr),
      timer_notify_(nullptr),
      weak_factory_(this),
      weak_self_(weak_factory_.GetWeakPtr()) {}

ConfigApply::~ConfigApply() {
  UnregisterAllHotKeys();
  shutdown_timer_.Stop();
  stop_play_timer_.Stop();
}

// True means the work was queued and the caller must return at once; false means the caller goes
// on with its own body. The queued call enters the same method again, finds itself on the main
// loop, gets false and does the work.
bool ConfigApply::PostToMainLoop(const tracked_objects::Location& from_here,
                                 void (ConfigApply::*method)()) {
  MessageLoop* main_loop = qirvo::GetMainMessageLoop();
  // Before the main loop is known (start-up) the caller is the main
  // thread: the operation runs at once.
  if (!main_loop || MessageLoop::current() == main_loop)
    return false;
  main_loop->PostTask(from_here, NewRunnableFunction(&ConfigApply::RunIfAlive,
                                                     weak_self_, method));
  return true;
}

// static
void ConfigApply::RunIfAlive(base::WeakPtr<ConfigApply> self,
                             void (ConfigApply::*method)()) {
  // The task may run after the object is gone; the weak pointer is then null and the change is
  // dropped.
  if (ConfigApply* apply = self.get())
    (apply->*method)();
}

void ConfigApply::GeneralConfigChanged() {
  if (PostToMainLoop(FROM_HERE, &ConfigApply::GeneralConfigChanged))
    return;
  ConfigEx* config = ConfigEx::GetInstance();
  SetAutoLaunch(config->GetBool(kConfigAutoLaunch));
  ApplyDefaultPlayer(config->GetBool(kConfigAsDefaultPlayer), false);
  FOR_EACH_OBSERVER(ConfigChangedObserver, general_observers_,
                    OnConfigChanged());
}

void ConfigApply::DownloadConfigChanged() {
  FOR_EACH_OBSERVER(ConfigChangedObserver, download_observers_,
                    OnConfigChanged());
}

void ConfigApply::LyricConfigChanged() {
  if (PostToMainLoop(FROM_HERE, &ConfigApply::LyricConfigChanged))
    return;
  FOR_EACH_OBSERVER(ConfigChangedObserver, lyric_observers_, OnConfigChanged());
}

void ConfigApply::TimerConfigChanged() {
  if (PostToMainLoop(FROM_HERE, &ConfigApply::TimerConfigChanged))
    return;
  ConfigEx* config = ConfigEx::GetInstance();
  bool shutdown = config->GetBool(kConfigEnableShutDownSystemTimer);
  bool stop_play = config->GetBool(kConfigEnableStopPlayTimer);
  if (shutdown) {
    shutdown_time_ = config->GetInt(kConfigTimeOfShutDownSystem);
    // The first period ends three seconds early, so the tray can give its
    // notice before the shutdown itself.
    int seconds = SecondsUntil(shutdown_time_, true);
    // With 600 seconds to go the first period is 597. Three seconds or fewer are left whole, so
    // the period never drops to zero or below; four become one.
    if (seconds > 3)
      seconds -= 3;
    Log(kShutdownNoticeRecordPosition, L"Notify Shutdown system in %d second.",
        seconds);
    RestartShutdownSystemTimer(seconds);
  } else {
    shutdown_timer_.Stop();
  }
  if (stop_play) {
    stop_play_time_ = config->GetInt(kConfigTimeOfStopPlay);
    RestartStopPlayTimer(SecondsUntil(stop_play_time_, true));
  } else {
    stop_play_timer_.Stop();
  }
}

bool ConfigApply::ApplyDefaultPlayer(bool on, bool force) {
  RegisterUtil* register_util = RegisterUtil::GetInstance();
  if (!force && register_util->IsDefaultPlayer() == on)
    return true;
  Log(kDefaultPlayerRecordPosition, L"即将【%s】默认播放器！",
      on ? L"设置为" : L"取消做为");
  register_util->SetDefaultPlayer(on);
  // Tells the shell that file associations changed, so that it reads them again instead of showing
  // its cached ones.
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  return false;
}

bool ConfigApply::SetAutoLaunch(bool on) {
  if (!on) {
    RemoveRunAtStartup();  // A value that is not there is no error.
    return true;
  }
  // The path is stored in quotes because it may contain spaces, which would otherwise split the
  // command line.
  wchar_t path[MAX_PATH] = {0};
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return SetRunAtStartup(L"\"" + std::wstring(path, length) + L"\"");
}

// The low byte of the combination is the virtual key, the next byte the modifier flags. 13623
// loses the mark and becomes 3623, or 0x0E27: key 0x27 with Control, Alt and the extended bit. On
// failure the mark is added to the stripped value, so repeated failures store 13623 again and
// never 23623. Success leaves the stored value alone.
void ConfigApply::RegisterHotKey(ConfigKey key) {
  ConfigEx* config = ConfigEx::GetInstance();
  int64_t value = config->GetInt64(key);
  int64_t combination = value >= kConflictMark ? value % kConflictMark : value;
  UINT flags = static_cast<UINT>((combination >> 8) & 0xFF);
  UINT modifiers = 0;
  if (flags & 0x01)
    modifiers |= MOD_SHIFT;
  if (flags & 0x02)
    modifiers |= MOD_CONTROL;
  if (flags & 0x04)
    modifiers |= MOD_ALT;
  // The extended-key bit (0x08) only tells the settings page how to show
  // the key.
  UINT vk = static_cast<UINT>(combination & 0xFF);
  if (!::RegisterHotKey(hot_key_window_, kHotKeyIdBase + key, modifiers, vk))
    config->SetInt64(key, combination + kConflictMark);
}

void ConfigApply::RegisterAllHotKeys() {
  for (int key = kFirstHotKey; key <= kLastHotKey; ++key)
    RegisterHotKey(static_cast<ConfigKey>(key));
}

// Windows finds a hot key by window and identifier, so this must run while hot_key_window_ is
// still the window used for registering.
void ConfigApply::UnregisterAllHotKeys() {
  for (int key = kFirstHotKey; key <= kLastHotKey; ++key)
    ::UnregisterHotKey(hot_key_window_, kHotKeyIdBase + key);
}

void ConfigApply::RestartShutdownSystemTimer(int seconds) {
  shutdown_timer_.Stop();
  // Timers need this thread's message loop.
  if (!MessageLoop::current())
    return;
  shutdown_timer_.Start(FROM_HERE, base::TimeDelta::FromSeconds(seconds), this,
                        &ConfigApply::OnShutdownTimer);
}

void ConfigApply::RestartStopPlayTimer(int seconds) {
  stop_play_timer_.Stop();
  if (!MessageLoop::current())
    return;
  stop_play_timer_.Start(FROM_HERE, base::TimeDelta::FromSeconds(seconds), this,
                         &ConfigApply::OnStopPlayTimer);
}

void ConfigApply::OnShutdownTimer() {
  // No rolling over to tomorrow here: a time just reached or passed must give zero or less. With
  // rollover it would give up to 86400 and the shutdown would never come.
  int left = SecondsUntil(shutdown_time_, false);
  if (left > 0) {
    if (timer_notify_)
      timer_notify_->OnShutdownSoon(left);
    Log(kShutdownCountdownRecordPosition,
        L"Notify system will be shutdown in %d second.", left);
    RestartShutdownSystemTimer(left);
    return;
  }
  Log(kShutdownRecordPosition, L"SHUTDOWN SYSTEM!!!");
  ConfigEx* config = ConfigEx::GetInstance();
  // The switch is cleared and saved before Windows is asked to shut down, since the process may be
  // ended before a later save; a switch left on would arm the timer again at the next
  // TimerConfigChanged.
  config->SetBool(kConfigEnableShutDownSystemTimer, false);
  if (AutoSaveFile* file = config->settings_file())
    file->SaveIfDirty();
  shutdown_timer_.Stop();
  // Other programs get the chance to save their work; only hung ones are
  // closed by force.
  ExitWindowsEx(EWX_SHUTDOWN | EWX_FORCEIFHUNG, 0);
}

void ConfigApply::OnStopPlayTimer() {
  int left = SecondsUntil(stop_play_time_, false);
  if (left > 0) {
    // Early (the clock was changed): wait for what is left, not a whole
    // period again.
    RestartStopPlayTimer(left);
    return;
  }
  if (pause_playback_)
    pause_playback_();
  // Clearing the setting keeps a later TimerConfigChanged from arming the timer for the next day.
  ConfigEx::GetInstance()->SetBool(kConfigEnableStopPlayTimer, false);
  stop_play_timer_.Stop();
  if (timer_notify_)
    timer_notify_->OnPlayStopped();
}
