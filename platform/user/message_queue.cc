// Per-thread message queues, and sending to a window of any thread.

#include "platform/user/message_queue.h"

#include <algorithm>
#include <map>

#include "platform/kernel/futex.h"
#include "platform/kernel/thread_data.h"
#include "platform/user/input_routing.h"
#include "platform/user/ipc_server.h"
#include "platform/user/remote_window.h"

namespace platform {
namespace user {

namespace {

// Limits posted messages only: Post refuses one when 10000 are already waiting, while input is
// queued regardless.
constexpr size_t kPostQuota = 10000;

// Allocated once and never freed, so threads that end during process exit can still take the lock
// in ~QueueOwner. The registry below is kept the same way.
std::mutex& RegistryLock() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}
// Maps a thread id to its queue; hold RegistryLock() for any access. The shared pointers let a
// sender keep using a queue it has looked up after the owning thread has dropped it.
std::map<uint32_t, std::shared_ptr<MessageQueue>>& Registry() {
  static auto* registry =
      new std::map<uint32_t, std::shared_ptr<MessageQueue>>();
  return *registry;
}

// Set once the thread's queue is being torn down. It is a plain bool with no destructor, so it can
// still be read by code that runs late in the thread's end.
thread_local bool t_queue_gone = false;
// The time of the queued event being routed on this thread, if it has one.
thread_local std::optional<DWORD> t_routed_event_time;

// Ends the thread's queue and windows when the thread ends.
struct QueueOwner {
  std::shared_ptr<MessageQueue> queue;
  ~QueueOwner() {
    // Set first, because destroying windows may run code that asks for the current queue:
    // CurrentQueue then hands out a closed one instead of registering a new one.
    t_queue_gone = true;
    if (!queue)
      return;
    uint32_t tid = queue->tid();
    DestroyThreadWindows(tid);
    // Closed before it leaves the registry: a sender that still finds it there is refused by
    // PushSent instead of waiting for a reply that never comes.
    queue->Shutdown();
    {
      std::lock_guard<std::mutex> hold(RegistryLock());
      auto it = Registry().find(tid);
      if (it != Registry().end() && it->second == queue)
        Registry().erase(it);
    }
    queue.reset();
  }
};
thread_local QueueOwner t_queue_owner;

UINT BitsOfInput(UINT message) {
  if (message >= WM_KEYFIRST && message <= WM_KEYLAST)
    return QS_KEY;
  // Tested before the button range, since WM_MOUSEMOVE has the same value as WM_MOUSEFIRST and
  // would otherwise count as a button.
  if (message == WM_MOUSEMOVE)
    return QS_MOUSEMOVE;
  if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST)
    return QS_MOUSEBUTTON;
  return QS_KEY;
}

UINT BitsOfPosted(UINT message) {
  if (message == WM_HOTKEY)
    return QS_HOTKEY | QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  return QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
}

// Two zeros mean no limit. With min 0x100 and max 0x200, 0x180 matches; swapped to min 0x200 and
// max 0x100, 0x180 is left out while 0x300 and 0x80 match.
bool InRange(UINT message, UINT min, UINT max) {
  if (min == 0 && max == 0)
    return true;
  if (min <= max)
    return message >= min && message <= max;
  return message >= min || message <= max;  // an inverted range: outside it
}

bool WindowMatches(HWND hwnd, HWND filter) {
  if (filter == nullptr)
    return true;
  // A filter of -1 selects messages that belong to the thread and carry no window.
  if (filter == reinterpret_cast<HWND>(-1))
    return hwnd == nullptr;
  return hwnd == filter;
}

bool Matches(const MSG& m, const MessageFilter& f) {
  return WindowMatches(m.hwnd, f.hwnd) && InRange(m.message, f.min, f.max);
}

MSG MakeMsg(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  MSG m = {};
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wparam;
  m.lParam = lparam;
  m.time = GetTickCount();
  return m;
}

}  // namespace

// ---------------------------------------------------------------------------

