#include "base/message_loop.h"

#include <algorithm>

#include "base/base_variant.h"
#include "base/logging.h"
#include "base/message_loop_proxy_impl.h"
#include "base/message_pump_default.h"
#include "base/message_pump_win.h"
#include "base/metrics/histogram.h"
#include "base/no_destructor.h"
#include "base/threading/thread_local.h"

BASE_VARIANT_BEGIN

using base::TimeDelta;
using base::TimeTicks;

namespace {

// The current thread's loop. Never destroyed: a worker's loop may still run
// its tasks after the at-exit manager that existed when the first loop was
// made has run (a library's exit manager ends before the threads of the
// singletons it released), and such a loop must still find itself.
base::ThreadLocalPointer<MessageLoop>& CurrentLoopSlot() {
  static base::NoDestructor<base::ThreadLocalPointer<MessageLoop>> slot;
  return *slot;
}

// Switched on process-wide, never by the program.
bool enable_histogrammer_ = false;

}  // namespace

// MessageLoop::AutoRunState --------------------------------------------------

MessageLoop::AutoRunState::AutoRunState(MessageLoop* loop) : loop_(loop) {
  previous_state_ = loop_->state_;
  run_depth = previous_state_ ? previous_state_->run_depth + 1 : 1;
  loop_->state_ = this;
  quit_received = false;
  dispatcher = nullptr;
}

MessageLoop::AutoRunState::~AutoRunState() {
  loop_->state_ = previous_state_;
}

// MessageLoop::PendingTask ---------------------------------------------------

bool MessageLoop::PendingTask::operator<(const PendingTask& other) const {
  // The priority queue puts the "largest" on top, so the comparison is
  // inverted: an earlier run time is larger.
  if (delayed_run_time < other.delayed_run_time)
    return false;
  if (delayed_run_time > other.delayed_run_time)
    return true;
  // Equal times: the lower sequence number first, by the sign of the 32-bit
  // difference, so the order survives the counter wrapping.
  return static_cast<int32>(static_cast<uint32>(sequence_num) -
                            static_cast<uint32>(other.sequence_num)) > 0;
}

// MessageLoop ----------------------------------------------------------------

MessageLoop::MessageLoop(Type type)
    : type_(type),
      nestable_tasks_allowed_(true),
      message_histogram_(nullptr),
      state_(nullptr),
      next_sequence_num_(0) {
  DCHECK(!current()) << "should only have one message loop per thread";
  CurrentLoopSlot().Set(this);

  InitVariant();

  if (type_ == TYPE_UI) {
    pump_ = new base::MessagePumpForUI();
  } else {
    // Nothing in the system makes an I/O loop; it gets a default pump.
    DCHECK(TYPE_DEFAULT == type_ || TYPE_IO == type_);
    pump_ = new base::MessagePumpDefault();
  }
}

MessageLoop::~MessageLoop() {
  DCHECK(this == current());
  DCHECK(!state_);

  // Tasks may post further tasks while they are dropped; sweep until a round
  // finds nothing, for a bounded number of rounds.
  bool did_work;
  for (int i = 0; i < 100; ++i) {
    DeletePendingTasks();
    ReloadWorkQueue();
    did_work = DeletePendingTasks();
    if (!did_work)
      break;
  }
  DCHECK(!did_work);

  FOR_EACH_OBSERVER(DestructionObserver, destruction_observers_,
                    WillDestroyCurrentMessageLoop());

  DestroyVariant();

  CurrentLoopSlot().Set(nullptr);

  // Anything that reached the queues after the last sweep goes with them,
  // unrun (a Task among it is not deleted). The pump is taken out under the
  // lock, so a post racing with this finds none instead of a dying one.
  scoped_refptr<base::MessagePump> pump;
  {
    base::AutoLock lock(incoming_queue_lock_);
    pump.swap(pump_);
  }
  pump = nullptr;
  TaskQueue().swap(work_queue_);
  TaskQueue().swap(deferred_non_nestable_work_queue_);
  DelayedTaskQueue().swap(delayed_work_queue_);
  {
    base::AutoLock lock(incoming_queue_lock_);
    TaskQueue().swap(incoming_queue_);
  }
}

// static
MessageLoop* MessageLoop::current() {
  return CurrentLoopSlot().Get();
}

// static
void MessageLoop::EnableHistogrammer(bool enable) {
  enable_histogrammer_ = enable;
}

void MessageLoop::AddDestructionObserver(
    DestructionObserver* destruction_observer) {
  DCHECK_EQ(this, current());
  destruction_observers_.AddObserver(destruction_observer);
}

void MessageLoop::RemoveDestructionObserver(
    DestructionObserver* destruction_observer) {
  DCHECK_EQ(this, current());
  destruction_observers_.RemoveObserver(destruction_observer);
}

void MessageLoop::AddTaskObserver(TaskObserver* task_observer) {
  DCHECK_EQ(this, current());
  task_observers_.AddObserver(task_observer);
}

void MessageLoop::RemoveTaskObserver(TaskObserver* task_observer) {
  DCHECK_EQ(this, current());
  task_observers_.RemoveObserver(task_observer);
}

