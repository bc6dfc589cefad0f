// The engine behind the player object: every playback operation runs as a
// task on the thread "PlaybackControl", which owns the graph (through
// PlaybackControl) and its event window. Opens collapse to the newest one;
// states, progress, duration and buffering go up through signals, errors
// through the error registry.

#ifndef KESTREL_ENGINE_PLAYER_ASYNC_PLAYBACK_CONTROL_H_
#define KESTREL_ENGINE_PLAYER_ASYNC_PLAYBACK_CONTROL_H_

#include <stdint.h>

#include <atomic>
#include <functional>
#include <memory>

#include <boost/signals2/signal.hpp>

#include "base/synchronization/lock.h"
#include "base/threading/se_translated_thread.h"
#include "base/threading/thread_checker.h"
#include "base/timer.h"
#include "kestrel/buffering_interfaces.h"
#include "kestrel/core_player_interfaces.h"
#include "kestrel/engine/player/media_event_window.h"
#include "kestrel/foundation/com_ptr.h"
#include "kestrel/foundation/velk_unknown.h"

class OpenRequest;
class PlaybackControl;
class VolumeNotify;
struct ISourceStream;

class AsyncPlaybackControl : public velk::Unknown,
                             public IBufferingEventListener {
 public:
  using StateSignal = boost::signals2::signal<void(int, int)>;
  using NotificationSignal = boost::signals2::signal<void(int, int, int64_t)>;
  using SpectrumSignal = boost::signals2::signal<void(int, const void*, int)>;
  using VolumeSignal = boost::signals2::signal<void(int)>;

  static constexpr int kProgressIntervalMs = 50;
  static constexpr int kBufferingIntervalMs = 100;
  static constexpr int kDurationCheckTicks = 41;
  // The duration is looked at this often whatever the progress interval.
  static constexpr int kDurationCheckMs =
      kDurationCheckTicks * kProgressIntervalMs;
  // A graph that aborts again after this many recoveries for one open is
  // given up: its decoder or splitter fails on the data, not the device.
  static constexpr int kMaxAbortRecoveries = 3;
  // Renderer rebuilds are retried this often, this far apart, before the
  // device counts as missing.
  static constexpr int kMaxReconnectAttempts = 50;
  static constexpr int kReconnectRetryMs = 100;

  AsyncPlaybackControl(const StateSignal::slot_type& state_handler,
                       const NotificationSignal::slot_type& notify_handler);

  VELK_DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  // Starts the thread and its first tasks.
  void Start();
  // Stops the media, drops the graph and joins the thread.
  void Shutdown();

  // Caller's thread.
  void Open(OpenRequest* request);
  void Stop();
  // |position| relative to the open's start time.
  void Seek(int64_t position);
  void Play();
  void Pause();
  void SetVolume(int volume);
  void SetMute(bool mute);
  void SetBalance(int balance);
  void SetAudioTrack(AudioTrackType track);
  void SetChannelHint(int hint);
  void SetFadeTimes(int fade_in, int fade_out);
  void SetFadeEnabled(bool on);
  // Milliseconds between progress ticks once the playing state went out;
  // clamped as ICoreProgressPace says.
  void SetProgressInterval(int milliseconds);
  void SetErrorListener(IUnknown* listener);
  int64_t GetBufferedTime();
  // Any thread: the current medium's format and duration.
  void GetMediaInfo(CoreMediaInfo* out);

  // Connected to the signal processing manager's spectrum signal.
  void RelaySpectrum(const void* data, int count);

  boost::signals2::connection ConnectSpectrum(
      const SpectrumSignal::slot_type& slot);
  boost::signals2::connection ConnectVolume(
      const VolumeSignal::slot_type& slot);

  // IBufferingEventListener (the splitter's threads).
  STDMETHODIMP OnBufferingBegin() override;
  STDMETHODIMP OnBufferingEnd() override;

  // The effective track for the stored track and channel hint.
  static int EffectiveTrack(AudioTrackType track, const int* hint);

  base::Thread* thread_for_testing() { return &thread_; }

 private:
  ~AsyncPlaybackControl() override;

  void PostTask(Task* task);
  void PostDelayedTask(Task* task, int64_t delay_ms);
  ComPtr<IBaseFilter> CreateSourceFilter(OpenRequest* request);
  // What the medium plays of a file of |file_duration|: a CUE track's own
  // span, the last track (no end) the rest of the file.
  int64_t TrackDuration(int64_t file_duration) const;
  void ReportError(int cookie, int index, int code, int extra);

  // Tasks on the thread.
  void OpenTask(ComPtr<IBaseFilter> source,
                int64_t start,
                int64_t end,
                int cookie);
  // Posts |function| to the thread; dropped once the thread is gone.
  void PostFunction(std::function<void()> function);
  void PlayTask();
  void PauseTask();
  // Drops a medium the graph cannot go on with: reports |code| as a general
  // error and the state stopped.
  void GiveUpMedium(int cookie, int code, int extra);
  void StopTask();
  void SeekTask(int64_t relative_position);
  void ResetPlaybackState();
  void StartProgressTimer();
  // The period the progress ticks should run at now.
  int ProgressPeriodMs() const;
  // Restarts the progress timer when the period it should run at changed.
  void PaceProgressTimer();
  void ArmProgressTimer(int delay_ms);
  void UpdateProgress();
  void BufferingBeginTask();
  void UpdateBuffering();
  void BufferingEndTask();
  bool OnMediaEvent(LONG code, LONG_PTR param1, LONG_PTR param2);
  void HandleDeviceEvent(int cookie,
                         LONG code,
                         LONG_PTR param1,
                         LONG_PTR param2,
                         int attempt);
  void SystemVolumeTask();
  void OnSystemVolumeNotify(int old_volume, int new_volume);
  void DropGraphControl();

  SETranslatedThread thread_;
  scoped_refptr<PlaybackControl> graph_control_;

  StateSignal state_signal_;
  NotificationSignal notification_signal_;
  SpectrumSignal spectrum_signal_;
  VolumeSignal volume_signal_;

  // Armed again by each tick, for when the next one falls.
  base::OneShotTimer<AsyncPlaybackControl> progress_timer_;
  base::RepeatingTimer<AsyncPlaybackControl> buffering_timer_;

  // Lock order: |info_lock_| is held while the graph's locks (through
  // PlaybackControl) and the splitter's lock (through the buffering control)
  // are taken, never the reverse: the splitter's calls into this object only
  // post. Every other lock of this class is a leaf, held only to copy or
  // swap a member.

  // Written on the thread under |info_lock_|, read by GetMediaInfo.
  base::Lock info_lock_;
  ComPtr<IBufferingControl> buffering_control_;
  int64_t start_time_ = 0;
  int64_t end_time_ = -1;

  // Swapped on the caller's thread (open, stop).
  base::Lock source_lock_;
  ComPtr<ISourceStream> source_stream_;

  base::Lock listener_lock_;
  ComPtr<IUnknown> error_listener_;

  std::atomic<int> volume_{100};
  std::atomic<int> balance_{50};
  std::atomic<bool> mute_{false};
  std::atomic<int> audio_track_{0};
  std::atomic<bool> fade_enabled_{false};
  base::Lock hint_lock_;
  std::unique_ptr<int> channel_hint_;

  // Thread state. The tasks' thread is the one Start makes; the checker
  // binds to it with the first task.
  base::ThreadChecker task_thread_checker_;
  bool paused_ = true;
  bool buffering_ = false;
  bool capture_first_position_ = true;
  int last_buffering_percentage_ = 0;
  int64_t first_position_ = -1;
  // Milliseconds of progress ticks since the last duration check.
  int duration_elapsed_ms_ = 0;
  int progress_interval_ms_ = kProgressIntervalMs;
  int progress_period_ms_ = kProgressIntervalMs;
  int64_t last_duration_ = 0;
  int abort_recoveries_ = 0;
  int device_notice_cookie_ = 0;
  int lasting_device_notice_cookie_ = 0;
  MediaEventWindow::Owner event_window_;

  ComPtr<VolumeNotify> volume_notify_;
  std::atomic<int> pending_opens_{0};
  std::atomic<int> current_cookie_{0};

  base::Lock buffered_lock_;
  int64_t buffered_span_ = 0;
};

#endif  // KESTREL_ENGINE_PLAYER_ASYNC_PLAYBACK_CONTROL_H_
