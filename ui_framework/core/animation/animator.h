// Every animation of the interface runs from one periodic 20 ms timer: the
// animator keeps a list of jobs and, at each tick, lets each job that is
// due take its step on the UI thread. The timer's callback only posts a
// message to the animator's window. The animator exists while it has jobs:
// made by the first Instance(), it deletes itself when its last job goes.

#ifndef UI_FRAMEWORK_CORE_ANIMATION_ANIMATOR_H_
#define UI_FRAMEWORK_CORE_ANIMATION_ANIMATOR_H_

#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "ui_framework/core/base/message_window.h"
#include "ui_framework/core/drawing/bitmap.h"

namespace velk_ui {

class AnimateJob {
 public:
  // Ticks are 32-bit; this one means not running or finished.
  static const DWORD kNotDue = 0xFFFFFFFFu;
  typedef std::function<void(AnimateJob*)> FinishedFunction;

  AnimateJob();
  virtual ~AnimateJob();

  AnimateJob(const AnimateJob&) = delete;
  AnimateJob& operator=(const AnimateJob&) = delete;

  // One step at the current tick; each kind of job defines it.
  virtual void Step() = 0;
  // start = now, due at once, and a first step.
  virtual void Start();
  // Leaves the animator (the finished function runs when it was listed).
  virtual void Stop();

  DWORD next_due() const { return next_due_; }
  void set_next_due(DWORD tick) { next_due_ = tick; }
  DWORD start() const { return start_; }
  void set_start(DWORD tick) { start_ = tick; }
  bool running() const { return next_due_ != kNotDue; }
  // Called when the job leaves the animator's list.
  void set_finished_function(FinishedFunction function) {
    finished_ = std::move(function);
  }
  const FinishedFunction& finished_function() const { return finished_; }

 private:
  DWORD next_due_ = kNotDue;
  DWORD start_ = 0;
  FinishedFunction finished_;
};

class Animator : public MessageWindow {
 public:
  // The tick message the timer posts.
  static const UINT kTickMessage = WM_USER + 1;
  static const UINT kPeriod = 20;

  // The animator, made with its window when there is none.
  static Animator* Instance();
  // The animator when it exists.
  static Animator* Current();
  // Deletes the animator (at exit).
  static void Shutdown();

  // Lists the job once, starts it when asked, steps it and makes sure the
  // timer runs.
  void AddJob(std::shared_ptr<AnimateJob> job, bool start);
  void RemoveJob(const std::shared_ptr<AnimateJob>& job);
  void ForgetJob(AnimateJob* job);
  bool HasJob(const AnimateJob* job) const;
  size_t job_count() const { return jobs_.size(); }
  bool timer_running() const { return timer_id_ != 0; }

  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override;
  // Steps every job that is due; finished jobs leave the list.
  void Tick();

 private:
  Animator();
  ~Animator() override;

  void StartTimer();
  // Takes the job out of the list and runs its finished function; the
  // list's reference is released last, after the list is consistent again.
  void Drop(std::list<std::shared_ptr<AnimateJob>>::iterator it);
  // Deletes the animator when it has no jobs and no call of its is on the
  // stack.
  void DeleteIfIdle();
  static void CALLBACK
  TimerProc(UINT id, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);

  UINT timer_id_ = 0;
  std::list<std::shared_ptr<AnimateJob>> jobs_;
  int busy_ = 0;
};

// Cycles the frames of a picture strip, one every |interval| ms. With
// |still_first_frame| and at least two frames, frame 0 shows only while the
// job is not running and the animation cycles over the others.
class PicAnimatorJob : public AnimateJob {
 public:
  typedef std::function<void(AnimateJob*)> FrameChangedFunction;

  PicAnimatorJob(const Bitmap& strip,
                 int frame_count,
                 bool still_first_frame,
                 int interval,
                 FrameChangedFunction frame_changed);
  ~PicAnimatorJob() override;

  const Bitmap& CurrentFrame() const;
  int CurrentFrameIndex() const;
  int frame_count() const { return frame_count_; }
  void Step() override;

 private:
  FrameChangedFunction frame_changed_;
  std::vector<Bitmap> frames_;
  int frame_count_;
  int interval_;
  bool still_first_frame_;
};

typedef std::function<int(float elapsed, float duration, int from, int to)>
    EasingFunction;

// from + (elapsed / duration) x (to - from), truncated toward zero.
int Lerp(float elapsed, float duration, int from, int to);

// Moves one integer from |from| to |to|: nothing during the delay, then a
// value through |value| at every tick until the end value.
class SingleIntValueAnimate : public AnimateJob {
 public:
  SingleIntValueAnimate(int from,
                        int to,
                        std::function<void(int)> value,
                        EasingFunction easing);
  ~SingleIntValueAnimate() override;

  void set_delay(int ms) { delay_ = ms; }
  void set_duration(int ms) { duration_ = ms; }
  int delay() const { return delay_; }
  int duration() const { return duration_; }
  void Step() override;

 private:
  int delay_ = 5000;
  int from_;
  int to_;
  int duration_ = 2000;
  EasingFunction easing_;
  std::function<void(int)> value_;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_ANIMATION_ANIMATOR_H_