void MessageLoop::PostTask(const tracked_objects::Location& from_here,
                           Task* task) {
  PostTaskInternal(from_here, task, 0, true);
}

void MessageLoop::PostDelayedTask(const tracked_objects::Location& from_here,
                                  Task* task,
                                  int64 delay_ms) {
  PostTaskInternal(from_here, task, delay_ms, true);
}

void MessageLoop::Run() {
  AutoRunState save_state(this);
  RunInternal();
}

void MessageLoop::RunAllPending() {
  AutoRunState save_state(this);
  state_->quit_received = true;  // Quit as soon as the loop is idle.
  RunInternal();
}

void MessageLoop::Quit() {
  DCHECK_EQ(this, current());
  if (state_) {
    state_->quit_received = true;
  } else {
    DCHECK(false) << "Must be inside Run to call Quit";
  }
}

void MessageLoop::set_thread_name(const std::string& thread_name) {
  DCHECK(thread_name_.empty()) << "Should not rename this thread!";
  thread_name_ = thread_name;
}

void MessageLoop::SetNestableTasksAllowed(bool allowed) {
  if (nestable_tasks_allowed_ != allowed) {
    nestable_tasks_allowed_ = allowed;
    if (!nestable_tasks_allowed_)
      return;
    // Pick up the tasks that waited.
    pump_->ScheduleWork();
  }
}

bool MessageLoop::NestableTasksAllowed() const {
  return nestable_tasks_allowed_;
}

base::MessagePumpForUI* MessageLoop::pump_ui() {
  DCHECK_EQ(TYPE_UI, type_);
  return static_cast<base::MessagePumpForUI*>(pump_.get());
}

void MessageLoop::RunInternal() {
  DCHECK(this == current());
  StartHistogrammer();
  if (state_->dispatcher && type() == TYPE_UI) {
    pump_ui()->RunWithDispatcher(this, state_->dispatcher);
    return;
  }
  pump_->Run(this);
}

bool MessageLoop::ProcessNextDelayedNonNestableTask() {
  if (state_->run_depth != 1)
    return false;
  if (deferred_non_nestable_work_queue_.empty())
    return false;
  PendingTask pending_task = deferred_non_nestable_work_queue_.front();
  deferred_non_nestable_work_queue_.pop();
  RunTask(pending_task);
  return true;
}

namespace {

// Restores the loop's nestable flag when a task returns or throws.
class NestableTasksDisallowed {
 public:
  explicit NestableTasksDisallowed(bool* allowed) : allowed_(allowed) {
    *allowed_ = false;
  }
  ~NestableTasksDisallowed() { *allowed_ = true; }

 private:
  bool* allowed_;
};

}  // namespace

void MessageLoop::RunTask(const PendingTask& pending_task) {
  DCHECK(nestable_tasks_allowed_);
  // A task is assumed not to be reentrant: a nested run inside it runs
  // nothing unless it allows nestable tasks.
  NestableTasksDisallowed disallow(&nestable_tasks_allowed_);

  const void* program_counter = PostedFrom(pending_task);
  // Kept on the stack so a crash dump taken inside the task shows where the
  // task was posted.
  asm volatile("" : : "g"(&program_counter) : "memory");

  if (message_histogram_)
    message_histogram_->Add(1);

  FOR_EACH_OBSERVER(TaskObserver, task_observers_,
                    WillProcessTask(pending_task.time_posted));
  RunTaskWork(pending_task);
  FOR_EACH_OBSERVER(TaskObserver, task_observers_,
                    DidProcessTask(pending_task.time_posted));
}

bool MessageLoop::DeferOrRunPendingTask(const PendingTask& pending_task) {
  if (pending_task.nestable || state_->run_depth == 1) {
    RunTask(pending_task);
    return true;
  }
  // Not nestable and this is a nested run: wait for the outermost run.
  deferred_non_nestable_work_queue_.push(pending_task);
  return false;
}

void MessageLoop::AddToDelayedWorkQueue(const PendingTask& pending_task) {
  PendingTask new_pending_task(pending_task);
  new_pending_task.sequence_num = next_sequence_num_++;
  delayed_work_queue_.push(new_pending_task);
}

void MessageLoop::ReloadWorkQueue() {
  if (!work_queue_.empty())
    return;  // Only when empty, to take the lock as rarely as possible.
  base::AutoLock lock(incoming_queue_lock_);
  if (incoming_queue_.empty())
    return;
  incoming_queue_.swap(work_queue_);
  DCHECK(incoming_queue_.empty());
}

bool MessageLoop::DeletePendingTasks() {
  bool did_work = !work_queue_.empty();
  WillDeletePendingTasks();
  while (!work_queue_.empty()) {
    PendingTask pending_task = work_queue_.front();
    work_queue_.pop();
    if (!pending_task.delayed_run_time.is_null()) {
      // Delayed tasks are deleted below.
      AddToDelayedWorkQueue(pending_task);
    }
    // An immediate Task is dropped without being deleted: it may refer to
    // objects that are already gone.
  }
  did_work |= !deferred_non_nestable_work_queue_.empty();
  while (!deferred_non_nestable_work_queue_.empty())
    deferred_non_nestable_work_queue_.pop();
  did_work |= !delayed_work_queue_.empty();

  DeleteDelayedTasks();
  return did_work;
}

