/*
 * Holds a thread to a share of the CPU by measuring the CPU time it uses and pausing it in
 * proportion. Start registers a control with ScheduleThread, whose single thread calls Tick at a
 * fixed interval. Tick alternates between taking a baseline and, once enough CPU time has been
 * used, working out a pause, which is adjusted when there is a time limit. SetThread must come
 * before Start, and destruction unregisters the control before ending pauses.
 */
#include "kestrel/engine/cpu_limit/thread_cpu_usage_control.h"

#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <map>
#include <memory>

#include "base/singleton.h"
#include "base/synchronization/lock.h"
#include "base/synchronization/waitable_event.h"
#include "base/task.h"
#include "base/threading/thread.h"
#include "base/timer.h"
#include "platform/kernel.h"

namespace {

// The CPU clock of a thread of this process, named by its kernel id.
clockid_t ThreadCpuClock(DWORD thread_id) {
  // The inverted id sits above the three low bits, which hold 6; this is the Linux layout for a
  // thread's CPU clock id.
  return static_cast<clockid_t>((~static_cast<unsigned>(thread_id) << 3) | 6);
}

using ControlTimer = base::RepeatingTimer<ThreadCpuUsageControl>;

// The scheduler: one repeating timer per started control, run on "sched".
class ScheduleThread {
 public:
  static ScheduleThread* GetInstance() {
    return base::Singleton<ScheduleThread>::get();
  }

  void Register(ThreadCpuUsageControl* control) {
    base::AutoLock lock(lock_);
    // Started on first use, and again after Unregister has stopped it with no timers left.
    if (!thread_.IsRunning() && !thread_.Start())
      return;
    if (timers_.count(control))
      return;
    auto timer = std::make_shared<ControlTimer>();
    timers_[control] = timer;
    // The timer must be started and stopped on the thread whose message loop fires it.
    thread_.message_loop()->PostTask(
        FROM_HERE,
        NewRunnableFunction(&ScheduleThread::StartTimer, timer, control));
  }

  // Returns once no tick of |control| can run any more.
  void Unregister(ThreadCpuUsageControl* control) {
    base::AutoLock lock(lock_);
    auto it = timers_.find(control);
    if (it == timers_.end())
      return;
    std::shared_ptr<ControlTimer> timer = it->second;
    timers_.erase(it);
    // On the scheduler thread itself, waiting for a posted task would block the very loop that has
    // to run it.
    if (thread_.thread_id() == base::PlatformThread::CurrentId()) {
      timer->Stop();
    } else {
      // A local is enough, because Wait does not return before StopTimer has signalled. Tasks run
      // in posting order, so a pending StartTimer comes first.
      base::WaitableEvent stopped(true, false);
      thread_.message_loop()->PostTask(
          FROM_HERE,
          NewRunnableFunction(&ScheduleThread::StopTimer, timer, &stopped));
      stopped.Wait();
    }
    // A thread cannot join itself, so when the last control leaves from the scheduler thread, that
    // thread keeps running.
    if (timers_.empty() &&
        thread_.thread_id() != base::PlatformThread::CurrentId())
      thread_.Stop();
  }

 private:
  friend struct base::DefaultSingletonTraits<ScheduleThread>;

  ScheduleThread() : thread_("sched") {}
  ~ScheduleThread() { thread_.Stop(); }

  static void StartTimer(std::shared_ptr<ControlTimer> timer,
                         ThreadCpuUsageControl* control) {
    timer->Start(
        FROM_HERE,
        base::TimeDelta::FromMilliseconds(ThreadCpuUsageControl::kTickMs),
        control, &ThreadCpuUsageControl::Tick);
  }

  static void StopTimer(std::shared_ptr<ControlTimer> timer,
                        base::WaitableEvent* stopped) {
    timer->Stop();
    stopped->Signal();
  }

  base::Lock lock_;
  std::map<ThreadCpuUsageControl*, std::shared_ptr<ControlTimer>> timers_;
  base::Thread thread_;
};

}  // namespace

ThreadCpuUsageControl::ThreadCpuUsageControl() = default;

ThreadCpuUsageControl::~ThreadCpuUsageControl() {
  // Once this returns no Tick can pause the thread again, so it must precede
  // PlatformEndThreadPauses.
  if (registered_)
    ScheduleThread::GetInstance()->Unregister(this);
  PlatformEndThreadPauses();
}

