#include "kestrel/engine/player/audio_fading.h"

#include <memory>

#include "base/singleton.h"
#include "base/synchronization/lock.h"
#include "base/task.h"
#include "base/threading/thread.h"
#include "kestrel/engine/player/conversion_helpers.h"
#include "kestrel/foundation/com_query.h"
#include "kestrel/foundation/function_task.h"

namespace {

// The thread "AudioFading", made on first use and restarted after a stop.
class FadingThread {
 public:
  static FadingThread* GetInstance() {
    return base::Singleton<FadingThread>::get();
  }

  // The first post (an opened file's volume) comes on the way to playing:
  // the thread starts without holding it up. What is posted while the
  // thread stops is dropped, as what it still held is.
  void PostTask(Task* task) {
    {
      base::AutoLock lock(lock_);
      if (!stopping_ &&
          (thread_.IsRunning() || thread_.StartWithoutWaiting())) {
        thread_.PostTask(FROM_HERE, task);
        return;
      }
    }
    delete task;
  }

  // Waits for the thread without |lock_|: the task it is running may post
  // (a seek's fade-in), and would wait for the lock while the stop waited
  // for the task.
  void Stop() {
    base::AutoLock stop(stop_lock_);
    {
      base::AutoLock lock(lock_);
      stopping_ = true;
    }
    thread_.Stop();
    base::AutoLock lock(lock_);
    stopping_ = false;
  }

 private:
  friend struct base::DefaultSingletonTraits<FadingThread>;
  FadingThread() : thread_("AudioFading") {}
  ~FadingThread() { thread_.Stop(); }

  // Taken across a stop, so that two stops do not meet in the thread.
  base::Lock stop_lock_;
  // Guards |stopping_| and the start of |thread_|.
  base::Lock lock_;
  bool stopping_ = false;
  base::Thread thread_;
};

AudioFading::StepPoster& StepPosterForTesting() {
  static AudioFading::StepPoster post;
  return post;
}

// A fade's next step, |delay_ms| from now; on the fading thread.
void PostStepLater(Task* step, int delay_ms) {
  if (AudioFading::StepPoster& post = StepPosterForTesting())
    post(step, delay_ms);
  else
    MessageLoop::current()->PostDelayedTask(FROM_HERE, step, delay_ms);
}

}  // namespace

// static
void AudioFading::SetStepPosterForTesting(StepPoster post) {
  StepPosterForTesting() = std::move(post);
}

// static
scoped_refptr<AudioFading> AudioFading::Create(IBasicAudio* renderer) {
  if (!renderer)
    return nullptr;
  ComPtr<IAMDirectSound> sound =
      ComQuery<IAMDirectSound>(renderer, IID_IAMDirectSound);
  if (!sound)
    return nullptr;
  HWND window = nullptr;
  BOOL mixing = FALSE;
  if (sound->GetFocusWindow(&window, &mixing) == E_NOTIMPL)
    return nullptr;
  ComPtr<IBaseFilter> filter = ComQuery<IBaseFilter>(renderer, IID_IBaseFilter);
  if (!filter)
    return nullptr;
  FILTER_INFO info = {};
  if (FAILED(filter->QueryFilterInfo(&info)) || !info.pGraph)
    return nullptr;
  ComPtr<IFilterGraph> graph(info.pGraph, false);
  ComPtr<IMediaControl> control =
      ComQuery<IMediaControl>(graph.get(), IID_IMediaControl);
  ComPtr<IMediaSeeking> seeking =
      ComQuery<IMediaSeeking>(graph.get(), IID_IMediaSeeking);
  if (!control || !seeking)
    return nullptr;
  return new AudioFading(renderer, control.get(), seeking.get());
}

AudioFading::AudioFading(IBasicAudio* renderer,
                         IMediaControl* control,
                         IMediaSeeking* seeking)
    : renderer_(renderer),
      control_(control),
      seeking_(seeking),
      state_(new FadingState) {}

AudioFading::~AudioFading() = default;

// static
const int* AudioFading::FadeTable() {
  static const int* table = [] {
    static int entries[11];
    for (int i = 0; i <= 10; ++i)
      entries[i] = i == 0    ? kSilence
                   : i == 10 ? 0
                             : LinearToDirectShowVolume(i * 1000);
    return entries;
  }();
  return table;
}

// static
int AudioFading::FadeStep(int current, int target, int* step) {
  const int* table = FadeTable();
  int k = 10;
  for (int i = 0; i < 10; ++i) {
    if (table[i] >= current) {
      k = i;
      break;
    }
  }
  int stride;
  if (*step >= 40) {
    stride = 1;
  } else if (*step >= 4) {
    stride = 40 / *step;
    *step = 40;
  } else {
    return target;
  }
  if (target > current) {
    if (k + stride < 10 && table[k + stride] < target)
      return table[k + stride];
    return target;
  }
  if (k - stride > 1 && table[k - stride] > target)
    return table[k - stride];
  return target;
}

// static
void AudioFading::StopFadingThread() {
  FadingThread::GetInstance()->Stop();
}

// static
void AudioFading::PostToFadingThreadForTesting(std::function<void()> done) {
  FadingThread::GetInstance()->PostTask(new FunctionTask(std::move(done)));
}

void AudioFading::Supersede(int flags) {
  state_->set_flags(flags);
  state_ = new FadingState;
}

