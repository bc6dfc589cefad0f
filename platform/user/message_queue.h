// The per-thread message queue (internal).
//
// Posted messages, input messages and messages sent from other threads are
// queued under the queue's lock; every change bumps the queue's change word,
// which is what the thread sleeps on (alone, or together with kernel objects
// through kernel::WaitForObjects with the queue as the WaitSource). Only the
// owning thread takes messages out and delivers sent messages.

#ifndef PLATFORM_USER_MESSAGE_QUEUE_H_
#define PLATFORM_USER_MESSAGE_QUEUE_H_

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/copydata.h"
#include "platform/kernel/wait.h"
#include "platform/user/user_internal.h"

namespace platform {
namespace user {

class MessageQueue;

// A message sent from another thread, waiting for its reply.
struct SentMessage {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  std::shared_ptr<MessageQueue> sender;  // null for SendNotifyMessageW
  std::atomic<bool> done{false};
  bool replied = false;  // receiving thread only
  LRESULT result = 0;
  // Set instead of a result when the message never reached its window (a
  // window of another process that went away); read once done.
  DWORD error = 0;

  // A message from another process: its reply goes back through this, and
  // a WM_COPYDATA's lParam points at copy_data, whose lpData points at
  // payload (both live as long as the message).
  std::function<void(const SentMessage&)> on_reply;
  COPYDATASTRUCT copy_data = {};
  std::vector<uint8_t> payload;
};

// Records the reply (once) and wakes the sender, in this process or another.
void CompleteSent(SentMessage* sent, LRESULT result);

struct MessageFilter {
  HWND hwnd = nullptr;  // null: any; (HWND)-1: thread messages only
  UINT min = 0;
  UINT max = 0;
  UINT types = 0;  // PM_QS_* >> 16; 0: all
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  TIMERPROC proc = nullptr;
  int64_t next_due_ns = 0;
  bool ready = false;
  int64_t ready_since_ns = 0;
};

class MessageQueue : public std::enable_shared_from_this<MessageQueue> {
 public:
  PLATFORM_EXPORT_FOR_TESTING explicit MessageQueue(uint32_t tid);
  PLATFORM_EXPORT_FOR_TESTING ~MessageQueue();

  uint32_t tid() const { return tid_; }
  const std::atomic<uint32_t>* change_word() const { return &change_; }
  // Threads that may be asleep on the change word (see WaitSource).
  std::atomic<uint32_t>* sleepers() { return &sleepers_; }

  // Any thread.
  // FALSE with the last error set (quota, or the thread has ended).
  bool Post(const MSG& msg, bool input);
  void PostQuit(int exit_code);
  bool PushSent(const std::shared_ptr<SentMessage>& sent);
  // A person's input read by a thread of a backend: |route| (the Route*
  // calls) runs on the owning thread when it next looks for messages, so
  // the messages routing sends are direct calls and the reading thread
  // never waits for this one. |bits|: the QS_* kinds it may bring;
  // |made_at|: when the person made it, if known (InputEventTime while it
  // is routed).
  bool PostRawInput(std::function<void()> route,
                    UINT bits,
                    std::optional<DWORD> made_at = std::nullopt);
  // Bumps the change word and wakes the thread.
  void Notify();
  PLATFORM_EXPORT_FOR_TESTING UINT_PTR SetTimer(HWND hwnd,
                                                UINT_PTR id,
                                                UINT elapse,
                                                TIMERPROC proc);
  bool KillTimer(HWND hwnd, UINT_PTR id);
  void RemoveWindow(HWND hwnd);  // its posted messages and timers
  void RemovePaint(HWND hwnd, bool needs_paint);

  // Owning thread only.
  // Delivers every pending sent message; returns true if any was delivered.
  bool DeliverSentMessages();
  bool HasSentMessages();
  // Routes the raw input queued so far, oldest first, until an input
  // message |filter| takes is waiting (reentrant: a window procedure that
  // looks for messages meanwhile routes the next one). An event is routed
  // only once the messages of the ones before it were taken: a release
  // that ends a capture is handled before the next press picks its window.
  void RouteRawInput(const MessageFilter& filter);
  // Takes (or copies) the next message for the filter, in the platform's
  // order. Does not deliver sent messages.
  PLATFORM_EXPORT_FOR_TESTING bool Retrieve(const MessageFilter& filter,
                                            bool remove,
                                            MSG* out);
  // QS_* bits present (current) and arrived since the last look (changed).
  void Status(UINT* current, UINT* changed);
  // Marks what the thread has looked at as old; sent messages and input not
  // yet delivered or routed stay new.
  void ClearChanged();
  // The earliest due time of a timer that is not ready yet, or -1.
  PLATFORM_EXPORT_FOR_TESTING int64_t NextTimerDue();
  // Thread end: replies 0 to pending sent messages and refuses new ones.
  void Shutdown();

  // Sent messages being delivered on this thread (InSendMessage,
  // ReplyMessage).
  std::vector<std::shared_ptr<SentMessage>> receiving;
  // The last message retrieved (GetMessageTime / GetMessagePos).
  DWORD last_time = 0;
  POINT last_pt = {0, 0};

 private:
  void UpdateTimersLocked(int64_t now);
  UINT CurrentBitsLocked();
  void Deliver(const std::shared_ptr<SentMessage>& sent);

  const uint32_t tid_;
  std::mutex lock_;
  std::atomic<uint32_t> change_{0};
  std::atomic<uint32_t> sleepers_{0};
  std::deque<MSG> posted_;
  std::deque<MSG> input_;
  std::deque<std::shared_ptr<SentMessage>> sent_;
  struct RawInput {
    std::function<void()> route;
    UINT bits;
    std::optional<DWORD> made_at;
  };
  std::deque<RawInput> raw_;
  std::vector<Timer> timers_;
  std::vector<HWND> paint_;
  bool quit_ = false;
  int quit_code_ = 0;
  UINT changed_ = 0;
  bool shut_down_ = false;
};

// The calling thread's queue, created on first use.
std::shared_ptr<MessageQueue> CurrentQueue();
// The calling thread's queue if it has one.
std::shared_ptr<MessageQueue> CurrentQueueIfAny();
// The queue of a thread of this process, or null.
std::shared_ptr<MessageQueue> QueueOfThread(uint32_t tid);

// Delivers a sent message synchronously or across threads (the core of
// SendMessageW / SendMessageTimeoutW). timeout INFINITE for none. Returns
// false on time-out or failure (last error set).
bool SendToWindow(HWND hwnd,
                  UINT msg,
                  WPARAM wparam,
                  LPARAM lparam,
                  UINT flags,
                  DWORD timeout,
                  LRESULT* result);

}  // namespace user
}  // namespace platform

#endif  // PLATFORM_USER_MESSAGE_QUEUE_H_
