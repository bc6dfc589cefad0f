#include "platform/audio/pulse_output.h"

#include <string.h>

#include <algorithm>

#include "platform/audio/prepared_pulse_connection.h"
#include "platform/start_trace.h"
#include "pulse_library.h"

namespace platform {
namespace audio {

namespace {

// The server's buffer and the period it asks for at a time: each period
// wakes the client library's thread and the writer once, so long periods
// keep playing quiet. A volume change does not wait for them: the sink takes
// back what was not played and writes it again. Pause, flush and seek act on
// the server's queue at once.
constexpr int64_t kPulseBufferMs = 1000;
constexpr int64_t kPulsePeriodMs = 500;
// What the server waits for before it starts playing: less than a period,
// so a sound shorter than one is heard without a drain.
constexpr int64_t kPulseStartMs = 200;
// How often the position is brought up to date from the server while
// playing; the client library interpolates in between.
constexpr std::chrono::seconds kPulseTimingInterval(1);
// What taking back leaves ahead of the position: the server may already
// have mixed it, and the interpolated position runs a little behind.
constexpr int64_t kPulseTakeBackMarginMs = 30;

pa_sample_format_t PulseFormat(SampleType type) {
  switch (type) {
    case SampleType::kUnsigned8:
      return PA_SAMPLE_U8;
    case SampleType::kSigned16:
      return PA_SAMPLE_S16LE;
    case SampleType::kSigned24:
      return PA_SAMPLE_S24LE;
    case SampleType::kSigned32:
      return PA_SAMPLE_S32LE;
    case SampleType::kFloat32:
      return PA_SAMPLE_FLOAT32LE;
  }
  return PA_SAMPLE_S16LE;
}

}  // namespace

// One operation waited for. It lives on the waiting thread's stack, so an
// operation cut short is cancelled before the wait ends (no callback after).
struct PulseOutput::Wait {
  PulseOutput* output;
  bool done = false;
  bool ok = false;
};

PulseOutput::PulseOutput(const std::string& server) : server_(server) {}

PulseOutput::~PulseOutput() {
  Close();
  if (loop_) {
    pa_->pa_threaded_mainloop_stop(loop_);
    pa_->pa_threaded_mainloop_free(loop_);
  }
}

std::string PulseOutput::Name() const {
  return server_.empty() ? "pulse" : "pulse:" + server_;
}

void PulseOutput::OnContextState(pa_context* context, void* self) {
  auto* output = static_cast<PulseOutput*>(self);
  const pa_context_state_t state = output->pa_->pa_context_get_state(context);
  if (!PA_CONTEXT_IS_GOOD(state) && output->stream_)
    output->lost_ = true;
  output->pa_->pa_threaded_mainloop_signal(output->loop_, 0);
}

void PulseOutput::OnStreamState(pa_stream* stream, void* self) {
  auto* output = static_cast<PulseOutput*>(self);
  const pa_stream_state_t state = output->pa_->pa_stream_get_state(stream);
  if (!PA_STREAM_IS_GOOD(state))
    output->lost_ = true;
  output->pa_->pa_threaded_mainloop_signal(output->loop_, 0);
}

void PulseOutput::OnWritable(pa_stream*, size_t, void* self) {
  // The server asked for more: it gets the staged period in this same
  // wake-up, and the writer is woken to stage the next.
  auto* output = static_cast<PulseOutput*>(self);
  output->HandOverLocked();
  output->UpdateTimingLocked(false);
  output->pa_->pa_threaded_mainloop_signal(output->loop_, 0);
}

void PulseOutput::OnStarted(pa_stream*, void*) {
  // The server had what it waits for before it plays, and began.
  PlatformMarkStartStageOnce("sound_server_playing");
}

void PulseOutput::OnOperationDone(pa_stream*, int success, void* wait) {
  auto* waited = static_cast<Wait*>(wait);
  waited->done = true;
  waited->ok = success != 0;
  waited->output->pa_->pa_threaded_mainloop_signal(waited->output->loop_, 0);
}

bool PulseOutput::Open(const PcmFormat& wanted, PcmFormat* accepted) {
  if (!wanted.IsValid())
    return false;
  if (!pa_) {
    pa_ = PulseLibrary::Get();
    if (!pa_) {
      set_open_error(PulseLibrary::LoadError());
      return false;
    }
  }
  // A connection made ahead for this server saves the first open its wait
  // for the server's answer.
  pa_context* prepared = nullptr;
  if (!loop_)
    PreparedPulseConnection::Take(server_, &loop_, &prepared);
  if (!loop_) {
    loop_ = pa_->pa_threaded_mainloop_new();
    if (!loop_ || pa_->pa_threaded_mainloop_start(loop_) < 0) {
      if (loop_)
        pa_->pa_threaded_mainloop_free(loop_);
      loop_ = nullptr;
      set_open_error("the sound server's client thread cannot start");
      return false;
    }
  }
  pa_->pa_threaded_mainloop_lock(loop_);
  bool opened = false;
  if (!context_) {
    opened = ConnectLocked(wanted, prepared);
    if (!opened)
      DisconnectLocked();
  }
  pa_->pa_threaded_mainloop_unlock(loop_);
  if (opened && accepted)
    *accepted = format_;
  return opened;
}

bool PulseOutput::ConnectContextLocked() {
  context_ =
      pa_->pa_context_new(pa_->pa_threaded_mainloop_get_api(loop_), "Qirvo");
  if (!context_) {
    set_open_error("no sound server connection can be made");
    return false;
  }
  pa_->pa_context_set_state_callback(context_, &OnContextState, this);
  if (pa_->pa_context_connect(context_,
                              server_.empty() ? nullptr : server_.c_str(),
                              PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    set_open_error(pa_->pa_strerror(pa_->pa_context_errno(context_)));
    return false;
  }
  return AwaitContextLocked();
}

bool PulseOutput::AwaitContextLocked() {
  for (;;) {
    const pa_context_state_t state = pa_->pa_context_get_state(context_);
    if (state == PA_CONTEXT_READY)
      return true;
    if (!PA_CONTEXT_IS_GOOD(state)) {
      set_open_error(pa_->pa_strerror(pa_->pa_context_errno(context_)));
      return false;
    }
    pa_->pa_threaded_mainloop_wait(loop_);
  }
}

bool PulseOutput::ConnectLocked(const PcmFormat& wanted, pa_context* prepared) {
  if (prepared) {
    lost_ = false;
    context_ = prepared;
    pa_->pa_context_set_state_callback(context_, &OnContextState, this);
    if (AwaitContextLocked() && OpenStreamLocked(wanted))
      return true;
    // Made ahead to a server that has gone since: this open tries again.
    DisconnectLocked();
  }
  lost_ = false;
  return ConnectContextLocked() && OpenStreamLocked(wanted);
}

bool PulseOutput::OpenStreamLocked(const PcmFormat& wanted) {
  PlatformMarkStartStageOnce("sound_server_connected");
  pa_sample_spec spec;
  spec.format = PulseFormat(wanted.sample_type);
  spec.rate = static_cast<uint32_t>(wanted.rate);
  spec.channels = static_cast<uint8_t>(wanted.channels);
  stream_ = pa_->pa_stream_new(context_, "playback", &spec, nullptr);
  if (!stream_) {
    set_open_error(pa_->pa_strerror(pa_->pa_context_errno(context_)));
    return false;
  }
  format_ = wanted;
  frame_bytes_ = static_cast<size_t>(wanted.BytesPerFrame());
  pa_->pa_stream_set_state_callback(stream_, &OnStreamState, this);
  pa_->pa_stream_set_write_callback(stream_, &OnWritable, this);
  pa_->pa_stream_set_started_callback(stream_, &OnStarted, nullptr);
  const auto bytes_of = [this](int64_t ms) {
    return static_cast<uint32_t>(format_.rate * ms / 1000 * frame_bytes_);
  };
  pa_buffer_attr attr;
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.tlength = bytes_of(kPulseBufferMs);
  attr.prebuf = bytes_of(kPulseStartMs);
  attr.minreq = bytes_of(kPulsePeriodMs);
  attr.fragsize = static_cast<uint32_t>(-1);
  // Timing is asked for by hand: the automatic updates cost the client's
  // thread a round trip after every write.
  if (pa_->pa_stream_connect_playback(stream_, nullptr, &attr,
                                      PA_STREAM_INTERPOLATE_TIMING, nullptr,
                                      nullptr) < 0) {
    set_open_error(pa_->pa_strerror(pa_->pa_context_errno(context_)));
    return false;
  }
  for (;;) {
    const pa_stream_state_t state = pa_->pa_stream_get_state(stream_);
    if (state == PA_STREAM_READY)
      break;
    if (!PA_STREAM_IS_GOOD(state)) {
      set_open_error(pa_->pa_strerror(pa_->pa_context_errno(context_)));
      return false;
    }
    pa_->pa_threaded_mainloop_wait(loop_);
  }
  const pa_buffer_attr* got = pa_->pa_stream_get_buffer_attr(stream_);
  const uint32_t tlength = got ? got->tlength : attr.tlength;
  const uint32_t minreq = got ? got->minreq : attr.minreq;
  buffer_frames_ = static_cast<int64_t>(tlength / frame_bytes_);
  period_frames_ = std::max<int64_t>(1, minreq / frame_bytes_);
  staged_.assign(static_cast<size_t>(period_frames_) * frame_bytes_, 0);
  staged_bytes_ = 0;
  seek_back_bytes_ = 0;
  written_ = reported_ = 0;
  paused_ = false;
  timing_asked_ = std::chrono::steady_clock::now();
  return true;
}

void PulseOutput::DisconnectLocked() {
  if (stream_) {
    pa_->pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_->pa_stream_set_started_callback(stream_, nullptr, nullptr);
    pa_->pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_->pa_stream_disconnect(stream_);
    pa_->pa_stream_unref(stream_);
    stream_ = nullptr;
  }
  if (context_) {
    pa_->pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_->pa_context_disconnect(context_);
    pa_->pa_context_unref(context_);
    context_ = nullptr;
  }
  staged_bytes_ = 0;
  pa_->pa_threaded_mainloop_signal(loop_, 0);
}

bool PulseOutput::UsableLocked() const {
  return stream_ && !lost_ &&
         pa_->pa_stream_get_state(stream_) == PA_STREAM_READY;
}

bool PulseOutput::WaitLocked(pa_operation* operation,
                             Wait* wait,
                             int64_t interruptions) {
  if (!operation)
    return false;
  while (!wait->done && UsableLocked() &&
         (interruptions < 0 || interruptions == interruptions_) &&
         pa_->pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
    pa_->pa_threaded_mainloop_wait(loop_);
  }
  if (!wait->done)
    pa_->pa_operation_cancel(operation);
  pa_->pa_operation_unref(operation);
  return wait->done && wait->ok;
}

size_t PulseOutput::CreditLocked() {
  const size_t credit = pa_->pa_stream_writable_size(stream_);
  return credit == static_cast<size_t>(-1) ? 0 : credit;
}

void PulseOutput::HandOverLocked() {
  if (!UsableLocked() || staged_bytes_ == 0)
    return;
  size_t n = std::min(staged_bytes_, CreditLocked());
  n -= n % frame_bytes_;
  if (n == 0)
    return;
  const int64_t offset = -static_cast<int64_t>(seek_back_bytes_);
  if (pa_->pa_stream_write(stream_, staged_.data(), n, nullptr, offset,
                           PA_SEEK_RELATIVE) < 0) {
    lost_ = true;
    return;
  }
  seek_back_bytes_ = 0;
  memmove(staged_.data(), staged_.data() + n, staged_bytes_ - n);
  staged_bytes_ -= n;
  written_ += static_cast<int64_t>(n / frame_bytes_);
}

void PulseOutput::UpdateTimingLocked(bool now_exact) {
  if (!UsableLocked())
    return;
  const auto now = std::chrono::steady_clock::now();
  if (!now_exact && now - timing_asked_ < kPulseTimingInterval)
    return;
  timing_asked_ = now;
  if (!now_exact) {
    pa_operation* operation =
        pa_->pa_stream_update_timing_info(stream_, nullptr, nullptr);
    if (operation)
      pa_->pa_operation_unref(operation);
    return;
  }
  Wait wait{this};
  WaitLocked(
      pa_->pa_stream_update_timing_info(stream_, &OnOperationDone, &wait),
      &wait, -1);
}

int64_t PulseOutput::PlayedLocked() {
  pa_usec_t usec = 0;
  // Paused, the position stands where Pause found it.
  if (stream_ && !paused_ && pa_->pa_stream_get_time(stream_, &usec) == 0) {
    const int64_t frames = static_cast<int64_t>(usec) * format_.rate / 1000000;
    reported_ = std::max(reported_, std::min(frames, written_));
  }
  return reported_;
}

size_t PulseOutput::Write(const void* data, size_t frames) {
  if (!loop_)
    return 0;
  pa_->pa_threaded_mainloop_lock(loop_);
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  const int64_t interruptions = interruptions_;
  size_t done = 0;
  while (done < frames && UsableLocked() && interruptions == interruptions_) {
    const size_t room = staged_.size() - staged_bytes_;
    if (room >= frame_bytes_) {
      const size_t n =
          std::min((frames - done) * frame_bytes_, room - room % frame_bytes_);
      memcpy(staged_.data() + staged_bytes_, bytes + done * frame_bytes_, n);
      staged_bytes_ += n;
      done += n / frame_bytes_;
      // While the server runs low (at the start, after an underrun) the
      // audio goes on at once; otherwise a period at a time.
      if (CreditLocked() > staged_.size())
        HandOverLocked();
      continue;
    }
    if (CreditLocked() >= staged_bytes_) {
      HandOverLocked();
      continue;
    }
    if (nudged_) {
      nudged_ = false;
      break;
    }
    pa_->pa_threaded_mainloop_wait(loop_);
  }
  pa_->pa_threaded_mainloop_unlock(loop_);
  return done;
}

int64_t PulseOutput::TakeBack(int64_t frames) {
  if (!loop_ || frames <= 0)
    return 0;
  pa_->pa_threaded_mainloop_lock(loop_);
  int64_t taken = 0;
  if (UsableLocked()) {
    // The newest frames are still staged here.
    taken = std::min<int64_t>(frames, staged_bytes_ / frame_bytes_);
    staged_bytes_ -= static_cast<size_t>(taken) * frame_bytes_;
    const int64_t margin = format_.rate * kPulseTakeBackMarginMs / 1000;
    const int64_t from_server =
        std::min<int64_t>(frames - taken, written_ - PlayedLocked() - margin);
    if (from_server > 0) {
      seek_back_bytes_ += static_cast<size_t>(from_server) * frame_bytes_;
      written_ -= from_server;
      taken += from_server;
    }
  }
  pa_->pa_threaded_mainloop_unlock(loop_);
  return taken;
}

void PulseOutput::Nudge() {
  if (!loop_)
    return;
  pa_->pa_threaded_mainloop_lock(loop_);
  nudged_ = true;
  pa_->pa_threaded_mainloop_signal(loop_, 0);
  pa_->pa_threaded_mainloop_unlock(loop_);
}

void PulseOutput::Pause() {
  if (!loop_)
    return;
  pa_->pa_threaded_mainloop_lock(loop_);
  if (UsableLocked() && !paused_) {
    paused_ = true;
    Wait wait{this};
    WaitLocked(pa_->pa_stream_cork(stream_, 1, &OnOperationDone, &wait), &wait,
               -1);
    // Asked once stopped: the position stands where the sound stopped.
    UpdateTimingLocked(true);
    paused_ = false;
    PlayedLocked();
    paused_ = true;
  }
  pa_->pa_threaded_mainloop_signal(loop_, 0);
  pa_->pa_threaded_mainloop_unlock(loop_);
}

void PulseOutput::Resume() {
  if (!loop_)
    return;
  pa_->pa_threaded_mainloop_lock(loop_);
  if (UsableLocked() && paused_) {
    paused_ = false;
    Wait wait{this};
    WaitLocked(pa_->pa_stream_cork(stream_, 0, &OnOperationDone, &wait), &wait,
               -1);
  }
  pa_->pa_threaded_mainloop_signal(loop_, 0);
  pa_->pa_threaded_mainloop_unlock(loop_);
}

void PulseOutput::Flush() {
  if (!loop_)
    return;
  pa_->pa_threaded_mainloop_lock(loop_);
  ++interruptions_;
  staged_bytes_ = 0;
  seek_back_bytes_ = 0;
  if (UsableLocked()) {
    // What the server held is dropped: none of it counts as played.
    written_ = PlayedLocked();
    pa_operation* operation = pa_->pa_stream_flush(stream_, nullptr, nullptr);
    if (operation)
      pa_->pa_operation_unref(operation);
  }
  pa_->pa_threaded_mainloop_signal(loop_, 0);
  pa_->pa_threaded_mainloop_unlock(loop_);
}

bool PulseOutput::Drain() {
  if (!loop_)
    return false;
  pa_->pa_threaded_mainloop_lock(loop_);
  const int64_t interruptions = interruptions_;
  while (staged_bytes_ > 0 && UsableLocked() &&
         interruptions == interruptions_) {
    if (CreditLocked() > 0)
      HandOverLocked();
    else
      pa_->pa_threaded_mainloop_wait(loop_);
  }
  bool drained = false;
  if (staged_bytes_ == 0 && UsableLocked() && interruptions == interruptions_) {
    Wait wait{this};
    drained = WaitLocked(pa_->pa_stream_drain(stream_, &OnOperationDone, &wait),
                         &wait, interruptions) &&
              interruptions == interruptions_;
    // Everything written has played.
    if (drained)
      reported_ = std::max(reported_, written_);
  }
  pa_->pa_threaded_mainloop_unlock(loop_);
  return drained && !lost_;
}

int64_t PulseOutput::FramesPlayed() {
  if (!loop_)
    return 0;
  pa_->pa_threaded_mainloop_lock(loop_);
  const int64_t played = PlayedLocked();
  pa_->pa_threaded_mainloop_unlock(loop_);
  return played;
}

int64_t PulseOutput::FramesQueued() {
  if (!loop_)
    return 0;
  pa_->pa_threaded_mainloop_lock(loop_);
  int64_t queued = 0;
  if (stream_) {
    queued =
        written_ - PlayedLocked() +
        static_cast<int64_t>(staged_bytes_ / std::max<size_t>(1, frame_bytes_));
  }
  pa_->pa_threaded_mainloop_unlock(loop_);
  return std::max<int64_t>(0, queued);
}

int64_t PulseOutput::BufferFrames() const {
  if (!loop_)
    return 0;
  pa_->pa_threaded_mainloop_lock(loop_);
  const int64_t frames = buffer_frames_ + period_frames_;
  pa_->pa_threaded_mainloop_unlock(loop_);
  return frames;
}

void PulseOutput::Close() {
  if (!loop_)
    return;
  pa_->pa_threaded_mainloop_lock(loop_);
  ++interruptions_;
  if (stream_)
    PlayedLocked();
  DisconnectLocked();
  pa_->pa_threaded_mainloop_unlock(loop_);
}

}  // namespace audio
}  // namespace platform
