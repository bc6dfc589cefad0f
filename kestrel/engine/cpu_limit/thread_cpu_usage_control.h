// Keeps another thread of the process below a share of one processor. Every
// 30 ms the scheduler thread "sched" measures the CPU time the target used;
// once it has used 50 ms, the target is told to pause long enough to bring
// its share down.
//
// The target pauses itself (the layer's cooperative pause, which needs
// nothing to resume it), so a target stopped while it holds a lock that
// "sched" needs (the allocator's, when a task is posted) cannot hang the
// scheduler, and a target is never left stopped: destroying any control
// wakes every pausing target and voids pauses still in flight.

#ifndef KESTREL_ENGINE_CPU_LIMIT_THREAD_CPU_USAGE_CONTROL_H_
#define KESTREL_ENGINE_CPU_LIMIT_THREAD_CPU_USAGE_CONTROL_H_

#include <stdint.h>

#include <atomic>

#include "kestrel/engine/modules/dll_root_obj.h"
#include "kestrel/thread_cpu_usage_control_interface.h"

class ThreadCpuUsageControl : public DllRootObj, public IThreadCpuUsageControl {
 public:
  static constexpr int kTickMs = 30;
  static constexpr int64_t kPeriodCpuMs = 50;
  static constexpr int64_t kMaxPauseMs = 1000;

  ThreadCpuUsageControl();

  VELK_DECLARE_IUNKNOWN

  // IThreadCpuUsageControl:
  void STDMETHODCALLTYPE SetThread(DWORD thread_id) override;
  void STDMETHODCALLTYPE
  SetProgressSource(IThreadCpuUsageProgress* source) override;
  void STDMETHODCALLTYPE SetCpuPercent(unsigned percent) override;
  BOOL STDMETHODCALLTYPE SetNormalPriority(bool normal) override;
  void STDMETHODCALLTYPE SetTimeLimit(unsigned milliseconds) override;
  void STDMETHODCALLTYPE SetTotalWork(int64_t work) override;
  void STDMETHODCALLTYPE Start() override;
  void STDMETHODCALLTYPE Reserved1() override {}
  void STDMETHODCALLTYPE Reserved2() override {}

  // On "sched", every 30 ms while started.
  virtual void Tick();

  int cpu_percent() const { return cpu_percent_; }
  int64_t last_pause() const { return last_pause_; }
  int64_t period_count() const { return period_count_; }

 protected:
  ~ThreadCpuUsageControl() override;

  // The target's kernel plus user time, 100-ns units.
  virtual int64_t ReadTargetCpuTime();
  // Milliseconds of the monotonic tick.
  virtual int64_t ReadTickCount();
  // Makes the target pause for |milliseconds| (> 0).
  virtual void ApplyPause(int64_t milliseconds);

 private:
  int64_t period_start_tick_ = 0;
  int64_t measurement_tick_ = 0;
  int64_t measurement_cpu_time_ = 0;
  // Read by callers on any thread while "sched" counts.
  std::atomic<int64_t> period_count_{0};
  int64_t last_pause_ = 0;
  int64_t time_limit_ = -1;
  int64_t total_work_ = 1;
  int cpu_percent_ = 25;
  DWORD thread_id_ = 0;
  bool other_thread_ = true;
  bool new_period_ = true;
  bool registered_ = false;
  IThreadCpuUsageProgress* progress_source_ = nullptr;
};

#endif  // KESTREL_ENGINE_CPU_LIMIT_THREAD_CPU_USAGE_CONTROL_H_
