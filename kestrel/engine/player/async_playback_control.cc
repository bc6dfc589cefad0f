/*
 * Plays one medium at a time through a filter graph that is driven on a thread of its own, so
 * callers need not wait for it. Public methods post functions to that thread, where the methods
 * ending in Task work the graph, the timers and the event window; states and progress go back
 * through signals tagged with the open's cookie. An open leaves the graph paused, a play runs it,
 * and a stop, the end or an error resets it. Locks guard what other threads also read. Start()
 * launches the thread and Shutdown() ends the work in order.
 */
#include "kestrel/engine/player/async_playback_control.h"

#include <math.h>

#include <algorithm>
#include <utility>

#include "base/start_trace.h"
#include "kestrel/engine/player/conversion_helpers.h"
#include "kestrel/engine/player/error_modules.h"
#include "kestrel/engine/player/open_request.h"
#include "kestrel/engine/player/playback_control.h"
#include "kestrel/engine/player/progress_schedule.h"
#include "kestrel/engine/player/volume_notify.h"
#include "kestrel/foundation/com_query.h"
#include "kestrel/foundation/function_task.h"
#include "kestrel/media/media_source.h"
#include "platform/audio/audio_output_factory.h"
#include "platform/kernel.h"

namespace {

// Event code handled like the abort events.
constexpr LONG kDeviceEventCode = 513;

ComPtr<IPin> FirstOutputPin(IBaseFilter* filter) {
  IEnumPins* pins = nullptr;
  if (FAILED(filter->EnumPins(&pins)) || !pins)
    return nullptr;
  // The false argument takes over the reference the call returned without adding one, so it is
  // released on every way out of this function.
  ComPtr<IEnumPins> holder(pins, false);
  IPin* pin = nullptr;
  while (pins->Next(1, &pin, nullptr) == S_OK) {
    // Next() hands out a referenced pin each time; the holder releases the ones that are passed
    // over.
    ComPtr<IPin> candidate(pin, false);
    PIN_DIRECTION direction;
    if (SUCCEEDED(candidate->QueryDirection(&direction)) &&
        direction == PINDIR_OUTPUT) {
      return candidate;
    }
  }
  return nullptr;
}

}  // namespace

AsyncPlaybackControl::AsyncPlaybackControl(
    const StateSignal::slot_type& state_handler,
    const NotificationSignal::slot_type& notify_handler)
    : thread_("PlaybackControl"),
      graph_control_(new PlaybackControl),
      volume_notify_(new VolumeNotify) {
  state_signal_.connect(state_handler);
  notification_signal_.connect(notify_handler);
}

// The thread is joined first, because posted functions hold this object by plain pointer and must
// not run while the members below are taken down.
AsyncPlaybackControl::~AsyncPlaybackControl() {
  thread_.Stop();
  volume_notify_.reset();
  event_window_.reset();
  progress_timer_.Stop();
  buffering_timer_.Stop();
}

HRESULT AsyncPlaybackControl::NonDelegatingQueryInterface(REFIID iid,
                                                          void** out) {
  return velk::Unknown::NonDelegatingQueryInterface(iid, out);
}

void AsyncPlaybackControl::PostTask(Task* task) {
  // Kept by the thread until its loop exists; deleted once it is gone.
  thread_.PostTask(FROM_HERE, task);
}

// Takes ownership of |task|. Unlike PostTask() it needs a running loop, and without one it deletes
// the task so that it does not leak.
void AsyncPlaybackControl::PostDelayedTask(Task* task, int64_t delay_ms) {
  MessageLoop* loop = thread_.message_loop();
  if (!loop) {
    delete task;
    return;
  }
  loop->PostDelayedTask(FROM_HERE, task, delay_ms);
}

void AsyncPlaybackControl::PostFunction(std::function<void()> function) {
  // The thread is joined before this object goes, so the functions may
  // hold it by plain pointer.
  PostTask(new FunctionTask(std::move(function)));
}

void AsyncPlaybackControl::Start() {
  // The checker was bound to the constructing thread; once detached it binds to the first thread
  // that checks it, which is the playback thread running the tasks.
  task_thread_checker_.DetachFromThread();
  // The thread makes its loop and window while the host goes on to open
  // a file: what is posted meanwhile waits for the loop.
  thread_.StartWithoutWaiting(
      base::Thread::Options(MessageLoop::TYPE_UI, /*stack_size=*/0));
  // Posted first, so COM is ready on the thread before any later function touches a filter.
  // Shutdown() posts the matching CoUninitialize().
  PostFunction([] { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); });
  // The output's mixer is not reset to full here: on this system it is
  // the whole card's control, not this process's alone.
  // The output is readied while the host makes its window, so the first
  // open's renderer does not wait for the sound server to answer.
  PostFunction([] { platform::audio::PrepareAudioOutput(); });
  // The function carries its own reference, so the object lives until the call has run, whatever
  // becomes of the member.
  ComPtr<VolumeNotify> notify = volume_notify_;
  PostFunction([notify] { notify->Start(); });
  volume_notify_->ConnectVolumeChanged([this](int old_volume, int new_volume) {
    OnSystemVolumeNotify(old_volume, new_volume);
  });
}

