// A per-thread queue of tasks driven by a message pump. Work crosses threads
// only as a task posted to the owner thread's loop with the location it was
// posted from.
//
//   MessageLoop loop;                       // This thread's loop from now on.
//   loop.PostTask(FROM_HERE, NewRunnableMethod(...));
//   loop.PostDelayedTask(FROM_HERE, task, 250);
//   loop.Run();                             // Until MessageLoop::Quit.
//
// Ordering: immediate tasks run in posting order, at most one per DoWork
// call; delayed tasks run by due time, equal times in the order they reached
// the loop. A task runs with nestable tasks disallowed, so a nested run
// inside it (a modal loop) runs nothing unless it allows nestable tasks.
// Non-nestable tasks wait until the loop is back at its outermost run.

#ifndef BASE_MESSAGE_LOOP_H_
#define BASE_MESSAGE_LOOP_H_

#include <queue>
#include <string>
#include <vector>

#include "base/base_variant.h"
#include "base/basictypes.h"
#include "base/callback.h"
#include "base/message_pump.h"
#include "base/message_pump_dispatcher.h"
#include "base/observer_list.h"
#include "base/ref_counted.h"
#include "base/synchronization/lock.h"
#include "base/task.h"
#include "base/time.h"
#include "base/tracked.h"

BASE_VARIANT_BEGIN

namespace base {
class Histogram;
class MessageLoopProxy;
class MessageLoopProxyImpl;
class MessagePumpForUI;
}  // namespace base

class MessageLoop : public base::MessagePump::Delegate {
 public:
  enum Type {
    TYPE_DEFAULT,
    TYPE_UI,
    TYPE_IO,
  };

  // Told once, on the loop's thread, when the loop is being destroyed.
  class DestructionObserver {
   public:
    virtual void WillDestroyCurrentMessageLoop() = 0;

   protected:
    virtual ~DestructionObserver() {}
  };

  // Told around every task the loop runs.
  class TaskObserver {
   public:
    TaskObserver() {}
    virtual void WillProcessTask(base::TimeTicks time_posted) = 0;
    virtual void DidProcessTask(base::TimeTicks time_posted) = 0;

   protected:
    virtual ~TaskObserver() {}
  };

  // Made on the thread that will run it; becomes that thread's loop.
  explicit MessageLoop(Type type = TYPE_DEFAULT);
  // On the loop's thread, after its last run. Queued tasks do not run; see
  // the .cc for which of them are deleted.
  ~MessageLoop() override;

  // The calling thread's loop, or null.
  static MessageLoop* current();

  // Loop histograms are off unless switched on process-wide (nothing in the
  // program does).
  static void EnableHistogrammer(bool enable_histogrammer);

  void AddDestructionObserver(DestructionObserver* destruction_observer);
  void RemoveDestructionObserver(DestructionObserver* destruction_observer);

  // Posting, from any thread. The loop takes ownership of a Task. Delays are
  // milliseconds; a delayed task runs no earlier than that.
  void PostTask(const tracked_objects::Location& from_here, Task* task);
  void PostDelayedTask(const tracked_objects::Location& from_here,
                       Task* task,
                       int64 delay_ms);
#if !defined(BASE_KESTREL_VARIANT)
  void PostNonNestableTask(const tracked_objects::Location& from_here,
                           Task* task);
  void PostNonNestableDelayedTask(const tracked_objects::Location& from_here,
                                  Task* task,
                                  int64 delay_ms);

  void PostTask(const tracked_objects::Location& from_here,
                const base::Closure& task);
  void PostDelayedTask(const tracked_objects::Location& from_here,
                       const base::Closure& task,
                       int64 delay_ms);
  void PostNonNestableTask(const tracked_objects::Location& from_here,
                           const base::Closure& task);
  void PostNonNestableDelayedTask(const tracked_objects::Location& from_here,
                                  const base::Closure& task,
                                  int64 delay_ms);
#endif