void CompleteSent(SentMessage* sent, LRESULT result) {
  // The first reply counts. Deliver completes a message once its procedure returns, so one already
  // answered while the procedure ran keeps that earlier result.
  if (sent->replied)
    return;
  sent->replied = true;
  sent->result = result;
  // The result is written before this release store, which pairs with the acquire load in
  // ReplyWait::Ready: a sender that sees done also sees the result. Notify follows, so the woken
  // sender finds done set.
  sent->done.store(true, std::memory_order_release);
  if (sent->sender)
    sent->sender->Notify();
  if (sent->on_reply)
    sent->on_reply(*sent);
}

MessageQueue::MessageQueue(uint32_t tid) : tid_(tid) {}
MessageQueue::~MessageQueue() = default;

void MessageQueue::Notify() {
  // The word moves before the sleeper count is read, both sequentially consistent. A waiter that
  // counts itself before comparing the word is therefore either seen here and woken, or sees the
  // new value and does not sleep.
  change_.fetch_add(1, std::memory_order_seq_cst);
  if (sleepers_.load(std::memory_order_seq_cst) != 0)
    kernel::FutexWake(&change_, false);
}

bool MessageQueue::Post(const MSG& msg, bool input) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (shut_down_) {
      SetLastError(ERROR_INVALID_THREAD_ID);
      return false;
    }
    if (!input && posted_.size() >= kPostQuota) {
      SetLastError(ERROR_NOT_ENOUGH_QUOTA);
      return false;
    }
    if (input) {
      input_.push_back(msg);
      changed_ |= BitsOfInput(msg.message);
    } else {
      posted_.push_back(msg);
      changed_ |= BitsOfPosted(msg.message);
    }
  }
  // Called after lock_ is released, so a woken thread does not run straight into a held lock.
  Notify();
  return true;
}

// Quitting is a flag, not a queued message: Retrieve makes the WM_QUIT when it is due. A second
// call before that replaces the exit code.
void MessageQueue::PostQuit(int exit_code) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    quit_ = true;
    quit_code_ = exit_code;
    changed_ |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  }
  Notify();
}

// Checks shut_down_ under the same lock Shutdown uses, so a message is either refused here or
// found and answered by Shutdown. A refusal sets no last error; that is left to the caller.
bool MessageQueue::PushSent(const std::shared_ptr<SentMessage>& sent) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (shut_down_)
      return false;
    sent_.push_back(sent);
    changed_ |= QS_SENDMESSAGE;
  }
  Notify();
  return true;
}

// Queues a closure that RouteRawInput runs later on the retrieving thread. The bits let Status and
// waits count the event before it has become a message.
bool MessageQueue::PostRawInput(std::function<void()> route,
                                UINT bits,
                                std::optional<DWORD> made_at) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (shut_down_)
      return false;
    raw_.push_back(RawInput{std::move(route), bits, made_at});
    changed_ |= bits;
  }
  Notify();
  return true;
}

void MessageQueue::RouteRawInput(const MessageFilter& filter) {
  for (;;) {
    std::function<void()> route;
    std::optional<DWORD> made_at;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (raw_.empty())
        return;
      // Stops as soon as queued input satisfies the filter, so later events are routed only when
      // they are needed, after the earlier ones have been handled.
      for (const MSG& waiting : input_) {
        if (Matches(waiting, filter))
          return;
      }
      // Taken off the queue before it runs, and run without lock_: the route may post to this
      // queue or re-enter this function, which then continues with the next event.
      route = std::move(raw_.front().route);
      made_at = raw_.front().made_at;
      raw_.pop_front();
    }
    // Routing may look for messages and so route the next event: each
    // keeps its own time.
    const std::optional<DWORD> outer = t_routed_event_time;
    t_routed_event_time = made_at;
    route();
    t_routed_event_time = outer;
  }
}

bool MessageQueue::HasSentMessages() {
  std::lock_guard<std::mutex> hold(lock_);
  return !sent_.empty();
}