void AsyncPlaybackControl::Shutdown() {
  ComPtr<VolumeNotify> notify = volume_notify_;
  // The order of these posts is the order of teardown: the watch stops, the graph is stopped and
  // then released, and only then is COM closed, since releasing filters still needs it. Joining
  // the thread comes after all of them.
  PostFunction([notify] { notify->Stop(); });
  Stop();
  PostFunction([this] { DropGraphControl(); });
  PostFunction([] { CoUninitialize(); });
  thread_.Stop();
  // A volume watch that never ran on the thread ends here.
  volume_notify_->Stop();
}

void AsyncPlaybackControl::DropGraphControl() {
  // Declared outside the locked block, so if this is the last reference the graph control is
  // destroyed after info_lock_ is free. Tasks that run later find graph_control_ null and return
  // early.
  scoped_refptr<PlaybackControl> control;
  {
    base::AutoLock lock(info_lock_);
    control.swap(graph_control_);
  }
}

// static
int AsyncPlaybackControl::EffectiveTrack(AudioTrackType track,
                                         const int* hint) {
  // Until a hint has been given, the chosen track is ignored and 0 is used.
  if (!hint)
    return 0;
  if (*hint != 1)
    return track;
  // A hint of 1 swaps the choice: track 1 becomes 0, and any other track becomes 1. With any other
  // hint the track goes through unchanged.
  return track == 1 ? 0 : 1;
}

// Runs on the caller's thread and uses the first input the request has, in the order path, host
// stream, byte stream, ready-made source. Returns null when no filter can be made or its first
// output pin has no ISourceStream; OpenTask() then fails the open with E_POINTER.
ComPtr<IBaseFilter> AsyncPlaybackControl::CreateSourceFilter(
    OpenRequest* request) {
  ComPtr<IUnknown> made;
  IBaseFilter* filter = nullptr;
  if (!request->path.empty()) {
    if (SUCCEEDED(CreateMediaSourceForPath(request->path.c_str(), &filter)))
      made = ComPtr<IUnknown>(filter, false);
  } else if (request->host_stream) {
    if (SUCCEEDED(
            CreateLegacyP2PMediaSource(request->host_stream.get(), &filter))) {
      made = ComPtr<IUnknown>(filter, false);
    }
  } else if (request->byte_stream) {
    if (SUCCEEDED(
            CreateStreamMediaSource(request->byte_stream.get(), &filter))) {
      made = ComPtr<IUnknown>(filter, false);
    }
  } else {
    made = request->ready_source;
  }
  ComPtr<IBaseFilter> source =
      ComQuery<IBaseFilter>(made.get(), IID_IBaseFilter);
  if (!source)
    return nullptr;
  ComPtr<IPin> pin = FirstOutputPin(source.get());
  ComPtr<ISourceStream> stream =
      ComQuery<ISourceStream>(pin.get(), IID_ISourceStream);
  if (!stream)
    return nullptr;
  // Kept so that Stop() can flush the source from the caller's thread. It is replaced as soon as
  // the open is asked for, before OpenTask() has run.
  base::AutoLock lock(source_lock_);
  source_stream_ = stream;
  return source;
}

void AsyncPlaybackControl::Open(OpenRequest* request) {
  ComPtr<IBaseFilter> source = CreateSourceFilter(request);
  // Counted before the post so that a waiting OpenTask() can tell that newer opens follow. With
  // three queued, the first two bring the count to 2 and 1 and return, and the third reaches 0 and
  // builds its graph.
  ++pending_opens_;
  // Copied out because the function runs later and does not keep |request| alive.
  const int64_t start = request->start_time;
  const int64_t end = request->end_time;
  const int cookie = request->cookie;
  PostFunction([this, source, start, end, cookie] {
    OpenTask(source, start, end, cookie);
  });
}

void AsyncPlaybackControl::Stop() {
  ComPtr<ISourceStream> stream;
  {
    base::AutoLock lock(source_lock_);
    // Taken out under the lock and flushed outside it, so a second Stop() does not flush the same
    // stream again. The empty member also tells BufferingBeginTask() that no source is playing.
    stream.swap(source_stream_);
  }
  // A read blocked inside the graph returns, so the stop task can run.
  if (stream)
    stream->BeginFlush();
  PostFunction([this] { StopTask(); });
}

