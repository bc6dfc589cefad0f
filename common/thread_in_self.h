// The base of the program's managers: each owns one named worker thread and
// keeps its state there. The thread starts with the first task posted to it:
// a manager nobody asks anything idles without one. Public commands hop onto
// that thread (PostToSelf when BelongsToSelfThread is false), synchronous
// getters post their body and wait for it (RunAndWait), and observers are told
// on the main loop (IsOnMainLoop / PostToMainLoop).
//
//   class PlayManager : public SingletonAdapter<PlayManager>,
//                       public baseutils::ThreadInSelf {
//     void Stop() {
//       if (!BelongsToSelfThread()) {
//         PostToSelf(FROM_HERE,
//                    NewRunnableMethod(this, &PlayManager::Stop));
//         return;
//       }
//       ...
//     }
//   };

#ifndef COMMON_THREAD_IN_SELF_H_
#define COMMON_THREAD_IN_SELF_H_

#include <functional>

#include "base/basictypes.h"
#include "base/message_loop_proxy.h"
#include "base/synchronization/lock.h"
#include "base/synchronization/waitable_event.h"
#include "base/task.h"
#include "base/threading/se_translated_thread.h"
#include "base/threading/thread_checker.h"
#include "base/tracked.h"

namespace baseutils {

// The event one synchronous call waits on: manual reset, not signalled.
struct WaitEvent {
  WaitEvent() : event(true, false) {}
  base::WaitableEvent event;
};

// Sets the event when the scope ends, also when the body throws.
class SignalWaitEvent {
 public:
  explicit SignalWaitEvent(WaitEvent* wait_event) : wait_event_(wait_event) {}
  ~SignalWaitEvent() {
    if (wait_event_)
      wait_event_->event.Signal();
  }

 private:
  WaitEvent* wait_event_;
  DISALLOW_COPY_AND_ASSIGN(SignalWaitEvent);
};

class ThreadInSelf {
 public:
  // The thread |name| starts when the first task is posted.
  explicit ThreadInSelf(const char* name);
  // Stops the thread unless StopThread already did.
  virtual ~ThreadInSelf();

 protected:
  bool BelongsToSelfThread();
  // False, and |task| deleted, when the thread is gone.
  bool PostToSelf(const tracked_objects::Location& from_here, Task* task);
  // Runs |body| on the thread and returns when it has run. On the thread
  // itself the body runs at once (waiting there could never end). False
  // when the thread refused the task; a task the stopping thread drops
  // unrun releases the caller too.
  bool RunAndWait(const tracked_objects::Location& from_here,
                  const std::function<void()>& body);
  // RunAndWait for a getter whose answer before any work is known: false,
  // without the body run nor the thread started, while the thread has
  // never started (nothing ran there, so the state is the constructor's).
  bool RunAndWaitIfStarted(const tracked_objects::Location& from_here,
                           const std::function<void()>& body);
  // Runs the queued tasks and joins the thread; no task starts it again. A
  // manager calls it first in its destructor, so that no queued task meets
  // half-destroyed members.
  void StopThread();

  const char* thread_name() const { return name_; }

  // Bound to the thread (started for it): the bodies that keep the
  // manager's state check it with
  // DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker()).
  const base::ThreadChecker& self_thread_checker() const;

 private:
  // The loop's proxy, the thread started first unless it was stopped; null
  // when stopped before it ever ran.
  scoped_refptr<base::MessageLoopProxy> StartedProxy();
  // The proxy if the thread started, else null; does not start it.
  scoped_refptr<base::MessageLoopProxy> ProxyIfStarted();

  const char* name_;
  SETranslatedThread thread_;
  base::Lock start_lock_;
  bool stopped_ = false;                         // Under |start_lock_|.
  scoped_refptr<base::MessageLoopProxy> proxy_;  // Under |start_lock_|.
  base::ThreadChecker self_thread_checker_;

  DISALLOW_COPY_AND_ASSIGN(ThreadInSelf);
};

// For an entry that waits for the manager's thread (RunAndWait) or is
// documented as another thread's: it may not run on the manager's own.
#define DCHECK_OFF_SELF_THREAD() \
  DCHECK(!BelongsToSelfThread()) << "called on the wrong thread"

// True on the main (UI) loop published by the application module.
bool IsOnMainLoop();
// Posts |task| to the main loop; false, and the task deleted, when there is
// none.
bool PostToMainLoop(const tracked_objects::Location& from_here, Task* task);

// A task that runs a function object.
Task* NewFunctionTask(std::function<void()> function);

}  // namespace baseutils

#endif  // COMMON_THREAD_IN_SELF_H_