void ThreadCpuUsageControl::SetThread(DWORD thread_id) {
  thread_id_ = thread_id;
  // Relative to the caller: Start ignores a control set to the thread that called SetThread.
  other_thread_ = thread_id != GetCurrentThreadId();
}

void ThreadCpuUsageControl::SetProgressSource(IThreadCpuUsageProgress* source) {
  progress_source_ = source;
}

void ThreadCpuUsageControl::SetCpuPercent(unsigned percent) {
  // Other values are ignored; 0 would be a divisor in Tick.
  if (percent >= 1 && percent <= 100)
    cpu_percent_ = static_cast<int>(percent);
}

BOOL ThreadCpuUsageControl::SetNormalPriority(bool normal) {
  const int priority =
      normal ? THREAD_PRIORITY_NORMAL : THREAD_PRIORITY_BELOW_NORMAL;
  if (!other_thread_)
    return SetThreadPriority(GetCurrentThread(), priority);
  // Same nice values as the layer gives its own threads.
  return setpriority(PRIO_PROCESS, static_cast<id_t>(thread_id_),
                     normal ? 0 : 5) == 0;
}

void ThreadCpuUsageControl::SetTimeLimit(unsigned milliseconds) {
  time_limit_ = milliseconds;
}

void ThreadCpuUsageControl::SetTotalWork(int64_t work) {
  total_work_ = work;
}

void ThreadCpuUsageControl::Start() {
  if (!other_thread_ || registered_)
    return;
  registered_ = true;
  ScheduleThread::GetInstance()->Register(this);
}

void ThreadCpuUsageControl::Tick() {
  if (new_period_) {
    new_period_ = false;
    measurement_cpu_time_ = ReadTargetCpuTime();
    measurement_tick_ = ReadTickCount();
    // Set once, so time_limit_ counts from the first baseline rather than from each period.
    if (period_start_tick_ == 0)
      period_start_tick_ = measurement_tick_;
    return;
  }
  const int64_t cpu = ReadTargetCpuTime();
  const int64_t now = ReadTickCount();
  const bool limited = time_limit_ > 0;
  if (limited && period_start_tick_ + time_limit_ < now)
    return;
  const int64_t used = (cpu - measurement_cpu_time_) / 10000;
  if (used < kPeriodCpuMs)
    return;
  ++period_count_;
  new_period_ = true;
  // 50 ms used at 25 percent gives 75 x 50 / 25 = 150 ms, so the thread runs 50 of 200 ms.
  int64_t pause = (100 - cpu_percent_) * used / cpu_percent_;
  if (pause > kMaxPauseMs)
    pause = kMaxPauseMs;
  if (limited) {
    const int64_t progress =
        progress_source_ ? progress_source_->GetWorkDone(this) : 0;
    const int64_t per_period = progress / period_count_;
    // Keeps the divisor below at 1 or more.
    if (progress >= total_work_)
      total_work_ = progress + 1;
    // Time left, split over the periods the remaining work needs, less 15 percent: 10,000 ms left,
    // 5 units per period and 500 units to go give 100, then 85 ms.
    const int64_t budget = ((period_start_tick_ + time_limit_ - now) *
                            per_period / (total_work_ - progress)) *
                           85 / 100;
    // Work and pause together must fit the budget: with 50 ms used and 85 allowed, a pause of 150
    // becomes 35.
    if (used + pause > budget)
      pause = budget > used ? budget - used : 0;
    // Halved toward minus infinity, as an arithmetic shift does.
    pause = pause - ((pause - last_pause_) >> 1);
  }
  if (pause > 0)
    ApplyPause(pause);
  // Stored even when 0, for the averaging above: from 100 towards 35, -65 >> 1 is -33, so the
  // pause is 68.
  last_pause_ = pause;
}

int64_t ThreadCpuUsageControl::ReadTargetCpuTime() {
  timespec time = {};
  if (clock_gettime(ThreadCpuClock(thread_id_), &time) != 0)
    return 0;
  return static_cast<int64_t>(time.tv_sec) * 10000000 + time.tv_nsec / 100;
}

int64_t ThreadCpuUsageControl::ReadTickCount() {
  return static_cast<int64_t>(GetTickCount64());
}

void ThreadCpuUsageControl::ApplyPause(int64_t milliseconds) {
  PlatformPauseThread(thread_id_, static_cast<DWORD>(milliseconds));
}
