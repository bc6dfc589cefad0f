// Turns changed settings into their effects outside the settings: the
// auto-launch entry, the default-player file associations, the global hot
// keys and the two time-of-day timers (shut the computer down, pause
// playback). Keeps the observer lists through which components follow the
// general, download and lyric settings.
//
// Everything runs on the main thread: the change operations called on
// another thread post themselves to the main message loop.

#ifndef CORE_CONFIG_CONFIG_APPLY_H_
#define CORE_CONFIG_CONFIG_APPLY_H_

#include <functional>

#include "base/observer_list.h"
#include "base/timer.h"
#include "base/tracked.h"
#include "base/weak_ptr.h"
#include "common/singleton_adapter.h"
#include "core/Config/config_changed_observer.h"
#include "core/Config/config_key.h"
#include "core/Config/config_timer_notify.h"
#include "platform/types.h"

class ConfigApply : public SingletonAdapter<ConfigApply> {
 public:
  // Hot key k is registered with the identifier kHotKeyIdBase + k.
  static constexpr int kHotKeyIdBase = 0xB000;
  // A stored hot key of this value or more carries the conflict mark.
  static constexpr int64_t kConflictMark = 10000;

  // Auto launch and default player, then the general observers.
  void GeneralConfigChanged();
  void DownloadConfigChanged();
  void LyricConfigChanged();
  // Starts or stops the shutdown and stop-play timers.
  void TimerConfigChanged();

  // True when nothing had to change; false after applying |on| (always
  // with |force|).
  bool ApplyDefaultPlayer(bool on, bool force);
  bool SetAutoLaunch(bool on);

  void RegisterHotKey(ConfigKey key);
  void RegisterAllHotKeys();
  void UnregisterAllHotKeys();

  void RestartShutdownSystemTimer(int seconds);
  void RestartStopPlayTimer(int seconds);
  void OnShutdownTimer();
  void OnStopPlayTimer();

  ObserverList<ConfigChangedObserver>& general_observers() {
    return general_observers_;
  }
  ObserverList<ConfigChangedObserver>& download_observers() {
    return download_observers_;
  }
  ObserverList<ConfigChangedObserver>& lyric_observers() {
    return lyric_observers_;
  }

  // Set by the main window after its creation.
  void set_hot_key_window(HWND window) { hot_key_window_ = window; }
  void set_timer_notify(ConfigTimerNotify* notify) { timer_notify_ = notify; }
  // What pauses playback when the stop-play time comes (the play manager's
  // pause); without it the timer only clears its setting.
  void set_pause_playback(std::function<void()> pause) {
    pause_playback_ = std::move(pause);
  }

  bool shutdown_timer_running() const { return shutdown_timer_.IsRunning(); }
  bool stop_play_timer_running() const { return stop_play_timer_.IsRunning(); }
  base::TimeDelta shutdown_timer_period() const {
    return shutdown_timer_.GetCurrentDelay();
  }
  base::TimeDelta stop_play_timer_period() const {
    return stop_play_timer_.GetCurrentDelay();
  }

 private:
  friend struct DefaultSingletonTraits<ConfigApply>;

  ConfigApply();
  ~ConfigApply() override;

  // On another thread than the main loop's: posts |method| there and
  // answers true.
  bool PostToMainLoop(const tracked_objects::Location& from_here,
                      void (ConfigApply::*method)());
  static void RunIfAlive(base::WeakPtr<ConfigApply> self,
                         void (ConfigApply::*method)());

  ObserverList<ConfigChangedObserver> general_observers_;
  ObserverList<ConfigChangedObserver> download_observers_;
  ObserverList<ConfigChangedObserver> lyric_observers_;
  base::RepeatingTimer<ConfigApply> shutdown_timer_;
  base::RepeatingTimer<ConfigApply> stop_play_timer_;
  int shutdown_time_;
  int stop_play_time_;
  HWND hot_key_window_;
  ConfigTimerNotify* timer_notify_;
  std::function<void()> pause_playback_;
  base::WeakPtrFactory<ConfigApply> weak_factory_;
  // Made on the main thread; copies go with the posted tasks.
  base::WeakPtr<ConfigApply> weak_self_;
};

#endif  // CORE_CONFIG_CONFIG_APPLY_H_