void AsyncPlaybackControl::Seek(int64_t position) {
  // The open's start time is added on the thread, after any open posted
  // before this seek has stored it.
  PostFunction([this, position] { SeekTask(position); });
}

void AsyncPlaybackControl::Play() {
  base::MarkStartStageOnce("core_play_asked");
  PostFunction([this] { PlayTask(); });
}

void AsyncPlaybackControl::Pause() {
  PostFunction([this] { PauseTask(); });
}

// The volume is stored even while muted, so that unmuting restores the latest one, but nothing is
// signalled or sent to the renderer until then.
void AsyncPlaybackControl::SetVolume(int volume) {
  volume_ = volume;
  if (mute_)
    return;
  volume_signal_(volume);
  // The host's scale may go above 100 while the renderer's share stops there: a volume of 150 is
  // signalled as 150 and sent as 100.
  const int renderer = std::min(volume, 100);
  PostFunction([this, renderer] {
    if (graph_control_)
      graph_control_->SetVolume(renderer);
  });
}

void AsyncPlaybackControl::SetMute(bool mute) {
  // Unmuting goes back to the stored volume: with 80 stored, muting sends 0 and unmuting sends 80.
  const int value = mute ? 0 : volume_.load();
  mute_ = mute;
  volume_signal_(value);
  const int renderer = std::min(value, 100);
  PostFunction([this, renderer] {
    if (graph_control_)
      graph_control_->SetVolume(renderer);
  });
}

void AsyncPlaybackControl::SetBalance(int balance) {
  // Stored as well as posted, since OpenTask() applies it again to each newly opened graph.
  balance_ = balance;
  PostFunction([this, balance] {
    if (graph_control_)
      graph_control_->SetBalance(balance);
  });
}

void AsyncPlaybackControl::SetAudioTrack(AudioTrackType track) {
  audio_track_ = track;
  // Resolved here with the hint as it stands now. The bare choice is kept in audio_track_, so
  // OpenTask() can resolve it again with a newer hint.
  int effective;
  {
    base::AutoLock lock(hint_lock_);
    effective = EffectiveTrack(track, channel_hint_.get());
  }
  PostFunction([this, effective] {
    if (graph_control_)
      graph_control_->SelectAudioTrack(effective);
  });
}

void AsyncPlaybackControl::SetChannelHint(int hint) {
  // Only stores the hint; it takes effect with the next SetAudioTrack() or open. The lock keeps
  // the old value from being deleted while the playback thread reads it.
  base::AutoLock lock(hint_lock_);
  channel_hint_.reset(new int(hint));
}

void AsyncPlaybackControl::SetFadeTimes(int fade_in, int fade_out) {
  PostFunction([this, fade_in, fade_out] {
    if (graph_control_)
      graph_control_->SetFadeTimes(fade_in, fade_out);
  });
}

void AsyncPlaybackControl::SetFadeEnabled(bool on) {
  fade_enabled_ = on;
  PostFunction([this, on] {
    if (graph_control_)
      graph_control_->SetFadeEnabled(on);
  });
}

// The pointer is later cast straight to IMediaErrorListener, without a query, so |listener| must
// be that interface of the object. Null turns the notices off.
void AsyncPlaybackControl::SetErrorListener(IUnknown* listener) {
  base::AutoLock lock(listener_lock_);
  error_listener_ = listener;
}

// Answers with the value stored by the last progress tick, so the caller never reaches into the
// splitter. It is 0 from the start of an open until a tick stores one.
int64_t AsyncPlaybackControl::GetBufferedTime() {
  base::AutoLock lock(buffered_lock_);
  return buffered_span_;
}

// With an end set, the file's length does not matter: start 60 s and end 240 s give 180 s. Without
// one, a 300 s file from 60 s gives 240 s, and a file duration below the start gives 0 instead of
// a negative length.
int64_t AsyncPlaybackControl::TrackDuration(int64_t file_duration) const {
  if (end_time_ > 0)
    return end_time_ - start_time_;
  return std::max<int64_t>(file_duration - start_time_, 0);
}

void AsyncPlaybackControl::GetMediaInfo(CoreMediaInfo* out) {
  // Held for the whole call, so the playback thread can neither drop the graph control nor swap
  // out the buffering control and the track's times while they are read.
  base::AutoLock lock(info_lock_);
  if (graph_control_)
    graph_control_->GetMediaInfo(out);
  if (end_time_ > 0)
    out->duration = TrackDuration(out->duration);
  else if (buffering_control_)
    out->duration = buffering_control_->GetDuration();
}

