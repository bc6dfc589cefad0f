// Periodic callbacks on the UI thread for objects without a window of
// their own: thread timers (SetTimer without a window) sharing one timer
// procedure, with a table from timer id to owner and callback. The service
// exists while it has timers and deletes itself at the first tick after
// its last timer was stopped. UI thread only.

#ifndef UI_FRAMEWORK_CORE_ANIMATION_TIMER_SERVICE_H_
#define UI_FRAMEWORK_CORE_ANIMATION_TIMER_SERVICE_H_

#include <functional>
#include <map>

#include "platform/user.h"

namespace velk_ui {

class TimerService {
 public:
  typedef std::function<void(void* owner)> Callback;

  // The service, made when there is none.
  static TimerService* Instance();
  // The service when it exists.
  static TimerService* Current();
  // Deletes the service and its table without stopping the timers one by
  // one (the message loop has ended).
  static void Shutdown();

  // Starts a timer for |owner|, or re-arms its timer with the new interval
  // (keeping the first callback). Answers |owner|, the key KillTimer takes.
  void* SetTimer(void* owner, UINT interval, Callback callback);
  // Stops the timer of |*key| and clears |*key|; safe inside the timer's
  // own callback. False when |*key| has no timer.
  bool KillTimer(void** key);

  size_t timer_count() const;

  // The shared timer procedure (a tick of timer |id|).
  static void CALLBACK OnTimer(HWND window,
                               UINT message,
                               UINT_PTR id,
                               DWORD time);

 private:
  struct Entry {
    void* owner;
    Callback callback;
  };

  TimerService();
  ~TimerService();

  std::map<UINT_PTR, Entry> timers_;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_ANIMATION_TIMER_SERVICE_H_