void MessageQueue::Deliver(const std::shared_ptr<SentMessage>& sent) {
  LRESULT result = 0;
  std::shared_ptr<Window> window = LookupWindow(sent->hwnd);
  // The window is looked up again because it may have gone since the message was queued. The
  // sender is still answered, with 0, so it does not wait on.
  if (window && window->tid == tid_) {
    // A stack: a procedure that sends to another thread can have further messages delivered while
    // it waits. The back is the one being handled innermost.
    receiving.push_back(sent);
    result = CallProcOf(window, sent->message, sent->wparam, sent->lparam);
    receiving.pop_back();
  }
  CompleteSent(sent.get(), result);
}

bool MessageQueue::DeliverSentMessages() {
  bool any = false;
  for (;;) {
    std::shared_ptr<SentMessage> sent;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (sent_.empty())
        break;
      // Popped before delivery and delivered outside lock_, so a nested call from the procedure
      // takes the next message and cannot deliver this one twice.
      sent = sent_.front();
      sent_.pop_front();
    }
    Deliver(sent);
    any = true;
  }
  return any;
}

// Requires lock_. A timer holds at most one pending tick: while ready stays set, further periods
// only move next_due_ns on.
void MessageQueue::UpdateTimersLocked(int64_t now) {
  for (Timer& t : timers_) {
    if (now >= t.next_due_ns) {
      if (!t.ready) {
        t.ready = true;
        // Keeps the time the tick was due, not when it was noticed, so Retrieve can serve the
        // longest overdue timer first.
        t.ready_since_ns = t.next_due_ns;
        changed_ |= QS_TIMER;
        // A wait looked for messages before this and now asks for its
        // deadline, which leaves ready timers out: the moved word sends it
        // round to look again instead of sleeping past the tick.
        change_.fetch_add(1, std::memory_order_seq_cst);
      }
      // The next period after now: missed periods are not made up.
      int64_t period = static_cast<int64_t>(t.elapse) * 1000000;
      // For a 10 ms timer due at 100 ms and seen at 125 ms, behind is 25 / 10 + 1 = 3 and the next
      // due time is 130 ms. The lower limit in SetTimer keeps the period from being zero.
      int64_t behind = (now - t.next_due_ns) / period + 1;
      t.next_due_ns += behind * period;
    }
  }
}

// Worked out from what is queued now, so a bit vanishes with the last entry of its kind. Timers
// count only if already marked ready, hence the update in Status before this call.
UINT MessageQueue::CurrentBitsLocked() {
  UINT bits = 0;
  for (const MSG& m : posted_)
    bits |= BitsOfPosted(m.message);
  for (const MSG& m : input_)
    bits |= BitsOfInput(m.message);
  if (quit_)
    bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  if (!sent_.empty())
    bits |= QS_SENDMESSAGE;
  for (const RawInput& raw : raw_)
    bits |= raw.bits;
  if (!paint_.empty())
    bits |= QS_PAINT;
  for (const Timer& t : timers_) {
    if (t.ready)
      bits |= QS_TIMER;
  }
  return bits;
}

void MessageQueue::Status(UINT* current, UINT* changed) {
  std::lock_guard<std::mutex> hold(lock_);
  UpdateTimersLocked(kernel::MonotonicNowNs());
  *current = CurrentBitsLocked();
  // "Arrived since the last look" for kinds that are still there.
  *changed = changed_ & *current;
}

void MessageQueue::ClearChanged() {
  std::lock_guard<std::mutex> hold(lock_);
  // A look sees what it delivered, routed or could retrieve. A message sent
  // or a person's input queued after its delivery and routing is still new:
  // a wait for it that slept on would keep the sender waiting too.
  UINT unseen = sent_.empty() ? 0 : QS_SENDMESSAGE;
  for (const RawInput& raw : raw_)
    unseen |= raw.bits;
  changed_ &= unseen;
}

int64_t MessageQueue::NextTimerDue() {
  std::lock_guard<std::mutex> hold(lock_);
  // A timer already due but not yet marked ready would give a deadline in
  // the past, and a wait whose filter skips WM_TIMER would spin on it.
  UpdateTimersLocked(kernel::MonotonicNowNs());
  int64_t next = -1;
  for (const Timer& t : timers_) {
    // Returns -1 when no timer is running or each one already has a tick pending.
    if (!t.ready && (next < 0 || t.next_due_ns < next))
      next = t.next_due_ns;
  }
  return next;
}