void AsyncPlaybackControl::RelaySpectrum(const void* data, int count) {
  spectrum_signal_(current_cookie_, data, count);
}

boost::signals2::connection AsyncPlaybackControl::ConnectSpectrum(
    const SpectrumSignal::slot_type& slot) {
  return spectrum_signal_.connect(slot);
}

boost::signals2::connection AsyncPlaybackControl::ConnectVolume(
    const VolumeSignal::slot_type& slot) {
  return volume_signal_.connect(slot);
}

STDMETHODIMP AsyncPlaybackControl::OnBufferingBegin() {
  // Only posts, so the graph is paused on the playback thread and not inside the splitter's own
  // call.
  PostFunction([this] { BufferingBeginTask(); });
  return S_OK;
}

STDMETHODIMP AsyncPlaybackControl::OnBufferingEnd() {
  PostFunction([this] { BufferingEndTask(); });
  return S_OK;
}

void AsyncPlaybackControl::ReportError(int cookie,
                                       int index,
                                       int code,
                                       int extra) {
  modularized_error::ErrorEventSource::GetInstance()->Report(
      std::make_shared<async_playback_control_error::MyError>(cookie, index,
                                                              code, extra));
}

void AsyncPlaybackControl::OpenTask(ComPtr<IBaseFilter> source,
                                    int64_t start,
                                    int64_t end,
                                    int cookie) {
  DCHECK_CALLED_ON_VALID_THREAD(task_thread_checker_);
  if (!graph_control_)
    return;
  // Only the newest open builds a graph.
  if (--pending_opens_ != 0)
    return;
  // Set before the first signal, so everything reported from here on, failure included, belongs to
  // this open.
  current_cookie_ = cookie;
  {
    base::AutoLock lock(buffered_lock_);
    buffered_span_ = 0;
  }
  state_signal_(cookie, kCorePlayStateStarted);

  HRESULT hr = E_FAIL;
  bool opened = false;
  try {
    {
      // GetMediaInfo() reads both times from other threads, so they change together under the
      // lock.
      base::AutoLock lock(info_lock_);
      start_time_ = start;
      end_time_ = end;
    }
    // Each medium gets its first duration check on its first tick.
    duration_elapsed_ms_ = kDurationCheckMs;
    // With 0 as the last known duration, the first check reports any other duration, even one
    // equal to the previous medium's.
    last_duration_ = 0;
    abort_recoveries_ = 0;
    base::MarkStartStageOnce("core_graph_building");
    hr = source ? graph_control_->OpenGraph(source.get()) : E_POINTER;
    base::MarkStartStageOnce("core_graph_built");
    // A whole-file open, with start 0 and no end, leaves the graph's positions alone.
    if (SUCCEEDED(hr) && (start != 0 || end > 0)) {
      // A track without an end (the last of a sheet) plays to the end of
      // the file: only a real end moves the stop position.
      if (end > 0)
        hr = graph_control_->SetStopPosition(end);
      if (SUCCEEDED(hr))
        hr = graph_control_->SetPosition(start);
    }
    ComPtr<IMediaEventEx> events;
    if (SUCCEEDED(hr)) {
      FILTER_INFO info = {};
      hr = source->QueryFilterInfo(&info);
      if (SUCCEEDED(hr) && info.pGraph) {
        // QueryFilterInfo() returns the graph with a reference added, which this holder gives
        // back.
        ComPtr<IFilterGraph> graph(info.pGraph, false);
        events = ComQuery<IMediaEventEx>(graph.get(), IID_IMediaEventEx);
      }
      event_window_ = MediaEventWindow::Attach(
          events.get(), [this](LONG code, LONG_PTR p1, LONG_PTR p2) {
            return OnMediaEvent(code, p1, p2);
          });
      // Without the window the end of the medium and device events would go unnoticed, so the open
      // counts as failed.
      if (!event_window_)
        hr = E_FAIL;
    }
    if (SUCCEEDED(hr)) {
      graph_control_->SetFadeEnabled(fade_enabled_);
      ComPtr<IBufferingControl> buffering =
          graph_control_->FindSplitterBufferingControl();
      {
        base::AutoLock lock(info_lock_);
        // The previous splitter holds a bare pointer to this object, so it must be told to forget
        // it before its control is let go.
        if (buffering_control_)
          buffering_control_->SetBufferingEventListener(nullptr);
        buffering_control_ = buffering;
      }
      if (buffering)
        buffering->SetBufferingEventListener(this);
      // What the host set before this graph existed is applied now: a stored volume of 150 becomes
      // 100, and mute gives 0.
      graph_control_->SetVolume(mute_ ? 0 : std::min(volume_.load(), 100));
      graph_control_->SetBalance(balance_);
      int effective;
      {
        base::AutoLock lock(hint_lock_);
        effective = EffectiveTrack(audio_track_, channel_hint_.get());
      }
      graph_control_->SelectAudioTrack(effective);
      base::MarkStartStageOnce("core_opened");
      state_signal_(cookie, kCorePlayStateOpened);
      graph_control_->PauseGraph();
      base::MarkStartStageOnce("core_graph_paused");
      // A Play() made from a handler of the Opened state is only queued, so it runs after this
      // line and its paused_ = false is not overwritten.
      paused_ = true;
      buffering_ = false;
      opened = true;
    }
  } catch (...) {
    // The exception may come after hr already holds success, for instance from a signal handler;
    // the report below needs a failure code.
    if (SUCCEEDED(hr))
      hr = E_FAIL;
    opened = false;
  }
  if (opened)
    return;

  // Comes before StopGraph() so that the timers, the splitter's listener and the event window are
  // gone by the time the graph stops.
  ResetPlaybackState();
  // A graph that could not be readied is no use to a later play.
  graph_control_->StopGraph();
  if (hr == VFW_E_UNKNOWN_FILE_TYPE) {
    ReportError(cookie, async_playback_control_error::kUnrecognizedMedia, hr,
                0);
  } else {
    ReportError(cookie, async_playback_control_error::kGeneralError, hr, 0);
    // Copied under the lock and called outside it, so a listener may call SetErrorListener() from
    // its callback without deadlocking.
    ComPtr<IUnknown> listener;
    {
      base::AutoLock lock(listener_lock_);
      listener = error_listener_;
    }
    if (listener) {
      static_cast<IMediaErrorListener*>(listener.get())
          ->OnOpenFailed(current_cookie_, hr);
    }
  }
  state_signal_(cookie, kCorePlayStateStopped);
}

