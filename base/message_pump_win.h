// The pumps of UI loops: a hidden message-only window, a private have-work
// message and a window timer, so tasks interleave with window messages and
// keep running inside modal loops the system runs (window moves, menus,
// message boxes).

#ifndef BASE_MESSAGE_PUMP_WIN_H_
#define BASE_MESSAGE_PUMP_WIN_H_

#include "base/base_variant.h"
#include "base/basictypes.h"
#include "base/message_pump.h"
#include "base/message_pump_dispatcher.h"
#include "base/observer_list.h"
#include "base/time.h"
#include "platform/user.h"

BASE_VARIANT_BEGIN

namespace base {

class MessagePumpWin : public MessagePump {
 public:
  typedef MessagePumpDispatcher Dispatcher;
  typedef MessagePumpObserver Observer;

  MessagePumpWin();

  // Told around every window message the pump handles itself.
  void AddObserver(Observer* observer);
  void RemoveObserver(Observer* observer);
  void WillProcessMessage(const MSG& msg);
  void DidProcessMessage(const MSG& msg);

  // Runs with every window message handed to |dispatcher| (null: translated
  // and dispatched).
  void RunWithDispatcher(Delegate* delegate, Dispatcher* dispatcher);

  // MessagePump:
  void Run(Delegate* delegate) override;
  void Quit() override;

 protected:
  struct RunState {
    Delegate* delegate;
    Dispatcher* dispatcher;
    // Set by Quit (or a dispatcher answering false, or WM_QUIT).
    bool should_quit;
    // 1 for the outermost run.
    int run_depth;
  };

  ~MessagePumpWin() override;

  virtual void DoRunLoop() = 0;
  // Milliseconds until the delayed work is due, rounded up; 0 when due,
  // -1 without delayed work.
  int GetCurrentDelay() const;

  ObserverList<Observer> observers_;
  TimeTicks delayed_work_time_;
  // 1 while a wake-up is outstanding; changed only by interlocked exchange.
  LONG have_work_;
  RunState* state_;
};

class MessagePumpForUI : public MessagePumpWin {
 public:
  // The private wake-up message posted to the pump window.
  static const UINT kMsgHaveWork = WM_USER + 1;
  // The code the pump passes to CallMsgFilter.
  static const int kMessageFilterCode = 0x5001;

  MessagePumpForUI();

  // MessagePump:
  void ScheduleWork() override;
  void ScheduleDelayedWork(const TimeTicks& delayed_work_time) override;

  // The window's class name in this build.
  static const wchar_t* WindowClassName();

  // Whether a modal loop of the system (a drag, a file dialog) runs on this
  // thread and reads the input itself: the pump then lets only a paint or a
  // timer take its wake-up message's place, never that loop's input.
  void set_in_system_modal_loop(bool in) { in_system_modal_loop_ = in; }
  bool in_system_modal_loop() const { return in_system_modal_loop_; }

 protected:
  ~MessagePumpForUI() override;

 private:
  static LRESULT CALLBACK WndProcThunk(HWND hwnd,
                                       UINT message,
                                       WPARAM wparam,
                                       LPARAM lparam);
  void DoRunLoop() override;
  void InitMessageWnd();
  void WaitForWork();
  void HandleWorkMessage();
  void HandleTimerMessage();
  bool ProcessNextWindowsMessage();
  bool ProcessMessageHelper(const MSG& msg);
  bool ProcessPumpReplacementMessage();
  // The variants' differences (message_pump_win_program.cc and
  // message_pump_win_kestrel.cc): whether a work message arriving while the
  // run quits is skipped, and how many due delayed tasks a timer message
  // runs.
  bool SkipWorkWhileQuitting();
  void RunDueDelayedWork();

  HWND message_hwnd_;
  bool in_system_modal_loop_ = false;
  // Whether this run's last turn ran a task, so that others may wait with
  // no wake-up message queued for them (the turn's loop takes them itself).
  bool tasks_may_wait_ = false;

  DISALLOW_COPY_AND_ASSIGN(MessagePumpForUI);
};

}  // namespace base

BASE_VARIANT_END

#endif  // BASE_MESSAGE_PUMP_WIN_H_