AudioFading::Action AudioFading::GraphAction(bool stop) {
  // A stop revokes the pauses before it; a pause lets an earlier pause land,
  // as it asks for the same.
  const int number = stop ? graph_actions_.Revoke() : graph_actions_.Current();
  scoped_refptr<AudioFading> self(this);
  return [self, number, stop] {
    self->graph_actions_.RunUnlessRevoked(number, [&self, stop] {
      if (stop)
        self->control_->Stop();
      else
        self->control_->Pause();
    });
  };
}

void AudioFading::PostFade(int target,
                           const Action& first,
                           const scoped_refptr<FadingState>& state,
                           const Action& second,
                           int step) {
  FadingThread::GetInstance()->PostTask(NewRunnableMethod(
      this, &AudioFading::FadeTask, target, 1, first, state, second, step));
}

void AudioFading::Run() {
  if (!enabled_)
    return;
  // The caller runs the graph next; a pause still to come from an earlier
  // fade would stop the sound under a player that believes it plays.
  graph_actions_.Revoke();
  // A volume setting still queued (the opened file's, on a fading thread
  // that has only just started) would land on the fade-in's silence and
  // leave the fade nothing to do; the fade-in goes to that volume anyway.
  volume_settings_.Revoke();
  renderer_->put_Volume(kSilence);
  Supersede(FadingState::kCancelled | FadingState::kSeekAllowed);
  // A seek still waiting for its fade-out moves now: left to the fade's
  // next step, the graph would play a step's worth from the old position.
  if (pending_seek_)
    pending_seek_->MoveOnce(seeking_.get());
  // The first step is made here, before the graph runs: from the fading
  // thread it came as late as a loaded machine ran that thread, and the
  // start played silent until then. The next comes a step later.
  const int target = target_volume_;
  int step = fade_in_step_;
  const int first = FadeStep(kSilence, target, &step);
  renderer_->put_Volume(first);
  if (first == target)
    return;
  // Owned here until the fading thread takes it (dropped with the task
  // if the thread is stopping).
  auto later = std::make_shared<std::unique_ptr<Task>>(
      NewRunnableMethod(this, &AudioFading::FadeTask, target, first, Action(),
                        state_, Action(), step));
  FadingThread::GetInstance()->PostTask(new FunctionTask(
      [later, step] { PostStepLater(later->release(), step); }));
}

void AudioFading::Pause() {
  if (!enabled_)
    return;
  Supersede(FadingState::kCancelled | FadingState::kSeekAllowed);
  PostFade(kSilence, GraphAction(false), state_, nullptr, fade_out_step_);
}

void AudioFading::Stop() {
  if (!enabled_)
    return;
  LONGLONG current = 0, stop = 0;
  if (SUCCEEDED(seeking_->GetCurrentPosition(&current)) &&
      SUCCEEDED(seeking_->GetStopPosition(&stop)) && current >= stop) {
    graph_actions_.Revoke();
    control_->Stop();
    return;
  }
  Supersede(FadingState::kCancelled | FadingState::kSeekAllowed);
  PostFade(kSilence, GraphAction(true), state_, nullptr, fade_out_step_);
}

void AudioFading::SetPosition(int64_t position) {
  if (!enabled_)
    return;
  Supersede(FadingState::kCancelled | FadingState::kCompleteWhenCancelled);
  ++pending_seeks_;
  pending_seek_position_ = position;
  scoped_refptr<AudioFading> self(this);
  scoped_refptr<FadingState> state = state_;
  auto pending = std::make_shared<PendingSeek>(position);
  pending_seek_ = pending;
  Action seek = [self, state, pending] {
    if (state->has(FadingState::kSeekAllowed))
      pending->MoveOnce(self->seeking_.get());
    --self->pending_seeks_;
  };
  Action fade_in = [self, state] {
    self->PostFade(self->target_volume_, nullptr, state, nullptr,
                   self->fade_in_step_);
  };
  PostFade(kSilence, fade_in, state, seek, fade_out_step_);
}

void AudioFading::SetVolume(int volume) {
  if (!enabled_)
    return;
  target_volume_ = volume;
  state_->add_flags(FadingState::kCancelled);
  state_ = new FadingState;
  const int number = volume_settings_.Current();
  scoped_refptr<AudioFading> self(this);
  FadingThread::GetInstance()->PostTask(
      new FunctionTask([self, number, volume] {
        self->volume_settings_.RunUnlessRevoked(
            number, [&self, volume] { self->renderer_->put_Volume(volume); });
      }));
}

void AudioFading::FadeTask(int target,
                           int previous,
                           Action first,
                           scoped_refptr<FadingState> state,
                           Action second,
                           int step) {
  if (state->has(FadingState::kCancelled)) {
    if (state->has(FadingState::kCompleteWhenCancelled) && first)
      first();
    if (second)
      second();
    return;
  }
  LONG current = 0;
  if (SUCCEEDED(renderer_->get_Volume(&current))) {
    int next = FadeStep(current, target, &step);
    if (next == previous)
      next = FadeStep(next, target, &step);
    if (next != target) {
      renderer_->put_Volume(next);
      PostStepLater(NewRunnableMethod(this, &AudioFading::FadeTask, target,
                                      next, first, state, second, step),
                    step);
      return;
    }
  }
  renderer_->put_Volume(target);
  if (second)
    second();
  if (first)
    first();
}
