// The message calls: posting, sending and replying, peeking, getting and
// dispatching, waiting, timers; the message-filter hooks, through which a
// loop sees the messages another loop takes out of the queue in its place.

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/kernel/futex.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/thread_data.h"
#include "platform/user/ipc_server.h"
#include "platform/user/message_queue.h"
#include "platform/user/remote_window.h"

using platform::user::CurrentQueue;
using platform::user::CurrentQueueIfAny;
using platform::user::LookupWindow;
using platform::user::MessageFilter;
using platform::user::MessageQueue;
using platform::user::QueueOfThread;
using platform::user::SentMessage;
using platform::user::Window;

namespace {

// The MSG is zeroed first, so |pt| stays (0, 0) here; the time is that of the call, not of the
// later retrieval.
MSG NewMsg(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  MSG m = {};
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wparam;
  m.lParam = lparam;
  m.time = GetTickCount();
  return m;
}

// Validates a window filter for Get/PeekMessageW: a window of this thread.
bool FilterValid(HWND hwnd) {
  // Neither value is a real handle: null asks for messages of any window, -1 for those posted to
  // the thread without one. Both have to pass before the lookup, which would not find them.
  if (hwnd == nullptr || hwnd == reinterpret_cast<HWND>(-1))
    return true;
  std::shared_ptr<Window> window = LookupWindow(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  return true;
}

// GetMessageW's wait: something retrievable for the filter (delivering sent
// messages meanwhile); timers wake it when they fall due.
class GetWait : public platform::kernel::WaitSource {
 public:
  GetWait(MessageQueue* queue, const MessageFilter& filter)
      : queue_(queue), filter_(filter) {}
  const std::atomic<uint32_t>* change_word() const override {
    return queue_->change_word();
  }
  // Retrieve is told not to remove, so this only proves that a message is there; GetMessageW's
  // loop takes it. Sent messages are delivered first, as handling one may post something the
  // filter accepts.
  bool Ready() override {
    queue_->DeliverSentMessages();
    queue_->RouteRawInput(filter_);
    MSG m;
    return queue_->Retrieve(filter_, false, &m);
  }
  int64_t NextDeadline() override {
    return platform::user::IpcServer::MessageWaitDeadline(
        queue_->NextTimerDue());
  }
  std::atomic<uint32_t>* waiter_count() override { return queue_->sleepers(); }

 private:
  // Not owned: the caller's shared_ptr to the queue has to outlive the wait.
  MessageQueue* queue_;
  MessageFilter filter_;
};

// MsgWaitForMultipleObjectsEx's and WaitMessage's condition on the queue.
class InputWait : public platform::kernel::WaitSource {
 public:
  // |available| picks which status bits end the wait: every kind now in the queue, or just those
  // marked as changed. With |deliver|, sent messages are handled inside the wait.
  InputWait(MessageQueue* queue, UINT mask, bool available, bool deliver)
      : queue_(queue), mask_(mask), available_(available), deliver_(deliver) {}
  const std::atomic<uint32_t>* change_word() const override {
    return queue_->change_word();
  }
  bool Ready() override {
    if (deliver_)
      queue_->DeliverSentMessages();
    UINT current, changed;
    queue_->Status(&current, &changed);
    // Say a key message was left in the queue by an earlier peek: |current| has QS_KEY, |changed|
    // no longer does. With a mask of QS_KEY the wait ends at once if |available_|, and otherwise
    // goes on until something new comes.
    return ((available_ ? current : changed) & mask_) != 0;
  }
  int64_t NextDeadline() override {
    // The timers' due time counts only when the mask asks for QS_TIMER; otherwise -1 goes in its
    // place.
    return platform::user::IpcServer::MessageWaitDeadline(
        (mask_ & QS_TIMER) ? queue_->NextTimerDue() : -1);
  }
  std::atomic<uint32_t>* waiter_count() override { return queue_->sleepers(); }

 private:
  MessageQueue* queue_;
  UINT mask_;
  bool available_;
  bool deliver_;
};

// Keeps what GetMessageTime and GetMessagePos answer later. PeekMessageW calls it even for a
// message it leaves in the queue.
void Remember(MessageQueue* queue, const MSG& m) {
  queue->last_time = m.time;
  queue->last_pt = m.pt;
  platform::user::NoteRetrievedInput(m);
}

}  // namespace

extern "C" {

BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // Without a window this is a thread message, posted to the caller's own queue.
  if (hWnd == nullptr)
    return PostThreadMessageW(GetCurrentThreadId(), Msg, wParam, lParam);
  if (hWnd == HWND_BROADCAST) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
  }
  std::shared_ptr<Window> window = LookupWindow(hWnd);
  platform::user::RemoteWindow remote;
  // The remote lookup runs only when the handle is not a window of this process's own table, so a
  // local window takes precedence.
  if (!window && platform::user::LookupRemoteWindow(hWnd, &remote))
    return platform::user::PostToRemoteWindow(hWnd, remote, Msg, wParam, lParam,
                                              platform::user::IpcKind::kPost);
  std::shared_ptr<MessageQueue> queue =
      window ? QueueOfThread(window->tid) : nullptr;
  if (!queue) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return queue->Post(NewMsg(hWnd, Msg, wParam, lParam), false) ? TRUE : FALSE;
}