void AsyncPlaybackControl::PlayTask() {
  DCHECK_CALLED_ON_VALID_THREAD(task_thread_checker_);
  paused_ = false;
  // During a refill the graph stays paused: clearing paused_ is enough, because BufferingEndTask()
  // then runs it. The host is told at once that its request took effect.
  if (buffering_) {
    state_signal_(current_cookie_, kCorePlayStatePlaying);
    return;
  }
  base::MarkStartStageOnce("core_graph_running");
  if (!graph_control_)
    return;
  const HRESULT hr = graph_control_->Run();
  if (SUCCEEDED(hr)) {
    base::MarkStartStageOnce("core_graph_ran");
    state_signal_(current_cookie_, kCorePlayStatePlaying);
    StartProgressTimer();
  } else if (graph_control_->has_graph()) {
    // Without a graph there is nothing to play; a graph that refuses to run
    // would otherwise leave the host waiting for a state that never comes.
    GiveUpMedium(current_cookie_, hr, 0);
  }
}

void AsyncPlaybackControl::PauseTask() {
  DCHECK_CALLED_ON_VALID_THREAD(task_thread_checker_);
  paused_ = true;
  // The refill has already paused the graph, so only the state is signalled; the paused_ flag
  // keeps BufferingEndTask() from running it again.
  if (buffering_) {
    state_signal_(current_cookie_, kCorePlayStatePaused);
  } else if (graph_control_ && SUCCEEDED(graph_control_->Pause())) {
    state_signal_(current_cookie_, kCorePlayStatePaused);
  }
  progress_timer_.Stop();
}

// Needs a non-null graph_control_, which both callers have checked. The error goes out before the
// Stopped state, so the host knows the cause when it sees the stop.
void AsyncPlaybackControl::GiveUpMedium(int cookie, int code, int extra) {
  DCHECK_CALLED_ON_VALID_THREAD(task_thread_checker_);
  ResetPlaybackState();
  graph_control_->StopGraph();
  ReportError(cookie, async_playback_control_error::kGeneralError, code, extra);
  state_signal_(cookie, kCorePlayStateStopped);
}

void AsyncPlaybackControl::StopTask() {
  DCHECK_CALLED_ON_VALID_THREAD(task_thread_checker_);
  ResetPlaybackState();
  if (graph_control_)
    graph_control_->StopGraph();
  state_signal_(current_cookie_, kCorePlayStateStopped);
}

void AsyncPlaybackControl::SeekTask(int64_t relative_position) {
  DCHECK_CALLED_ON_VALID_THREAD(task_thread_checker_);
  if (!graph_control_)
    return;
  const int64_t start = start_time_;
  // Host positions count from the track's start: with a start of 60 s, a seek to 10 s goes to 70 s
  // in the file. The position is then read back and reported as the graph gives it, less the
  // start.
  graph_control_->SetPosition(relative_position + start);
  int64_t current = 0;
  if (SUCCEEDED(graph_control_->GetCurrentPosition(&current))) {
    notification_signal_(current_cookie_, kCorePlayNotificationProgress,
                         current - start);
  }
}

