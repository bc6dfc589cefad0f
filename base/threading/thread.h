// A named thread with its own message loop. Start returns once the loop
// exists and Init has run on the new thread; StartWithoutWaiting returns at
// once, and PostTask keeps what is posted before the loop exists until it
// does. Stop lets the loop run the work already queued, then waits for the
// thread to end.
//
//   base::Thread thread("PlayManager");
//   thread.Start();
//   thread.message_loop()->PostTask(FROM_HERE, task);
//   thread.Stop();

#ifndef BASE_THREADING_THREAD_H_
#define BASE_THREADING_THREAD_H_

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "base/base_variant.h"
#include "base/basictypes.h"
#include "base/message_loop.h"
#include "base/synchronization/lock.h"
#include "base/threading/platform_thread.h"

BASE_VARIANT_BEGIN

namespace base {

class MessageLoopProxy;

class Thread : PlatformThread::Delegate {
 public:
  struct Options {
    Options() : message_loop_type(MessageLoop::TYPE_DEFAULT), stack_size(0) {}
    Options(MessageLoop::Type type, size_t size)
        : message_loop_type(type), stack_size(size) {}

    MessageLoop::Type message_loop_type;
    // 0: the system default.
    size_t stack_size;
  };

  explicit Thread(const char* name);
  // Stops the thread.
  ~Thread() override;

  bool Start();
  // False when the system thread could not be made.
  bool StartWithOptions(const Options& options);
  // For a start someone waits behind: the new thread may wait for a
  // processor, and its creator goes on meanwhile. Post through PostTask
  // until message_loop() is set.
  bool StartWithoutWaiting(const Options& options = Options());

  // To the thread's loop, or kept until the loop exists (the kept tasks run
  // first, in order, after Init). False, and the task deleted, when the
  // thread is not running.
  bool PostTask(const tracked_objects::Location& from_here, Task* task);

  // Ends the thread after the work already queued and waits for it. Not on
  // the thread itself. Harmless when not started.
  void Stop();
  // Asks the loop to quit without waiting.
  void StopSoon();

  // The thread's loop while it runs (between Start and Stop), else null.
  MessageLoop* message_loop() const { return message_loop_; }
#if !defined(BASE_KESTREL_VARIANT)
  scoped_refptr<MessageLoopProxy> message_loop_proxy();
#endif

  const std::string& thread_name() {
    return name_;
  }
  PlatformThreadHandle thread_handle() {
    return thread_;
  }
  PlatformThreadId thread_id() const {
    return thread_id_.load(std::memory_order_acquire);
  }
  // From the start (even one not waited for) until the thread ends, as seen
  // from any thread.
  bool IsRunning() const;

  // Where a test may hold a start: on the new thread before it does
  // anything, and in IsRunning between its two reads.
  enum class StartPoint { kThreadBegins, kBetweenRunningReads };
  using StartProbe = void (*)(StartPoint point);
  // Null: none. Process-wide; for tests only.
  static void SetStartProbeForTesting(StartProbe probe);

 protected:
  // On the new thread, before Start returns.
  virtual void Init() {}
  // Runs the loop until it quits.
  virtual void Run(MessageLoop* message_loop);
  // On the thread, after the loop's run returned.
  virtual void CleanUp() {}
  // After the loop is destroyed (called in the player core's variant).
  virtual void CleanUpAfterMessageLoopDestruction() {}

  void set_message_loop(MessageLoop* message_loop) {
    message_loop_ = message_loop;
  }

 private:
  // After the loop is destroyed: the core's variant calls
  // CleanUpAfterMessageLoopDestruction (thread_kestrel.cc), the program's
  // does nothing (thread_program.cc).
  void AfterMessageLoopDestroyed();

  // PlatformThread::Delegate:
  void ThreadMain() override;

  struct StartupData;

  // Makes the system thread; |wait| waits for its loop and Init.
  bool StartThread(const Options& options, bool wait);
  // On the thread: publishes the loop and hands it the kept tasks.
  void PublishMessageLoop(MessageLoop* message_loop);
  // Deletes the tasks kept for a loop that never came or is gone.
  void DropKeptTasks();

  bool started_;
  // From a start not waited for until the thread runs.
  std::atomic<bool> starting_{false};
  bool stopping_;
  // Valid only during the start handshake.
  StartupData* startup_data_;
  PlatformThreadHandle thread_;
  MessageLoop* message_loop_;
  // Set by the thread itself before it clears |starting_|.
  std::atomic<PlatformThreadId> thread_id_{0};
  std::string name_;
  // The start's options, for a start not waited for.
  Options options_;

  // Guards message_loop_'s changes and kept_tasks_.
  base::Lock loop_lock_;
  std::vector<std::pair<tracked_objects::Location, Task*>> kept_tasks_;

  friend class ThreadQuitTask;

  DISALLOW_COPY_AND_ASSIGN(Thread);
};

}  // namespace base

BASE_VARIANT_END

#endif  // BASE_THREADING_THREAD_H_