BOOL WINAPI PostThreadMessageW(DWORD idThread,
                               UINT Msg,
                               WPARAM wParam,
                               LPARAM lParam) {
  // The caller's own queue comes from CurrentQueue(); for another thread there may be none, and
  // the post fails.
  std::shared_ptr<MessageQueue> queue = idThread == GetCurrentThreadId()
                                            ? CurrentQueue()
                                            : QueueOfThread(idThread);
  if (!queue) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return queue->Post(NewMsg(nullptr, Msg, wParam, lParam), false) ? TRUE
                                                                  : FALSE;
}

LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // Starts at 0, so a send that fails without an answer returns 0. This call cannot tell that from
  // a real 0; SendMessageTimeoutW can, by its return value.
  LRESULT result = 0;
  platform::user::SendToWindow(hWnd, Msg, wParam, lParam, SMTO_NORMAL, INFINITE,
                               &result);
  return result;
}

LRESULT WINAPI SendMessageTimeoutW(HWND hWnd,
                                   UINT Msg,
                                   WPARAM wParam,
                                   LPARAM lParam,
                                   UINT fuFlags,
                                   UINT uTimeout,
                                   PDWORD_PTR lpdwResult) {
  LRESULT result = 0;
  bool ok = platform::user::SendToWindow(hWnd, Msg, wParam, lParam, fuFlags,
                                         uTimeout, &result);
  // Written after a failure too, with 0 unless SendToWindow put something else there.
  if (lpdwResult)
    *lpdwResult = static_cast<DWORD_PTR>(result);
  return ok ? 1 : 0;
}