// Searches in fixed order: posted messages, input, quit, paint, timers. Sent messages and raw
// input are not looked at here; DeliverSentMessages and RouteRawInput deal with those. With remove
// false the message stays and can be returned again.
bool MessageQueue::Retrieve(const MessageFilter& filter,
                            bool remove,
                            MSG* out) {
  std::lock_guard<std::mutex> hold(lock_);
  // No type given means every type.
  UINT types = filter.types ? filter.types : 0xFFFF;
  // Posted messages, in order.
  if (types & QS_POSTMESSAGE) {
    for (auto it = posted_.begin(); it != posted_.end(); ++it) {
      if (Matches(*it, filter)) {
        *out = *it;
        if (remove)
          posted_.erase(it);
        return true;
      }
    }
  }
  // Input.
  if (types & QS_INPUT) {
    for (auto it = input_.begin(); it != input_.end(); ++it) {
      if (Matches(*it, filter)) {
        *out = *it;
        if (remove)
          input_.erase(it);
        return true;
      }
    }
  }
  // WM_QUIT, whatever the filters, once no matching message is left.
  if (quit_ && (types & QS_POSTMESSAGE)) {
    *out = MakeMsg(nullptr, WM_QUIT, static_cast<WPARAM>(quit_code_), 0);
    // Only a removing look uses up the quit; a peek leaves it for the next call.
    if (remove)
      quit_ = false;
    return true;
  }
  // WM_PAINT.
  if ((types & QS_PAINT) && InRange(WM_PAINT, filter.min, filter.max)) {
    for (HWND hwnd : paint_) {
      if (WindowMatches(hwnd, filter.hwnd)) {
        *out = MakeMsg(hwnd, WM_PAINT, 0, 0);
        return true;  // stays until the window is validated
      }
    }
  }
  // WM_TIMER, only when nothing else is there.
  if ((types & QS_TIMER) && InRange(WM_TIMER, filter.min, filter.max)) {
    UpdateTimersLocked(kernel::MonotonicNowNs());
    Timer* best = nullptr;
    for (Timer& t : timers_) {
      // Of several ready timers the one whose tick fell due earliest wins, so a fast timer cannot
      // starve a slow one.
      if (t.ready && WindowMatches(t.hwnd, filter.hwnd) &&
          (!best || t.ready_since_ns < best->ready_since_ns))
        best = &t;
    }
    if (best) {
      *out = MakeMsg(best->hwnd, WM_TIMER, best->id,
                     reinterpret_cast<LPARAM>(best->proc));
      // Only the tick is consumed; the timer itself runs on until KillTimer or RemoveWindow.
      if (remove)
        best->ready = false;
      return true;
    }
  }
  return false;
}

UINT_PTR MessageQueue::SetTimer(HWND hwnd,
                                UINT_PTR id,
                                UINT elapse,
                                TIMERPROC proc) {
  // Shared by the queues of all threads, hence atomic.
  static std::atomic<UINT_PTR> next_thread_timer{0x7FF0};
  if (elapse < USER_TIMER_MINIMUM)
    elapse = USER_TIMER_MINIMUM;
  if (elapse > USER_TIMER_MAXIMUM)
    elapse = USER_TIMER_MAXIMUM;
  // Widened before multiplying: a long interval in nanoseconds does not fit in 32 bits.
  int64_t due =
      kernel::MonotonicNowNs() + static_cast<int64_t>(elapse) * 1000000;
  UINT_PTR result;
  {
    std::lock_guard<std::mutex> hold(lock_);
    Timer* existing = nullptr;
    for (Timer& t : timers_) {
      // A thread timer asked for with id 0 matches nothing and so is always new.
      if (t.hwnd == hwnd && t.id == id && (hwnd || id != 0))
        existing = &t;
    }
    if (!existing) {
      // The id passed for a thread timer counts only if it names an existing one; otherwise it is
      // replaced by a generated id, which the caller gets back.
      if (!hwnd) {
        // A new thread timer: a fresh id.
        UINT_PTR fresh;
        bool taken;
        do {
          fresh = next_thread_timer.fetch_add(1);
          if (fresh == 0)
            fresh = next_thread_timer.fetch_add(1);
          taken = false;
          // An id is skipped if this queue already has a thread timer with it, which matters once
          // the counter has wrapped round.
          for (const Timer& t : timers_)
            taken = taken || (!t.hwnd && t.id == fresh);
        } while (taken);
        id = fresh;
      }
      timers_.push_back(Timer());
      existing = &timers_.back();
      existing->hwnd = hwnd;
      existing->id = id;
    }
    existing->elapse = elapse;
    existing->proc = proc;
    existing->next_due_ns = due;
    // Setting an existing timer again restarts its period and drops a tick not yet retrieved.
    existing->ready = false;
    // A window timer may have id 0, but a result of 0 means failure to SetTimer's callers, so 1 is
    // returned. The timer itself keeps id 0.
    result = hwnd ? (id ? id : 1) : id;
  }
  Notify();  // a sleeping GetMessageW recomputes its deadline
  return result;
}