// The shared cleanup for a stop, the end of the medium and failures. It does not stop the graph;
// each caller does that next. The end of -1 and start of 0 stand for a whole file, so
// TrackDuration() then returns the file's own length.
void AsyncPlaybackControl::ResetPlaybackState() {
  DCHECK_CALLED_ON_VALID_THREAD(task_thread_checker_);
  progress_timer_.Stop();
  buffering_timer_.Stop();
  ComPtr<IBufferingControl> buffering;
  {
    base::AutoLock lock(info_lock_);
    buffering.swap(buffering_control_);
    end_time_ = -1;
    start_time_ = 0;
  }
  // The splitter keeps its listener without a reference.
  if (buffering)
    buffering->SetBufferingEventListener(nullptr);
  event_window_.reset();
}

void AsyncPlaybackControl::StartProgressTimer() {
  DCHECK_CALLED_ON_VALID_THREAD(task_thread_checker_);
  progress_period_ms_ = kProgressIntervalMs;
  ArmProgressTimer(kProgressIntervalMs);
}

void AsyncPlaybackControl::ArmProgressTimer(int delay_ms) {
  DCHECK_CALLED_ON_VALID_THREAD(task_thread_checker_);
  // Every tick arms the next one with its own delay, so the pending one is cancelled first and
  // there is at most one tick waiting.
  progress_timer_.Stop();
  progress_timer_.Start(FROM_HERE, base::TimeDelta::FromMilliseconds(delay_ms),
                        this, &AsyncPlaybackControl::UpdateProgress);
}

void AsyncPlaybackControl::SetProgressInterval(int milliseconds) {
  // Clamped before it is posted; the member is written on the playback thread only, where the
  // ticks read it.
  const int interval =
      std::clamp(milliseconds, ICoreProgressPace::kMinProgressIntervalMs,
                 ICoreProgressPace::kMaxProgressIntervalMs);
  PostFunction([this, interval] {
    progress_interval_ms_ = interval;
    PaceProgressTimer();
  });
}

int AsyncPlaybackControl::ProgressPeriodMs() const {
  // Until the position first moves, ticks stay short: they detect playing.
  const bool awaiting_playing = capture_first_position_ || first_position_ >= 0;
  return awaiting_playing ? kProgressIntervalMs : progress_interval_ms_;
}

void AsyncPlaybackControl::PaceProgressTimer() {
  DCHECK_CALLED_ON_VALID_THREAD(task_thread_checker_);
  const int period = ProgressPeriodMs();
  // An unchanged period leaves the waiting tick alone, so repeated calls with the same interval
  // cannot keep pushing it back. A stopped timer is not started here either.
  if (!progress_timer_.IsRunning() || period == progress_period_ms_)
    return;
  progress_period_ms_ = period;
  ArmProgressTimer(period);
}

void AsyncPlaybackControl::UpdateProgress() {
  DCHECK_CALLED_ON_VALID_THREAD(task_thread_checker_);
  int64_t current = 0;
  if (!graph_control_ || FAILED(graph_control_->GetCurrentPosition(&current))) {
    // A position that cannot be read skips this report only; without a new tick, progress would
    // stop for good.
    ArmProgressTimer(progress_period_ms_);
    return;
  }
  if (buffering_control_) {
    const int64_t buffered = buffering_control_->GetBufferedTime();
    base::AutoLock lock(buffered_lock_);
    buffered_span_ = buffered;
  }
  // After a refill, Playing is signalled once the position really moves. If the first tick reads
  // 500, that is stored; another 500 signals nothing; 700 signals Playing and sets first_position_
  // to -1, which ends the wait.
  if (capture_first_position_) {
    first_position_ = current;
    capture_first_position_ = false;
  }
  if (first_position_ >= 0 && current != first_position_) {
    state_signal_(current_cookie_, kCorePlayStatePlaying);
    first_position_ = -1;
  }
  OutputDebugStringA("void AsyncPlaybackControl::UpdateProgress() 1 \n");
  notification_signal_(current_cookie_, kCorePlayNotificationProgress,
                       current - start_time_);
  OutputDebugStringA("void AsyncPlaybackControl::UpdateProgress() 2 \n");
  // Adds up the nominal periods, not measured time. OpenTask() starts the sum at kDurationCheckMs,
  // so the first successful tick already checks the duration.
  duration_elapsed_ms_ += progress_period_ms_;
  if (duration_elapsed_ms_ >= kDurationCheckMs) {
    duration_elapsed_ms_ = 0;
    int64_t duration = 0;
    if (SUCCEEDED(graph_control_->GetDuration(&duration))) {
      duration = TrackDuration(duration);
      // The duration can change while the medium plays, so it is compared at each check and
      // reported only when it differs.
      if (duration != last_duration_) {
        notification_signal_(current_cookie_, kCorePlayNotificationDuration,
                             duration);
      }
      last_duration_ = duration;
    }
  }
  // Worked out again because this tick may have ended the wait for movement, which switches from
  // the short period to the host's interval. The position passed below is in milliseconds:
  // 25,000,000 units become 2500.
  progress_period_ms_ = ProgressPeriodMs();
  // 100 ns units to milliseconds.
  ArmProgressTimer(progress_schedule::NextTickDelayMs(
      progress_period_ms_, (current - start_time_) / 10000));
}