BOOL WINAPI SendNotifyMessageW(HWND hWnd,
                               UINT Msg,
                               WPARAM wParam,
                               LPARAM lParam) {
  std::shared_ptr<Window> window = LookupWindow(hWnd);
  platform::user::RemoteWindow remote;
  if (!window && platform::user::LookupRemoteWindow(hWnd, &remote))
    return platform::user::PostToRemoteWindow(hWnd, remote, Msg, wParam, lParam,
                                              platform::user::IpcKind::kNotify);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // For a window of the calling thread the procedure runs before this returns, and its result is
  // dropped. Only other threads' windows go through a queue.
  if (window->tid == GetCurrentThreadId()) {
    platform::user::CallProcOf(window, Msg, wParam, lParam);
    return TRUE;
  }
  std::shared_ptr<MessageQueue> target = QueueOfThread(window->tid);
  // Neither |sender| nor |on_reply| is filled in, as nobody waits for the result. InSendMessageEx
  // tells a notification from a real send by these two.
  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = hWnd;
  sent->message = Msg;
  sent->wparam = wParam;
  sent->lparam = lParam;
  if (!target || !target->PushSent(sent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI ReplyMessage(LRESULT lResult) {
  std::shared_ptr<MessageQueue> queue = CurrentQueueIfAny();
  if (!queue || queue->receiving.empty())
    return FALSE;
  // |receiving| is used as a stack: while handling one sent message the thread may be handed
  // another, and the reply goes to the innermost, at the back.
  std::shared_ptr<SentMessage> sent = queue->receiving.back();
  // A message is answered once; a second ReplyMessage for it fails and leaves the first result
  // alone.
  if (sent->replied)
    return FALSE;
  platform::user::CompleteSent(sent.get(), lResult);
  return TRUE;
}

BOOL WINAPI InSendMessage(void) {
  std::shared_ptr<MessageQueue> queue = CurrentQueueIfAny();
  return queue && !queue->receiving.empty() ? TRUE : FALSE;
}

DWORD WINAPI InSendMessageEx(LPVOID lpReserved) {
  std::shared_ptr<MessageQueue> queue = CurrentQueueIfAny();
  if (!queue || queue->receiving.empty())
    return ISMEX_NOSEND;
  const auto& sent = queue->receiving.back();
  // A waiting sender or a reply callback makes it a send, anything else a notification. A sent
  // message already answered by ReplyMessage gives ISMEX_SEND | ISMEX_REPLIED, 1 | 8 = 9.
  DWORD flags = sent->sender || sent->on_reply ? ISMEX_SEND : ISMEX_NOTIFY;
  if (sent->replied)
    flags |= ISMEX_REPLIED;
  return flags;
}

BOOL WINAPI PeekMessageW(LPMSG lpMsg,
                         HWND hWnd,
                         UINT wMsgFilterMin,
                         UINT wMsgFilterMax,
                         UINT wRemoveMsg) {
  if (!lpMsg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!FilterValid(hWnd))
    return FALSE;
  std::shared_ptr<MessageQueue> queue = CurrentQueue();
  MessageFilter filter;
  filter.hwnd = hWnd;
  filter.min = wMsgFilterMin;
  filter.max = wMsgFilterMax;
  // The high word holds QS_ bits limiting the kinds of message, 0 meaning no limit. PM_REMOVE |
  // PM_QS_PAINT is 0x00200001, so |types| is 0x20 (QS_PAINT), and both sent messages and raw input
  // are passed over below.
  filter.types = wRemoveMsg >> 16;
  if (!filter.types || (filter.types & QS_SENDMESSAGE))
    queue->DeliverSentMessages();
  if (!filter.types || (filter.types & QS_INPUT))
    queue->RouteRawInput(filter);
  // Cleared before looking, not after: a message arriving between Retrieve and a later clear would
  // lose its mark, and a WaitMessage that follows would sleep although it is there.
  queue->ClearChanged();
  MSG m;
  if (!queue->Retrieve(filter, (wRemoveMsg & PM_REMOVE) != 0, &m))
    return FALSE;
  *lpMsg = m;
  Remember(queue.get(), m);
  return TRUE;
}

BOOL WINAPI GetMessageW(LPMSG lpMsg,
                        HWND hWnd,
                        UINT wMsgFilterMin,
                        UINT wMsgFilterMax) {
  if (!lpMsg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    // An error is -1, since 0 already means WM_QUIT; a loop that only tests for nonzero goes on
    // after it.
    return -1;
  }
  if (!FilterValid(hWnd))
    return -1;
  std::shared_ptr<MessageQueue> queue = CurrentQueue();
  MessageFilter filter;
  filter.hwnd = hWnd;
  filter.min = wMsgFilterMin;
  filter.max = wMsgFilterMax;
  MSG m;
  // Each round tries to take a message and sleeps only if there is none. The wait's result is not
  // looked at: after any wake-up the next round decides, because GetWait never removes anything.
  for (;;) {
    queue->DeliverSentMessages();
    queue->RouteRawInput(filter);
    queue->ClearChanged();
    if (queue->Retrieve(filter, true, &m))
      break;
    GetWait wait(queue.get(), filter);
    platform::kernel::WaitForObjects(nullptr, 0, false, &wait, -1);
  }
  *lpMsg = m;
  Remember(queue.get(), m);
  // WM_QUIT is copied to the caller and remembered like any other message; only the return value
  // differs.
  return m.message == WM_QUIT ? FALSE : TRUE;
}

LRESULT WINAPI DispatchMessageW(const MSG* lpMsg) {
  if (!lpMsg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A timer set with a callback carries it in lParam. It is called directly, without a window
  // lookup, so it works for timers with no window; its last argument is the time now, not the
  // message's.
  if (lpMsg->message == WM_TIMER && lpMsg->lParam != 0) {
    auto proc = reinterpret_cast<TIMERPROC>(lpMsg->lParam);
    proc(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, GetTickCount());
    return 0;
  }
  // Thread messages have no procedure to go to; this is not an error, so none is set.
  if (!lpMsg->hwnd)
    return 0;
  std::shared_ptr<Window> window = LookupWindow(lpMsg->hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // A window procedure runs only on the thread that owns the window.
  if (window->tid != GetCurrentThreadId()) {
    SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
    return 0;
  }
  return platform::user::CallProcOf(window, lpMsg->message, lpMsg->wParam,
                                    lpMsg->lParam);
}

DWORD WINAPI GetQueueStatus(UINT flags) {
  std::shared_ptr<MessageQueue> queue = CurrentQueue();
  UINT current, changed;
  queue->Status(&current, &changed);
  // Read first, then cleared. ClearChanged takes no mask, so marks outside |flags| are not spared,
  // and a later wait on changed bits needs newer input.
  queue->ClearChanged();
  // New kinds go in the low word, all present ones in the high word. With flags QS_KEY and a key
  // message already reported once, the answer is 0x00010000.
  return MAKELONG(changed & flags, current & flags);
}

BOOL WINAPI GetInputState(void) {
  std::shared_ptr<MessageQueue> queue = CurrentQueue();
  UINT current, changed;
  // Unlike GetQueueStatus, this leaves the changed marks alone, so asking does not affect a later
  // wait.
  queue->Status(&current, &changed);
  return (current & (QS_KEY | QS_MOUSEBUTTON)) ? TRUE : FALSE;
}

BOOL WINAPI WaitMessage(void) {
  std::shared_ptr<MessageQueue> queue = CurrentQueue();
  // Sent messages are handled inside the wait and so are left out of the mask: they do not end it.
  // Messages already seen do not either, as |available| is false.
  InputWait wait(queue.get(), QS_ALLINPUT & ~QS_SENDMESSAGE, false, true);
  platform::kernel::WaitForObjects(nullptr, 0, false, &wait, -1);
  return TRUE;
}

DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD nCount,
                                         const HANDLE* pHandles,
                                         DWORD dwMilliseconds,
                                         DWORD dwWakeMask,
                                         DWORD dwFlags) {
  // The queue counts as one more object, which leaves 63 of the 64 places for handles. Unknown
  // flags are refused, not ignored.
  if (nCount > MAXIMUM_WAIT_OBJECTS - 1 || (nCount && !pHandles) ||
      (dwFlags & ~static_cast<DWORD>(MWMO_WAITALL | MWMO_ALERTABLE |
                                     MWMO_INPUTAVAILABLE))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // Taken before the handles are resolved, so that work counts against the timeout.
  int64_t deadline = platform::kernel::DeadlineFromTimeout(dwMilliseconds);
  bool wait_all = (dwFlags & MWMO_WAITALL) != 0;
  std::vector<std::shared_ptr<platform::kernel::WaitableObject>> objects;
  if (!platform::kernel::ResolveWaitHandles(pHandles, nCount, wait_all,
                                            &objects))
    return WAIT_FAILED;
  // Plain pointers for the wait; |objects| holds the references that keep them alive until it
  // returns.
  platform::kernel::WaitableObject* raw[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < nCount; ++i)
    raw[i] = objects[i].get();
  std::shared_ptr<MessageQueue> queue = CurrentQueue();
  // Sent messages are not delivered here: if the mask has QS_SENDMESSAGE they end the wait, and
  // the caller handles them by peeking.
  InputWait wait(queue.get(), dwWakeMask & QS_ALLINPUT,
                 (dwFlags & MWMO_INPUTAVAILABLE) != 0, false);
  return platform::kernel::WaitForObjects(raw, nCount, wait_all, &wait,
                                          deadline);
}

DWORD WINAPI MsgWaitForMultipleObjects(DWORD nCount,
                                       const HANDLE* pHandles,
                                       BOOL fWaitAll,
                                       DWORD dwMilliseconds,
                                       DWORD dwWakeMask) {
  return MsgWaitForMultipleObjectsEx(nCount, pHandles, dwMilliseconds,
                                     dwWakeMask, fWaitAll ? MWMO_WAITALL : 0);
}

void WINAPI PostQuitMessage(int nExitCode) {
  CurrentQueue()->PostQuit(nExitCode);
}

LONG WINAPI GetMessageTime(void) {
  std::shared_ptr<MessageQueue> queue = CurrentQueueIfAny();
  return queue ? static_cast<LONG>(queue->last_time) : 0;
}

DWORD WINAPI GetMessagePos(void) {
  std::shared_ptr<MessageQueue> queue = CurrentQueueIfAny();
  if (!queue)
    return 0;
  // Each coordinate is cut to 16 bits, so a negative one has to be read back as signed: (-5, 10)
  // gives 0x000AFFFB.
  return MAKELONG(static_cast<WORD>(queue->last_pt.x),
                  static_cast<WORD>(queue->last_pt.y));
}

UINT_PTR WINAPI SetTimer(HWND hWnd,
                         UINT_PTR nIDEvent,
                         UINT uElapse,
                         TIMERPROC lpTimerFunc) {
  if (hWnd) {
    std::shared_ptr<Window> window = LookupWindow(hWnd);
    if (!window) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    // The timer goes into the calling thread's queue, so the window has to belong to that thread.
    if (window->tid != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
  }
  return CurrentQueue()->SetTimer(hWnd, nIDEvent, uElapse, lpTimerFunc);
}

BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  std::shared_ptr<MessageQueue> queue;
  if (hWnd) {
    std::shared_ptr<Window> window = LookupWindow(hWnd);
    if (!window) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    // SetTimer put the timer in the queue of the window's thread, so it is looked for there,
    // whichever thread asks.
    queue = QueueOfThread(window->tid);
  } else {
    queue = CurrentQueueIfAny();
  }
  if (!queue || !queue->KillTimer(hWnd, uIDEvent)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"

// Message-filter hooks ----------------------------------------------------

namespace {

// One installed hook, shared by the handle table, its thread's chain and the running copies of
// that chain; the last to let go frees it.
class MessageHook : public platform::Object {
 public:
  MessageHook(HOOKPROC hook_proc, DWORD thread_id)
      : platform::Object(platform::ObjectType::kOther),
        proc(hook_proc),
        tid(thread_id) {}

  // Fixed from construction and so read without the lock, while |removed| is read and written
  // under the table's lock.
  const HOOKPROC proc;
  const DWORD tid;
  // Set on removal, so a chain already running skips it.
  bool removed = false;
};

typedef std::vector<std::shared_ptr<MessageHook>> MessageHookChain;

// Every thread's chain, oldest first. Hooks may be set for another thread,
// so the table is the process's, under one lock.
struct MessageHookTable {
  std::mutex lock;
  // Keyed by thread id. A chain that becomes empty is erased, so a thread without hooks has no
  // entry.
  std::map<DWORD, MessageHookChain> chains;
};

MessageHookTable& MessageHooks() {
  // Never freed, so threads still running while the process exits can go on using it.
  static MessageHookTable* table = new MessageHookTable;
  return *table;
}

// The chain a CallMsgFilterW of this thread runs, newest first, and the
// hook running now; CallNextHookEx goes on from there. Nested calls (a hook
// that runs a loop of its own) keep their own.
struct HookChainRun {
  // A copy that holds references: a hook removed during the run stays valid until the run ends.
  MessageHookChain hooks;
  size_t at = 0;
};
// Points into the stack frame of the innermost CallMsgFilterW on this thread; null outside one.
thread_local HookChainRun* g_chain_run = nullptr;

std::shared_ptr<MessageHook> LookupMessageHook(HHOOK handle) {
  std::shared_ptr<platform::Object> object =
      platform::HandleTable::Get().Lookup(handle, platform::ObjectType::kOther);
  // The kOther type alone does not prove the object is a hook; the cast does, and gives null for
  // anything else.
  return std::dynamic_pointer_cast<MessageHook>(object);
}

// Runs the hooks of |run| from its position on, skipping removed ones.
LRESULT RunHooksFrom(HookChainRun* run,
                     int code,
                     WPARAM wparam,
                     LPARAM lparam) {
  // Runs one hook, not all: the rest follow only if it calls CallNextHookEx. With hooks {C, B, A},
  // C runs at 0; its CallNextHookEx moves to 1 and runs B. If B does not pass it on, A never runs,
  // and B's answer goes back to C.
  for (; run->at < run->hooks.size(); ++run->at) {
    MessageHook* hook = run->hooks[run->at].get();
    bool removed;
    {
      // Held just to read the flag. The hook has to run without it, as it may set or remove hooks,
      // which take this same non-recursive mutex.
      std::lock_guard<std::mutex> hold(MessageHooks().lock);
      removed = hook->removed;
    }
    if (!removed)
      return hook->proc(code, wparam, lparam);
  }
  return 0;
}

}  // namespace

HHOOK WINAPI SetWindowsHookExW(int idHook,
                               HOOKPROC lpfn,
                               HINSTANCE hMod,
                               DWORD dwThreadId) {
  if (idHook < WH_MIN || idHook > WH_MAX) {
    SetLastError(ERROR_INVALID_HOOK_FILTER);
    return nullptr;
  }
  if (!lpfn) {
    SetLastError(ERROR_INVALID_FILTER_PROC);
    return nullptr;
  }
  // Only WH_MSGFILTER for a named thread is supported; other hook kinds and process-wide hooks are
  // refused.
  if (idHook != WH_MSGFILTER || dwThreadId == 0) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return nullptr;
  }
  if (dwThreadId != GetCurrentThreadId() && !QueueOfThread(dwThreadId)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto hook = std::make_shared<MessageHook>(lpfn, dwThreadId);
  // The handle comes first, so that a failure here leaves no hook in the chain that nobody could
  // remove.
  HHOOK handle =
      reinterpret_cast<HHOOK>(platform::HandleTable::Get().Insert(hook));
  if (!handle)
    return nullptr;
  std::lock_guard<std::mutex> hold(MessageHooks().lock);
  MessageHooks().chains[dwThreadId].push_back(hook);
  return handle;
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk) {
  std::shared_ptr<MessageHook> hook = LookupMessageHook(hhk);
  if (!hook) {
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
  }
  platform::HandleTable::Get().Remove(hhk);
  std::lock_guard<std::mutex> hold(MessageHooks().lock);
  // A running CallMsgFilterW has its own copy of the chain, which the erase below does not reach;
  // this flag does.
  hook->removed = true;
  auto found = MessageHooks().chains.find(hook->tid);
  if (found != MessageHooks().chains.end()) {
    MessageHookChain& chain = found->second;
    chain.erase(std::remove(chain.begin(), chain.end(), hook), chain.end());
    if (chain.empty())
      MessageHooks().chains.erase(found);
  }
  return TRUE;
}

LRESULT WINAPI CallNextHookEx(HHOOK hhk,
                              int nCode,
                              WPARAM wParam,
                              LPARAM lParam) {
  // The position comes from the thread's current run, not from |hhk|. Outside a run there is no
  // next hook, and the answer is 0.
  HookChainRun* run = g_chain_run;
  if (!run)
    return 0;
  ++run->at;
  return RunHooksFrom(run, nCode, wParam, lParam);
}

BOOL WINAPI CallMsgFilterW(LPMSG lpMsg, int nCode) {
  if (!lpMsg)
    return FALSE;
  HookChainRun run;
  {
    std::lock_guard<std::mutex> hold(MessageHooks().lock);
    auto found = MessageHooks().chains.find(GetCurrentThreadId());
    if (found == MessageHooks().chains.end())
      return FALSE;
    // Copied in reverse under the lock, so the newest hook runs first and changes to the table
    // cannot disturb the run.
    run.hooks.assign(found->second.rbegin(), found->second.rend());
  }
  // A hook may run a loop that gets here again. The outer run is put back afterwards, so that
  // hook's CallNextHookEx goes on in its own chain and the pointer never outlives |run|.
  HookChainRun* outer = g_chain_run;
  g_chain_run = &run;
  LRESULT answer =
      RunHooksFrom(&run, nCode, 0, reinterpret_cast<LPARAM>(lpMsg));
  g_chain_run = outer;
  return answer != 0 ? TRUE : FALSE;
}
