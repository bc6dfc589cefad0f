// Implemented by the tray icon: hears of a coming shutdown and of playback
// paused by the stop-play timer.

#ifndef CORE_CONFIG_CONFIG_TIMER_NOTIFY_H_
#define CORE_CONFIG_CONFIG_TIMER_NOTIFY_H_

class ConfigTimerNotify {
 public:
  virtual ~ConfigTimerNotify() {}
  virtual void OnShutdownSoon(int seconds) = 0;
  // Not called by the applier.
  virtual void OnShutdownNow() = 0;
  virtual void OnPlayStopped() = 0;
};

#endif  // CORE_CONFIG_CONFIG_TIMER_NOTIFY_H_