  // Deletes (or releases) |object| later on this loop's thread.
  template <class T>
  void DeleteSoon(const tracked_objects::Location& from_here, const T* object) {
    PostNonNestableTaskInternal(from_here, new DeleteTask<T>(object));
  }
  template <class T>
  void ReleaseSoon(const tracked_objects::Location& from_here,
                   const T* object) {
    PostNonNestableTaskInternal(from_here, new ReleaseTask<T>(object));
  }

  // Runs until Quit is honoured. Loop thread only.
  void Run();
  // Runs what is queued (and due) until the loop is idle, then returns.
  void RunAllPending();
  // Asks the innermost run to return once the loop is idle: queued
  // immediate tasks and due delayed tasks still run first.
  void Quit();

  // A Task that quits the loop it runs on.
  class QuitTask : public Task {
   public:
    void Run() override { MessageLoop::current()->Quit(); }
  };

  Type type() const {
    return type_;
  }

  // Stored once (a second call replaces it anyway).
  void set_thread_name(const std::string& thread_name);
  const std::string& thread_name() const {
    return thread_name_;
  }

#if !defined(BASE_KESTREL_VARIANT)
  // A new counted reference to the loop's thread-safe handle.
  scoped_refptr<base::MessageLoopProxy> message_loop_proxy();
#endif

  // Changing to true wakes the pump so waiting tasks are picked up.
  void SetNestableTasksAllowed(bool allowed);
  bool NestableTasksAllowed() const;

  // Allows nestable tasks for its scope (around a nested run).
  class ScopedNestableTaskAllower {
   public:
    explicit ScopedNestableTaskAllower(MessageLoop* loop)
        : loop_(loop), old_state_(loop_->NestableTasksAllowed()) {
      loop_->SetNestableTasksAllowed(true);
    }
    ~ScopedNestableTaskAllower() { loop_->SetNestableTasksAllowed(old_state_); }

   private:
    MessageLoop* loop_;
    bool old_state_;
  };

  // Whether a run (possibly nested) is in progress.
  bool is_running() const {
    return state_ != nullptr;
  }
  void AddTaskObserver(TaskObserver* task_observer);
  void RemoveTaskObserver(TaskObserver* task_observer);

 protected:
  struct RunState {
    // 1 for the outermost run.
    int run_depth;
    // Set by Quit: the run ends once the loop is idle.
    bool quit_received;
    // Hands window messages to the dispatcher instead of dispatching them
    // (UI loops only).
    base::MessagePumpDispatcher* dispatcher;
  };

  // Pushes a run state for its scope and restores the previous one, also
  // when a task's exception passes through.
  class AutoRunState : public RunState {
   public:
    explicit AutoRunState(MessageLoop* loop);
    ~AutoRunState();

   private:
    MessageLoop* loop_;
    RunState* previous_state_;
  };

  // A task in one of the queues.
  struct PendingTask {
#if defined(BASE_KESTREL_VARIANT)
    PendingTask(Task* pending_task, base::TimeTicks run_time, bool is_nestable);
    Task* task;
#else
    PendingTask(const base::Closure& pending_task,
                const tracked_objects::Location& posted_at,
                base::TimeTicks run_time,
                bool is_nestable);
    base::Closure task;
    tracked_objects::Location posted_from;
#endif
    base::TimeTicks time_posted;
    base::TimeTicks delayed_run_time;
    // Given when the task enters the delayed queue.
    int sequence_num;
    bool nestable;

    // For the delayed queue: true when |this| runs after |other|.
    bool operator<(const PendingTask& other) const;
    // Whether two pending tasks carry the same work.
    bool SameTask(const PendingTask& other) const;
  };

  typedef std::queue<PendingTask> TaskQueue;
  typedef std::priority_queue<PendingTask> DelayedTaskQueue;

  base::MessagePumpForUI* pump_ui();

  void RunInternal();
  bool ProcessNextDelayedNonNestableTask();