bool MessageQueue::KillTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard<std::mutex> hold(lock_);
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->hwnd == hwnd && it->id == id) {
      timers_.erase(it);
      return true;
    }
  }
  return false;
}

// Sent messages are left queued on purpose of their senders' waits: Deliver answers them with 0
// once the window can no longer be found.
void MessageQueue::RemoveWindow(HWND hwnd) {
  std::lock_guard<std::mutex> hold(lock_);
  auto gone = [hwnd](const MSG& m) { return m.hwnd == hwnd; };
  posted_.erase(std::remove_if(posted_.begin(), posted_.end(), gone),
                posted_.end());
  input_.erase(std::remove_if(input_.begin(), input_.end(), gone),
               input_.end());
  timers_.erase(
      std::remove_if(timers_.begin(), timers_.end(),
                     [hwnd](const Timer& t) { return t.hwnd == hwnd; }),
      timers_.end());
  paint_.erase(std::remove(paint_.begin(), paint_.end(), hwnd), paint_.end());
}

void MessageQueue::RemovePaint(HWND hwnd, bool needs_paint) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = std::find(paint_.begin(), paint_.end(), hwnd);
    // Already in the wanted state: a window is listed at most once, and nothing wakes the thread.
    // The call adds as well as removes, depending on needs_paint.
    if (needs_paint == (it != paint_.end()))
      return;
    if (needs_paint) {
      paint_.push_back(hwnd);
      changed_ |= QS_PAINT;
    } else {
      paint_.erase(it);
    }
  }
  Notify();
}

void MessageQueue::Shutdown() {
  std::deque<std::shared_ptr<SentMessage>> pending;
  {
    std::lock_guard<std::mutex> hold(lock_);
    shut_down_ = true;
    // Moved out under the lock but completed after it, because CompleteSent wakes senders and may
    // run an on_reply callback.
    pending.swap(sent_);
    posted_.clear();
    input_.clear();
    raw_.clear();
    timers_.clear();
  }
  for (auto& sent : pending)
    CompleteSent(sent.get(), 0);
}

// ---------------------------------------------------------------------------

DWORD InputEventTime() {
  // While a raw event is being routed its own time applies; otherwise, or if it came without one,
  // the current tick count is used.
  return t_routed_event_time ? *t_routed_event_time : GetTickCount();
}

// Creates and registers the queue on a thread's first use. Until then QueueOfThread returns null
// for that thread.
std::shared_ptr<MessageQueue> CurrentQueue() {
  if (t_queue_gone) {
    // The thread is ending: a queue that takes nothing in.
    auto queue = std::make_shared<MessageQueue>(kernel::CurrentTid());
    queue->Shutdown();
    return queue;
  }
  if (t_queue_owner.queue)
    return t_queue_owner.queue;
  auto queue = std::make_shared<MessageQueue>(kernel::CurrentTid());
  {
    std::lock_guard<std::mutex> hold(RegistryLock());
    Registry()[queue->tid()] = queue;
  }
  t_queue_owner.queue = queue;
  return queue;
}

