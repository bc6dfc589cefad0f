// Fades of the DirectSound renderer's volume around run, pause, stop and
// seek: run fades in from silence, pause and stop fade out before the graph
// acts, a seek fades out, moves and fades back in. The fades are stepped
// volume changes made by tasks on the process-wide thread "AudioFading",
// but for a run's first step, made before the graph runs.
//
// Each fade runs under a FadingState; a newer operation supersedes the
// current fade by changing its state's flags, which the old fade's tasks see
// at their next step.
//
// The pause or stop at the end of a fade-out is made on the fading thread,
// which may come to it late. A later run or stop on the playback thread
// revokes it, so the graph is always left in the state the playback thread
// asked for last. A run likewise revokes a volume setting still queued, so
// the setting cannot land on the run's silence and skip its fade-in.

#ifndef KESTREL_ENGINE_PLAYER_AUDIO_FADING_H_
#define KESTREL_ENGINE_PLAYER_AUDIO_FADING_H_

#include <stdint.h>

#include <atomic>
#include <functional>
#include <memory>

#include "base/ref_counted.h"
#include "base/task.h"
#include "kestrel/engine/player/pending_seek.h"
#include "kestrel/engine/player/revocable_actions.h"
#include "kestrel/foundation/com_ptr.h"
#include "platform/dshow/dshow.h"

class FadingState : public base::RefCountedThreadSafe<FadingState> {
 public:
  enum Flags {
    kCancelled = 1,
    kCompleteWhenCancelled = 2,
    kSeekAllowed = 4,
  };

  FadingState() = default;

  int flags() const { return flags_; }
  void set_flags(int flags) { flags_ = flags; }
  void add_flags(int flags) { flags_ |= flags; }
  bool has(int flag) const { return (flags_ & flag) != 0; }

 private:
  friend class base::RefCountedThreadSafe<FadingState>;
  ~FadingState() = default;

  std::atomic<int> flags_{kCompleteWhenCancelled | kSeekAllowed};
};

class AudioFading : public base::RefCountedThreadSafe<AudioFading> {
 public:
  static constexpr int kSilence = -10000;
  static constexpr int kInitialStepMs = 10;

  // Null unless |renderer| is a renderer that can fade (it answers
  // IAMDirectSound) inside a graph that answers IMediaControl and
  // IMediaSeeking.
  static scoped_refptr<AudioFading> Create(IBasicAudio* renderer);

  AudioFading(IBasicAudio* renderer,
              IMediaControl* control,
              IMediaSeeking* seeking);

  // Called on the playback thread; each does nothing while not enabled.
  void Run();
  void Pause();
  void Stop();
  void SetPosition(int64_t position);
  void SetVolume(int volume);

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled) { enabled_ = enabled; }
  void set_fade_in_step(int ms) { fade_in_step_ = ms; }
  void set_fade_out_step(int ms) { fade_out_step_ = ms; }
  int fade_in_step() const { return fade_in_step_; }
  int fade_out_step() const { return fade_out_step_; }
  int target_volume() const { return target_volume_; }
  int pending_seeks() const { return pending_seeks_; }
  int64_t pending_seek_position() const { return pending_seek_position_; }

  // The next volume of a fade from |current| toward |target|; |step| (ms)
  // may be raised to the shortest step the table allows.
  static int FadeStep(int current, int target, int* step);
  // Renderer units of the linear levels 0, 1000, ..., 10000.
  static const int* FadeTable();

  // Stops the thread "AudioFading" (tasks still queued are dropped); the
  // next fade starts it again.
  static void StopFadingThread();
  // Runs |done| on the fading thread after the tasks queued before it.
  static void PostToFadingThreadForTesting(std::function<void()> done);
  // Hands each later step of a fade, with its delay in milliseconds, to
  // |post| instead of the fading thread's timer, so a test drives the fade's
  // clock; null restores the timer. |post| owns the task.
  using StepPoster = std::function<void(Task* step, int delay_ms)>;
  static void SetStepPosterForTesting(StepPoster post);

 private:
  friend class base::RefCountedThreadSafe<AudioFading>;
  using Action = std::function<void()>;

  ~AudioFading();

  // Marks the current fade with |flags| and installs a new state.
  void Supersede(int flags);
  // Stops (or pauses) the graph unless revoked since it was made; run on the
  // fading thread at the end of a fade-out.
  Action GraphAction(bool stop);
  void PostFade(int target,
                const Action& first,
                const scoped_refptr<FadingState>& state,
                const Action& second,
                int step);
  void FadeTask(int target,
                int previous,
                Action first,
                scoped_refptr<FadingState> state,
                Action second,
                int step);

  const ComPtr<IBasicAudio> renderer_;
  const ComPtr<IMediaControl> control_;
  const ComPtr<IMediaSeeking> seeking_;
  scoped_refptr<FadingState> state_;
  std::atomic<int> target_volume_{0};
  bool enabled_ = false;
  std::atomic<int> fade_in_step_{kInitialStepMs};
  std::atomic<int> fade_out_step_{kInitialStepMs};
  int64_t pending_seek_position_ = -1;
  std::atomic<int> pending_seeks_{0};
  // The latest seek, moved by its fade's task or by a Run that comes before
  // the fade got there.
  std::shared_ptr<PendingSeek> pending_seek_;
  // The fades' pauses and stops, revoked by a later run or stop.
  RevocableActions graph_actions_;
  // The volume settings queued on the fading thread, revoked by each run.
  RevocableActions volume_settings_;
};

#endif  // KESTREL_ENGINE_PLAYER_AUDIO_FADING_H_
