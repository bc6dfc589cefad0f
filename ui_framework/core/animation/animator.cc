/*
 * Steps a shared list of jobs on the UI thread: the timer's callback posts a message, and Tick
 * answers it by stepping the jobs that are due. A job steers this through next_due_, which its
 * Step moves on, or sets to kNotDue to be taken off the list. busy_ counts the animator's calls on
 * the stack, so that a job which empties the list from inside a step does not delete the animator
 * under its caller. Two kinds of job are built on this: picture strips and integer transitions.
 */
#include "ui_framework/core/animation/animator.h"

#include "ui_framework/core/base/ui_clock.h"
#include "ui_framework/core/base/ui_thread.h"
#include "ui_framework/core/drawing/canvas.h"

namespace velk_ui {

namespace {

Animator* g_animator = nullptr;

}  // namespace

AnimateJob::AnimateJob() = default;

// The list holds a shared reference, so a job being destroyed is normally off it already. The call
// can still delete an animator whose list is empty.
AnimateJob::~AnimateJob() {
  if (g_animator)
    g_animator->ForgetJob(this);
  next_due_ = kNotDue;
}

void AnimateJob::Start() {
  start_ = UiTickCount();
  // Set before the first step, because a Step may return at once while running() is false.
  next_due_ = start_ + 1;
  Step();
}

void AnimateJob::Stop() {
  if (g_animator)
    g_animator->ForgetJob(this);
  next_due_ = kNotDue;
}

Animator::Animator() = default;

Animator::~Animator() {
  if (timer_id_)
    timeKillEvent(timer_id_);  // waits for a running callback
  timer_id_ = 0;
  // Cleared first: jobs released below find no animator to leave.
  if (g_animator == this)
    g_animator = nullptr;
  // Only references are released here, and no finished function runs. A job held elsewhere lives
  // on unlisted.
  std::list<std::shared_ptr<AnimateJob>> jobs;
  jobs.swap(jobs_);
  jobs.clear();
}

// static
Animator* Animator::Instance() {
  DCHECK_ON_UI_THREAD();
  if (!g_animator) {
    g_animator = new Animator;
    g_animator->Create(nullptr);
  }
  return g_animator;
}

// static
Animator* Animator::Current() {
  return g_animator;
}

// static
void Animator::Shutdown() {
  delete g_animator;
}

bool Animator::HasJob(const AnimateJob* job) const {
  for (const auto& listed : jobs_) {
    if (listed.get() == job)
      return true;
  }
  return false;
}

void Animator::AddJob(std::shared_ptr<AnimateJob> job, bool start) {
  DCHECK_ON_UI_THREAD();
  if (!job)
    return;
  // Held over both steps: either may remove the last job, and the members are still used below.
  ++busy_;
  if (!HasJob(job.get()))
    jobs_.push_back(job);
  if (start)
    job->Start();
  job->Step();
  StartTimer();
  --busy_;
  DeleteIfIdle();
}

void Animator::StartTimer() {
  // One timer serves the whole list. If timeSetEvent fails, the id stays 0 and the next AddJob
  // tries again. The callback gets the window handle, not the animator, so its thread does not
  // touch the object.
  if (!timer_id_ && !jobs_.empty()) {
    timer_id_ = timeSetEvent(kPeriod, kPeriod, &Animator::TimerProc,
                             reinterpret_cast<DWORD_PTR>(GetHwnd()),
                             TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
  }
}

// static
void CALLBACK
Animator::TimerProc(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  // The timer's own thread: only a message crosses to the UI thread.
  HWND hwnd = reinterpret_cast<HWND>(user);
  if (IsWindow(hwnd))
    PostMessageW(hwnd, kTickMessage, 0, 0);
}

// The local reference keeps the job alive through its finished function. That function may change
// the list, so callers leave their loop right after this call.
void Animator::Drop(std::list<std::shared_ptr<AnimateJob>>::iterator it) {
  std::shared_ptr<AnimateJob> job = std::move(*it);
  jobs_.erase(it);
  if (job->finished_function())
    job->finished_function()(job.get());
}

void Animator::RemoveJob(const std::shared_ptr<AnimateJob>& job) {
  DCHECK_ON_UI_THREAD();
  ForgetJob(job.get());
}

void Animator::ForgetJob(AnimateJob* job) {
  DCHECK_ON_UI_THREAD();
  ++busy_;
  for (auto it = jobs_.begin(); it != jobs_.end(); ++it) {
    if (it->get() == job) {
      Drop(it);
      break;
    }
  }
  --busy_;
  DeleteIfIdle();
}

// The object may be gone on return, so callers make this their last use of a member.
void Animator::DeleteIfIdle() {
  if (busy_ == 0 && jobs_.empty())
    delete this;
}

bool Animator::HandleMessage(UINT message,
                             WPARAM wparam,
                             LPARAM lparam,
                             LRESULT* result) {
  if (message != kTickMessage)
    return false;
  *result = 0;
  // May delete this animator, so the result is stored before it and no member is used after it.
  Tick();
  return true;
}

void Animator::Tick() {
  ++busy_;
  const DWORD now = UiTickCount();
  // A snapshot: steps may add, stop or remove jobs.
  std::vector<std::shared_ptr<AnimateJob>> due(jobs_.begin(), jobs_.end());
  for (const std::shared_ptr<AnimateJob>& job : due) {
    // An earlier step in this tick may have removed the job, though the snapshot still holds it.
    if (!HasJob(job.get()) || job->next_due() > now)
      continue;
    job->Step();
    if (job->next_due() == AnimateJob::kNotDue) {
      // Searched afresh because the step may have changed the list. A job that already left is not
      // found, so its finished function does not run twice.
      for (auto it = jobs_.begin(); it != jobs_.end(); ++it) {
        if (it->get() == job.get()) {
          Drop(it);
          break;
        }
      }
    }
  }
  --busy_;
  DeleteIfIdle();
}

PicAnimatorJob::PicAnimatorJob(const Bitmap& strip,
                               int frame_count,
                               bool still_first_frame,
                               int interval,
                               FrameChangedFunction frame_changed)
    : frame_changed_(std::move(frame_changed)),
      frame_count_(frame_count < 1 ? 1 : frame_count),
      interval_(interval < 1 ? 1 : interval),
      still_first_frame_(still_first_frame) {
  // Whole pixels only: a strip 100 wide with 3 frames gives 33 each, and the last column is not
  // shown.
  int width = strip.width() / frame_count_;
  for (int i = 0; i < frame_count_; ++i) {
    Bitmap frame;
    if (frame.Allocate(width, strip.height())) {
      Canvas canvas(frame);
      canvas.DrawBitmap(strip, -i * width, 0);
    }
    // Pushed even when the allocation failed, so that frames_ has frame_count_ entries and every
    // frame index is valid.
    frames_.push_back(frame);
  }
}

PicAnimatorJob::~PicAnimatorJob() = default;

int PicAnimatorJob::CurrentFrameIndex() const {
  if (!running())
    return 0;
  DWORD elapsed = (UiTickCount() - start()) / static_cast<DWORD>(interval_);
  // Skips frame 0: with 5 frames of 100 ms, 450 ms after the start gives 4 % 4 + 1 = frame 1.
  if (still_first_frame_ && frame_count_ >= 2)
    return static_cast<int>(elapsed % (frame_count_ - 1)) + 1;
  return static_cast<int>(elapsed % frame_count_);
}

const Bitmap& PicAnimatorJob::CurrentFrame() const {
  return frames_[CurrentFrameIndex()];
}

void PicAnimatorJob::Step() {
  DWORD now = UiTickCount();
  // Also returns for a stopped job, whose next_due() is the largest tick.
  if (now < next_due())
    return;
  DWORD interval = static_cast<DWORD>(interval_);
  // The first frame boundary after now: late ticks skip whole frames.
  set_next_due(next_due() + interval * ((now - next_due()) / interval + 1));
  if (frame_changed_)
    frame_changed_(this);
}

// A quarter of the way from 0 to 100 gives 25; a third of the way from 10 to 0 gives 10 - 3 = 7.
int Lerp(float elapsed, float duration, int from, int to) {
  return from + static_cast<int>(elapsed / duration * (to - from));
}

SingleIntValueAnimate::SingleIntValueAnimate(int from,
                                             int to,
                                             std::function<void(int)> value,
                                             EasingFunction easing)
    : from_(from),
      to_(to),
      easing_(std::move(easing)),
      value_(std::move(value)) {}

SingleIntValueAnimate::~SingleIntValueAnimate() = default;

void SingleIntValueAnimate::Step() {
  if (!running())
    return;  // not started
  // Signed, so that the delay shows as a negative value: start 1000, delay 5000 and tick 1020 give
  // -4980. next_due() is left alone then, so the job is asked again at the next tick.
  int elapsed = static_cast<int>(UiTickCount() - (start() + delay_));
  if (elapsed < 0)
    return;
  float time = static_cast<float>(elapsed < duration_ ? elapsed : duration_);
  int value = easing_(time, static_cast<float>(duration_), from_, to_);
  value_(value);
  // The value ends the job, not the time: an easing that reaches to_ early finishes early.
  if (value == to_)
    set_next_due(kNotDue);
  else
    set_next_due(UiTickCount() + 1);
}

}  // namespace velk_ui