void AsyncPlaybackControl::BufferingBeginTask() {
  DCHECK_CALLED_ON_VALID_THREAD(task_thread_checker_);
  bool have_source;
  {
    base::AutoLock lock(source_lock_);
    // Empty once Stop() has taken the stream, so a late notice from the splitter does not pause a
    // graph that is about to be stopped.
    have_source = source_stream_ != nullptr;
  }
  if (buffering_control_ && have_source && graph_control_) {
    graph_control_->PauseGraph();
    buffering_ = true;
    last_buffering_percentage_ = 0;
    // The position stands still during a refill, so progress ticks give way to the buffering ones
    // until BufferingEndTask() starts them again.
    progress_timer_.Stop();
    buffering_timer_.Stop();
    buffering_timer_.Start(
        FROM_HERE, base::TimeDelta::FromMilliseconds(kBufferingIntervalMs),
        this, &AsyncPlaybackControl::UpdateBuffering);
    capture_first_position_ = true;
    return;
  }
  state_signal_(current_cookie_, kCorePlayStateBufferingDone);
  buffering_ = false;
}

void AsyncPlaybackControl::UpdateBuffering() {
  DCHECK_CALLED_ON_VALID_THREAD(task_thread_checker_);
  if (!buffering_control_) {
    buffering_timer_.Stop();
    return;
  }
  const int64_t read_ahead = buffering_control_->GetReadAheadTime();
  // Without a read-ahead time there is nothing to wait for; the refill is
  // shown as nearly done rather than divided by zero.
  int64_t percentage =
      read_ahead > 0 ? buffering_control_->GetBufferedTime() * 100 / read_ahead
                     : 99;
  // A full buffer is not reported here: the refill ends when the splitter calls OnBufferingEnd(),
  // and the timer keeps ticking until then.
  if (percentage >= 100)
    return;
  // The shown value never goes back within one refill: after 40, a reading of 35 is reported as
  // 40.
  if (percentage < last_buffering_percentage_)
    percentage = last_buffering_percentage_;
  last_buffering_percentage_ = static_cast<int>(percentage);
  notification_signal_(current_cookie_, kCorePlayNotificationBuffering,
                       percentage);
}

void AsyncPlaybackControl::BufferingEndTask() {
  DCHECK_CALLED_ON_VALID_THREAD(task_thread_checker_);
  if (!graph_control_)
    return;
  // The splitter also ends buffering at the end of its stream; a graph
  // that never stopped for buffering must not be run (and faded in) again.
  if (!buffering_ && !paused_)
    return;
  buffering_timer_.Stop();
  // While paused the host only learns that the data is there. With buffering_ cleared below, the
  // next PlayTask() runs the graph itself.
  if (paused_)
    state_signal_(current_cookie_, kCorePlayStateBufferingDone);
  buffering_ = false;
  // A late notice after a stop finds no graph to run; a progress timer
  // started then would tick into the next medium's opened state.
  if (!paused_ && SUCCEEDED(graph_control_->Run()))
    StartProgressTimer();
}

bool AsyncPlaybackControl::OnMediaEvent(LONG code,
                                        LONG_PTR param1,
                                        LONG_PTR param2) {
  DCHECK_CALLED_ON_VALID_THREAD(task_thread_checker_);
  if (!graph_control_)
    return false;
  if (code == EC_COMPLETE) {
    // Drops event_window_, the window whose callback is running, so nothing after this may rely on
    // it.
    ResetPlaybackState();
    graph_control_->StopGraph();
    state_signal_(current_cookie_, kCorePlayStateFinished);
    return false;
  }
  if (code == EC_USERABORT || code == EC_ERRORABORT ||
      code == kDeviceEventCode) {
    // The cookie travels with the posted event, so one that belongs to an earlier medium is
    // recognized and ignored. Posting also keeps the renderer's reconnection out of the event
    // callback.
    const int cookie = current_cookie_;
    PostFunction([this, cookie, code, param1, param2] {
      HandleDeviceEvent(cookie, code, param1, param2, 0);
    });
  }
  return true;
}