// Never creates a queue, for callers that only want to know about an existing one; null also while
// the thread is ending.
std::shared_ptr<MessageQueue> CurrentQueueIfAny() {
  return t_queue_gone ? nullptr : t_queue_owner.queue;
}

std::shared_ptr<MessageQueue> QueueOfThread(uint32_t tid) {
  std::lock_guard<std::mutex> hold(RegistryLock());
  auto it = Registry().find(tid);
  return it == Registry().end() ? nullptr : it->second;
}

namespace {

// A SendMessageW caller's wait: its reply, while delivering messages sent to
// its own thread (unless SMTO_BLOCK).
class ReplyWait : public kernel::WaitSource {
 public:
  ReplyWait(MessageQueue* own, SentMessage* sent, bool deliver)
      : own_(own), sent_(sent), deliver_(deliver) {}
  // One word covers both things waited for: PushSent moves it when a message arrives for this
  // thread, CompleteSent when the reply does.
  const std::atomic<uint32_t>* change_word() const override {
    return own_->change_word();
  }
  bool Ready() override {
    // Without this, two threads sending to each other would both wait forever: each reply needs
    // the other thread to run its window procedure.
    if (deliver_)
      own_->DeliverSentMessages();
    return sent_->done.load(std::memory_order_acquire);
  }
  int64_t NextDeadline() override { return IpcServer::MessageWaitDeadline(-1); }
  std::atomic<uint32_t>* waiter_count() override { return own_->sleepers(); }

 private:
  MessageQueue* own_;
  SentMessage* sent_;
  bool deliver_;
};

}  // namespace

bool SendToWindow(HWND hwnd,
                  UINT msg,
                  WPARAM wparam,
                  LPARAM lparam,
                  UINT flags,
                  DWORD timeout,
                  LRESULT* result) {
  *result = 0;
  // Fixed once at the start, so starting a remote send and waiting for its reply share a single
  // timeout.
  int64_t deadline = kernel::DeadlineFromTimeout(timeout);
  std::shared_ptr<Window> window = LookupWindow(hwnd);
  RemoteWindow remote;
  bool remote_window = !window && LookupRemoteWindow(hwnd, &remote);
  if (!window && !remote_window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  // A window of the calling thread is called directly, without queue or wait, so flags and timeout
  // have no effect.
  if (window && window->tid == kernel::CurrentTid()) {
    *result = CallProcOf(window, msg, wparam, lparam);
    return true;
  }
  std::shared_ptr<MessageQueue> own = CurrentQueue();
  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = hwnd;
  sent->message = msg;
  sent->wparam = wparam;
  sent->lparam = lparam;
  // Set before the message is handed over, since the target may complete it at once and needs to
  // know whom to wake.
  sent->sender = own;
  if (remote_window) {
    // Another process: its IPC thread queues the message for the window's
    // thread; ours completes `sent` when the reply comes back.
    if (!StartRemoteSend(hwnd, remote, msg, wparam, lparam, deadline, sent))
      return false;
  } else {
    std::shared_ptr<MessageQueue> target = QueueOfThread(window->tid);
    if (!target || !target->PushSent(sent)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
  }
  ReplyWait wait(own.get(), sent.get(), (flags & SMTO_BLOCK) == 0);
  DWORD r = kernel::WaitForObjects(nullptr, 0, false, &wait, deadline);
  // Gave up waiting. A local message is not withdrawn: the target may still run it later and write
  // its result, which is harmless to this stack because `sent` is shared and not owned by it.
  if (r != WAIT_OBJECT_0) {
    if (remote_window)
      IpcServer::Get()->Cancel(sent);
    SetLastError(ERROR_TIMEOUT);
    return false;
  }
  // The wait can end with a reply that reports failure; its error is passed on and *result stays
  // 0.
  if (sent->error) {
    SetLastError(sent->error);
    return false;
  }
  *result = sent->result;
  return true;
}

}  // namespace user
}  // namespace platform