  // Runs one task with nestable tasks disallowed.
  void RunTask(const PendingTask& pending_task);
  // Runs it now, or defers it when it is not nestable and this is a nested
  // run. Answers whether it ran.
  bool DeferOrRunPendingTask(const PendingTask& pending_task);
  void AddToDelayedWorkQueue(const PendingTask& pending_task);
  // Moves the incoming queue into the (empty) work queue.
  void ReloadWorkQueue();
  // Drops every queued task (see the destructor); answers whether any was
  // there.
  bool DeletePendingTasks();

  void PostNonNestableTaskInternal(const tracked_objects::Location& from_here,
                                   Task* task);
  void PostTaskInternal(const tracked_objects::Location& from_here,
                        Task* task,
                        int64 delay_ms,
                        bool nestable);
#if !defined(BASE_KESTREL_VARIANT)
  void PostClosureInternal(const tracked_objects::Location& from_here,
                           const base::Closure& task,
                           int64 delay_ms,
                           bool nestable);
#endif
  void AddToIncomingQueue(PendingTask* pending_task);
  static base::TimeTicks CalculateDelayedRuntime(int64 delay_ms);

  // What the two variants do differently (message_loop_program.cc and
  // message_loop_kestrel.cc).
  void InitVariant();
  void DestroyVariant();
  // Where the task was posted from.
  static const void* PostedFrom(const PendingTask& pending_task);
  // Runs the task itself (and deletes a Task).
  void RunTaskWork(const PendingTask& pending_task);
  void WillDeletePendingTasks();
  void DeleteDelayedTasks();
  // Lets go of the task a pending task carried once the queue has its copy.
  static void ReleaseQueuedTask(PendingTask* pending_task);
  // Whether a delayed task to run at |next_run_time| is due.
  bool DelayedTaskDue(base::TimeTicks next_run_time);

  void StartHistogrammer();

  // base::MessagePump::Delegate:
  bool DoWork() override;
  bool DoDelayedWork(base::TimeTicks* next_delayed_work_time) override;
  bool DoIdleWork() override;

  Type type_;

  // Touched by the loop's thread only.
  TaskQueue work_queue_;
  DelayedTaskQueue delayed_work_queue_;
  // The time DoDelayedWork last read the clock.
  base::TimeTicks recent_time_;
  TaskQueue deferred_non_nestable_work_queue_;

  scoped_refptr<base::MessagePump> pump_;

  ObserverList<DestructionObserver> destruction_observers_;

  bool nestable_tasks_allowed_;

  std::string thread_name_;
  base::Histogram* message_histogram_;

  // Written by any thread, under |incoming_queue_lock_|.
  TaskQueue incoming_queue_;
  mutable base::Lock incoming_queue_lock_;

  RunState* state_;

#if !defined(BASE_KESTREL_VARIANT)
  // Whether Tasks dropped unrun are left undeleted (see the destructor).
  bool should_leak_tasks_ = true;
#endif

  int next_sequence_num_;

  ObserverList<TaskObserver> task_observers_;

#if !defined(BASE_KESTREL_VARIANT)
  scoped_refptr<base::MessageLoopProxyImpl> message_loop_proxy_;
#endif

  DISALLOW_COPY_AND_ASSIGN(MessageLoop);
};

// A UI loop: its pump also dispatches the thread's window messages.
class MessageLoopForUI : public MessageLoop {
 public:
  typedef base::MessagePumpDispatcher Dispatcher;

  MessageLoopForUI() : MessageLoop(TYPE_UI) {}

  // The current loop, for callers that know it is a UI loop.
  static MessageLoopForUI* current();

  // Runs like Run, but hands every window message to |dispatcher| instead of
  // translating and dispatching it; a false answer ends the run.
  void RunWithDispatcher(Dispatcher* dispatcher);
  void RunAllPendingWithDispatcher(Dispatcher* dispatcher);

  void AddObserver(base::MessagePumpObserver* observer);
  void RemoveObserver(base::MessagePumpObserver* observer);

  // Around a modal loop of the system on this thread (see
  // MessagePumpForUI::set_in_system_modal_loop); returns what it was.
  bool SetInSystemModalLoop(bool in);
};

BASE_VARIANT_END

#endif  // BASE_MESSAGE_LOOP_H_