void AsyncPlaybackControl::HandleDeviceEvent(int cookie,
                                             LONG code,
                                             LONG_PTR param1,
                                             LONG_PTR param2,
                                             int attempt) {
  DCHECK_CALLED_ON_VALID_THREAD(task_thread_checker_);
  // A stop or the end of the medium closed the graph after the event was
  // queued: there is no device left to recover.
  if (!graph_control_ || !graph_control_->has_graph() ||
      cookie != current_cookie_) {
    return;
  }
  ComPtr<IUnknown> listener_holder;
  {
    base::AutoLock lock(listener_lock_);
    listener_holder = error_listener_;
  }
  IMediaErrorListener* listener =
      static_cast<IMediaErrorListener*>(listener_holder.get());
  // Attempt 0 is the event itself and higher numbers are its retries, so one event is announced
  // and counted once however often the reconnection is tried.
  if (attempt == 0) {
    if (listener)
      listener->OnMediaEvent(cookie, code, param1, param2);
    // A filter that aborts on its data aborts again at the same place:
    // after a few recoveries the medium is given up instead of replayed
    // for ever.
    if (++abort_recoveries_ > kMaxAbortRecoveries) {
      // The event's first parameter serves as the error code when it is not zero, else the event
      // code does.
      GiveUpMedium(cookie, static_cast<int>(param1 ? param1 : code),
                   kSystemErrorOpenFailed);
      return;
    }
  }
  int64_t elapsed = 0;
  bool device_missing = false;
  HRESULT hr =
      graph_control_->ReconnectAudioRenderer(&elapsed, &device_missing);
  // Attempts count from 0, so with a limit of 3 the failure of attempt 2 is the last one, and the
  // device is then treated as missing.
  if (FAILED(hr) && !device_missing && attempt + 1 >= kMaxReconnectAttempts)
    device_missing = true;
  if (device_missing) {
    ResetPlaybackState();
    graph_control_->StopGraph();
    ReportError(cookie, async_playback_control_error::kGeneralError, code,
                kSystemErrorDeviceLost);
    return;
  }
  if (FAILED(hr)) {
    // The retry carries the same cookie and goes through the checks at the top again, so a stop or
    // a newer open in the meantime ends the series.
    PostDelayedTask(
        new FunctionTask([this, cookie, code, param1, param2, attempt] {
          HandleDeviceEvent(cookie, code, param1, param2, attempt + 1);
        }),
        kReconnectRetryMs);
  } else {
    // The reconnected renderer gets the host's volume and balance again, and a medium that was
    // paused is paused once more.
    graph_control_->SetVolume(mute_ ? 0 : std::min(volume_.load(), 100));
    graph_control_->SetBalance(balance_);
    if (paused_)
      graph_control_->Pause();
  }
  // Each of the two notices goes out at most once in a row for the same cookie, so retries and
  // repeated events do not flood the listener.
  if (cookie != device_notice_cookie_) {
    device_notice_cookie_ = cookie;
    if (listener)
      listener->OnDeviceEvent(cookie);
  }
  if (elapsed > 5 * 1000 * 1000 && cookie != lasting_device_notice_cookie_) {
    lasting_device_notice_cookie_ = cookie;
    if (listener)
      listener->OnDeviceEventLasting(cookie);
  }
}

void AsyncPlaybackControl::OnSystemVolumeNotify(int old_volume,
                                                int new_volume) {
  // The reported values are left unused: the task reads the mixer when it runs, so after a burst
  // of notices the current level counts.
  PostFunction([this] { SystemVolumeTask(); });
}

void AsyncPlaybackControl::SystemVolumeTask() {
  DCHECK_CALLED_ON_VALID_THREAD(task_thread_checker_);
  if (!graph_control_)
    return;
  // The output's mixer is what the listener moved; the renderer's own
  // volume never follows it, and during a fade it holds the fade's level,
  // not the listener's. So the mixer is read and compared with the volume
  // the host set.
  int read = 0;
  if (volume_notify_->ReadVolume(&read) && read != volume_.load()) {
    // Stores the level in volume_, so a notice for the same level then compares equal and goes no
    // further. This keeps the two volumes from answering each other endlessly.
    SetVolume(read);
    notification_signal_(current_cookie_, kCorePlayNotificationSystemVolume,
                         read);
  }
}
