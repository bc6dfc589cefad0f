#include "base/message_pump_win.h"

#include <math.h>

#include "base/base_variant.h"
#include "base/logging.h"
#include "platform/modules.h"

BASE_VARIANT_BEGIN

namespace base {

// MessagePumpWin -------------------------------------------------------------

MessagePumpWin::MessagePumpWin() : have_work_(0), state_(nullptr) {}

MessagePumpWin::~MessagePumpWin() {}

void MessagePumpWin::AddObserver(Observer* observer) {
  observers_.AddObserver(observer);
}

void MessagePumpWin::RemoveObserver(Observer* observer) {
  observers_.RemoveObserver(observer);
}

void MessagePumpWin::WillProcessMessage(const MSG& msg) {
  FOR_EACH_OBSERVER(Observer, observers_, WillProcessMessage(msg));
}

void MessagePumpWin::DidProcessMessage(const MSG& msg) {
  FOR_EACH_OBSERVER(Observer, observers_, DidProcessMessage(msg));
}

void MessagePumpWin::RunWithDispatcher(Delegate* delegate,
                                       Dispatcher* dispatcher) {
  RunState s;
  s.delegate = delegate;
  s.dispatcher = dispatcher;
  s.should_quit = false;
  s.run_depth = state_ ? state_->run_depth + 1 : 1;

  // Restored also when a task's exception passes through.
  struct Restore {
    RunState** state;
    RunState* previous;
    ~Restore() { *state = previous; }
  } restore{&state_, state_};
  state_ = &s;

  DoRunLoop();
}

void MessagePumpWin::Run(Delegate* delegate) {
  RunWithDispatcher(delegate, nullptr);
}

void MessagePumpWin::Quit() {
  DCHECK(state_);
  if (state_)
    state_->should_quit = true;
}

int MessagePumpWin::GetCurrentDelay() const {
  if (delayed_work_time_.is_null())
    return -1;
  // 5.5 ms left waits 6.
  double timeout =
      ceil((delayed_work_time_ - TimeTicks::Now()).InMillisecondsF());
  int delay = static_cast<int>(timeout);
  if (delay < 0)
    delay = 0;
  return delay;
}

// MessagePumpForUI -----------------------------------------------------------

MessagePumpForUI::MessagePumpForUI() : message_hwnd_(nullptr) {
  InitMessageWnd();
}

MessagePumpForUI::~MessagePumpForUI() {
  DestroyWindow(message_hwnd_);
  UnregisterClassW(WindowClassName(), GetModuleHandleW(nullptr));
}

void MessagePumpForUI::ScheduleWork() {
  if (InterlockedExchange(&have_work_, 1))
    return;  // One wake-up at most is in the queue.

  if (!PostMessageW(message_hwnd_, kMsgHaveWork, reinterpret_cast<WPARAM>(this),
                    0)) {
    // No message is on its way, so nothing would clear the flag: clear it
    // here, or later posts would never wake the loop.
    InterlockedExchange(&have_work_, 0);
  }
}

void MessagePumpForUI::ScheduleDelayedWork(const TimeTicks& delayed_work_time) {
  // A window timer rather than a waitable timer, so delayed work also fires
  // while the system runs a modal loop in which this pump is not running.
  delayed_work_time_ = delayed_work_time;

  int delay_msec = GetCurrentDelay();
  DCHECK(delay_msec >= 0);
  if (delay_msec < USER_TIMER_MINIMUM)
    delay_msec = USER_TIMER_MINIMUM;

  SetTimer(message_hwnd_, reinterpret_cast<UINT_PTR>(this),
           static_cast<UINT>(delay_msec), nullptr);
}

// static
LRESULT CALLBACK MessagePumpForUI::WndProcThunk(HWND hwnd,
                                                UINT message,
                                                WPARAM wparam,
                                                LPARAM lparam) {
  switch (message) {
    case kMsgHaveWork:
      reinterpret_cast<MessagePumpForUI*>(wparam)->HandleWorkMessage();
      break;
    case WM_TIMER:
      reinterpret_cast<MessagePumpForUI*>(wparam)->HandleTimerMessage();
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

void MessagePumpForUI::DoRunLoop() {
  // Each turn gives one window message, one immediate task and one delayed
  // task their chance, so neither kind starves the other.
  for (;;) {
    bool more_work_is_plausible = ProcessNextWindowsMessage();
    if (state_->should_quit)
      break;

    tasks_may_wait_ = state_->delegate->DoWork();
    more_work_is_plausible |= tasks_may_wait_;
    if (state_->should_quit)
      break;

    more_work_is_plausible |=
        state_->delegate->DoDelayedWork(&delayed_work_time_);
    // All delayed work is done: the timer is not needed any more.
    if (more_work_is_plausible && delayed_work_time_.is_null())
      KillTimer(message_hwnd_, reinterpret_cast<UINT_PTR>(this));
    if (state_->should_quit)
      break;

    if (more_work_is_plausible)
      continue;

    more_work_is_plausible = state_->delegate->DoIdleWork();
    if (state_->should_quit)
      break;

    if (more_work_is_plausible)
      continue;

    WaitForWork();
  }
}

void MessagePumpForUI::InitMessageWnd() {
  HINSTANCE hinst = GetModuleHandleW(nullptr);

  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = WndProcThunk;
  wc.hInstance = hinst;
  wc.lpszClassName = WindowClassName();
  // A second UI pump in the process reuses the registered class.
  RegisterClassExW(&wc);

  message_hwnd_ = CreateWindowExW(0, WindowClassName(), nullptr, 0, 0, 0, 0, 0,
                                  HWND_MESSAGE, nullptr, hinst, nullptr);
  DCHECK(message_hwnd_);
}

void MessagePumpForUI::WaitForWork() {
  int delay = GetCurrentDelay();
  if (delay < 0)  // No delayed work: wait for input only.
    delay = INFINITE;

  DWORD result = MsgWaitForMultipleObjectsEx(0, nullptr, delay, QS_ALLINPUT,
                                             MWMO_INPUTAVAILABLE);

  if (WAIT_OBJECT_0 == result) {
    // Mouse input of a child window on another thread whose input is
    // attached to ours shows in the status but cannot be peeked here; wait
    // for a real message instead of spinning.
    MSG msg = {};
    DWORD queue_status = GetQueueStatus(QS_MOUSE);
    if (HIWORD(queue_status) & QS_MOUSE &&
        !PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST,
                      PM_NOREMOVE)) {
      WaitMessage();
    }
    return;
  }

  DCHECK_NE(WAIT_FAILED, result) << GetLastError();
}

void MessagePumpForUI::HandleWorkMessage() {
  // Dispatched by a loop that is not this pump (a message box before any
  // run, for example): just let later posts wake us again.
  if (!state_) {
    InterlockedExchange(&have_work_, 0);
    return;
  }

  if (SkipWorkWhileQuitting())
    return;

  // Let whatever would have run had this message not been in the queue get
  // its turn, then run one task.
  ProcessPumpReplacementMessage();

  if (state_->delegate->DoWork())
    ScheduleWork();
}

void MessagePumpForUI::HandleTimerMessage() {
  KillTimer(message_hwnd_, reinterpret_cast<UINT_PTR>(this));

  // Dispatched by a loop that is not this pump: nothing to do.
  if (!state_)
    return;

  RunDueDelayedWork();
  if (!delayed_work_time_.is_null()) {
    // A bit gratuitous: the next DoDelayedWork call may arm it again.
    ScheduleDelayedWork(delayed_work_time_);
  }
}

bool MessagePumpForUI::ProcessNextWindowsMessage() {
  // Sent messages are handled by PeekMessage itself; when some were
  // waiting the loop must peek again rather than sleep.
  bool sent_messages_in_queue = false;
  DWORD queue_status = GetQueueStatus(QS_SENDMESSAGE);
  if (HIWORD(queue_status) & QS_SENDMESSAGE)
    sent_messages_in_queue = true;

  MSG msg;
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    return sent_messages_in_queue;
  // The message may open a modal loop (a dialog, a menu, a drag) that only
  // a wake-up message lets run tasks: the tasks this loop would have taken
  // next get one, or they wait until the dialog closes, and with them every
  // task posted meanwhile (those find the queue waiting and post none).
  if (tasks_may_wait_ &&
      !(msg.message == kMsgHaveWork && msg.hwnd == message_hwnd_)) {
    ScheduleWork();
  }
  return ProcessMessageHelper(msg);
}

bool MessagePumpForUI::ProcessMessageHelper(const MSG& msg) {
  if (WM_QUIT == msg.message) {
    // Let the next outer loop see it too.
    state_->should_quit = true;
    PostQuitMessage(static_cast<int>(msg.wParam));
    return false;
  }

  // Tasks come from the private message; do not dispatch it.
  if (msg.message == kMsgHaveWork && msg.hwnd == message_hwnd_)
    return ProcessPumpReplacementMessage();

  if (CallMsgFilterW(const_cast<MSG*>(&msg), kMessageFilterCode))
    return true;

  WillProcessMessage(msg);

  if (state_->dispatcher) {
    if (!state_->dispatcher->Dispatch(msg))
      state_->should_quit = true;
  } else {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }

  DidProcessMessage(msg);
  return true;
}

bool MessagePumpForUI::ProcessPumpReplacementMessage() {
  // The have-work message was taken out of the queue: take the next real
  // message in its place, so the wake-up never costs a window message its
  // turn.
  MSG msg;
  bool have_message;
  if (in_system_modal_loop_) {
    // The modal loop waits for its own moves and release: taken here, they
    // would go to their window past it (a drag would never see its drop).
    have_message = PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE) ||
                   PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE);
  } else {
    have_message = PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE;
  }
  DCHECK(!have_message || kMsgHaveWork != msg.message ||
         msg.hwnd != message_hwnd_);

  // From here on a new post wakes us again.
  LONG old_have_work = InterlockedExchange(&have_work_, 0);
  DCHECK(old_have_work);

  if (!have_message)
    return false;

  // Tasks keep getting turns even if this message starts a modal loop of
  // the system.
  ScheduleWork();
  return ProcessMessageHelper(msg);
}

}  // namespace base

BASE_VARIANT_END