// static
TimeTicks MessageLoop::CalculateDelayedRuntime(int64 delay_ms) {
  TimeTicks delayed_run_time;
  if (delay_ms > 0) {
    delayed_run_time = TimeTicks::Now() + TimeDelta::FromMilliseconds(delay_ms);
  } else {
    DCHECK_EQ(delay_ms, 0) << "delay should not be negative";
  }
  return delayed_run_time;
}

void MessageLoop::AddToIncomingQueue(PendingTask* pending_task) {
  // Any thread. The pump is told only when the queue goes from empty to
  // non-empty, and outside the lock: the task just queued may destroy the
  // loop as soon as it runs.
  scoped_refptr<base::MessagePump> pump;
  {
    base::AutoLock locked(incoming_queue_lock_);
    bool was_empty = incoming_queue_.empty();
    incoming_queue_.push(*pending_task);
    ReleaseQueuedTask(pending_task);
    if (!was_empty)
      return;
    pump = pump_;
  }
  if (pump)  // Null once the loop is being destroyed.
    pump->ScheduleWork();
}

void MessageLoop::StartHistogrammer() {
  if (enable_histogrammer_ && !message_histogram_ &&
      base::StatisticsRecorder::IsActive()) {
    DCHECK(!thread_name_.empty());
    // One sample per task run; the descriptions name the two event kinds.
    base::LinearHistogram* histogram = base::LinearHistogram::FactoryGet(
        "MsgLoop:" + thread_name_, 1, 1099, 1100,
        base::Histogram::kHexRangePrintingFlag);
    static const base::LinearHistogram::DescriptionPair kDescriptions[] = {
        {1, "kTaskRunEvent"},
        {2, "kTimerEvent"},
        {-1, nullptr},
    };
    histogram->SetRangeDescriptions(kDescriptions);
    message_histogram_ = histogram;
  }
}

bool MessageLoop::DoWork() {
  if (!nestable_tasks_allowed_)
    return false;  // Work waits until the task that nests this run returns.

  for (;;) {
    ReloadWorkQueue();
    if (work_queue_.empty())
      break;

    do {
      PendingTask pending_task = work_queue_.front();
      work_queue_.pop();
      if (!pending_task.delayed_run_time.is_null()) {
        AddToDelayedWorkQueue(pending_task);
        // A new earliest task re-arms the pump's timer.
        if (delayed_work_queue_.top().SameTask(pending_task))
          pump_->ScheduleDelayedWork(pending_task.delayed_run_time);
      } else {
        if (DeferOrRunPendingTask(pending_task))
          return true;  // At most one immediate task per call.
      }
    } while (!work_queue_.empty());
  }
  return false;
}

bool MessageLoop::DoDelayedWork(TimeTicks* next_delayed_work_time) {
  if (!nestable_tasks_allowed_ || delayed_work_queue_.empty()) {
    recent_time_ = *next_delayed_work_time = TimeTicks();
    return false;
  }

  TimeTicks next_run_time = delayed_work_queue_.top().delayed_run_time;
  if (!DelayedTaskDue(next_run_time)) {
    *next_delayed_work_time = next_run_time;
    return false;
  }

  PendingTask pending_task = delayed_work_queue_.top();
  delayed_work_queue_.pop();

  if (!delayed_work_queue_.empty())
    *next_delayed_work_time = delayed_work_queue_.top().delayed_run_time;

  return DeferOrRunPendingTask(pending_task);
}

bool MessageLoop::DoIdleWork() {
  if (ProcessNextDelayedNonNestableTask())
    return true;

  if (state_->quit_received)
    pump_->Quit();

  return false;
}

// MessageLoopForUI -----------------------------------------------------------

// static
MessageLoopForUI* MessageLoopForUI::current() {
  MessageLoop* loop = MessageLoop::current();
  DCHECK_EQ(MessageLoop::TYPE_UI, loop->type());
  return static_cast<MessageLoopForUI*>(loop);
}

void MessageLoopForUI::RunWithDispatcher(Dispatcher* dispatcher) {
  AutoRunState save_state(this);
  state_->dispatcher = dispatcher;
  RunInternal();
}

void MessageLoopForUI::RunAllPendingWithDispatcher(Dispatcher* dispatcher) {
  AutoRunState save_state(this);
  state_->dispatcher = dispatcher;
  state_->quit_received = true;  // Quit as soon as the loop is idle.
  RunInternal();
}

void MessageLoopForUI::AddObserver(base::MessagePumpObserver* observer) {
  pump_ui()->AddObserver(observer);
}

void MessageLoopForUI::RemoveObserver(base::MessagePumpObserver* observer) {
  pump_ui()->RemoveObserver(observer);
}

bool MessageLoopForUI::SetInSystemModalLoop(bool in) {
  const bool was = pump_ui()->in_system_modal_loop();
  pump_ui()->set_in_system_modal_loop(in);
  return was;
}

BASE_VARIANT_END
