// The ALSA output against a device paced like a sound server's client: the
// server takes a period once a period has played and only then signals the
// poll descriptor that a period has room. ALSA's null device stands behind
// it for opening and the parameters; the play path is the fake's.

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/audio/alsa_library.h"
#include "platform/audio/alsa_output.h"
#include "support/blocking_call.h"
#include "support/poll.h"
#include "support/thread_wakeups.h"

namespace platform {
namespace audio {
namespace {

class PacedAlsaDevice {
 public:
  PacedAlsaDevice() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    current_ = this;
  }
  ~PacedAlsaDevice() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    ticked_.notify_all();
    if (server_.joinable())
      server_.join();
    close(fd_);
    current_ = nullptr;
  }

  // ALSA with the play path replaced; null without the library.
  const AlsaLibrary* Library() {
    const AlsaLibrary* real = AlsaLibrary::Get();
    if (!real)
      return nullptr;
    library_ = *real;
    library_.snd_pcm_hw_params_can_pause = [](const snd_pcm_hw_params_t*) {
      return 1;
    };
    library_.snd_pcm_hw_params = [](snd_pcm_t* pcm, snd_pcm_hw_params_t* hw) {
      const int err = AlsaLibrary::Get()->snd_pcm_hw_params(pcm, hw);
      snd_pcm_uframes_t buffer = 0, period = 0;
      AlsaLibrary::Get()->snd_pcm_hw_params_get_buffer_size(hw, &buffer);
      AlsaLibrary::Get()->snd_pcm_hw_params_get_period_size(hw, &period,
                                                            nullptr);
      current_->Configure(buffer, period);
      return err;
    };
    library_.snd_pcm_state = [](snd_pcm_t*) { return current_->State(); };
    library_.snd_pcm_avail_update = [](snd_pcm_t*) {
      return current_->Avail();
    };
    library_.snd_pcm_writei = [](snd_pcm_t*, const void*,
                                 snd_pcm_uframes_t frames) {
      return current_->Take(static_cast<int64_t>(frames));
    };
    library_.snd_pcm_delay = [](snd_pcm_t*, snd_pcm_sframes_t* delay) {
      *delay = current_->Queued();
      ++current_->delays_;
      return 0;
    };
    library_.snd_pcm_rewindable = [](snd_pcm_t*) {
      return static_cast<snd_pcm_sframes_t>(current_->Queued());
    };
    library_.snd_pcm_rewind = [](snd_pcm_t*, snd_pcm_uframes_t frames) {
      return current_->Rewind(static_cast<int64_t>(frames));
    };
    library_.snd_pcm_start = [](snd_pcm_t*) {
      return current_->SetState(SND_PCM_STATE_RUNNING);
    };
    library_.snd_pcm_pause = [](snd_pcm_t*, int on) {
      return current_->SetState(on ? SND_PCM_STATE_PAUSED
                                   : SND_PCM_STATE_RUNNING);
    };
    library_.snd_pcm_drop = [](snd_pcm_t*) { return current_->Drop(); };
    library_.snd_pcm_prepare = [](snd_pcm_t*) {
      return current_->SetState(SND_PCM_STATE_PREPARED);
    };
    library_.snd_pcm_poll_descriptors_count = [](snd_pcm_t*) { return 1; };
    library_.snd_pcm_poll_descriptors = [](snd_pcm_t*, struct pollfd* fds,
                                           unsigned) {
      fds[0] = {current_->fd_, POLLIN, 0};
      return 1;
    };
    library_.snd_pcm_poll_descriptors_revents =
        [](snd_pcm_t*, struct pollfd*, unsigned, unsigned short* revents) {
          *revents = current_->Avail() >= current_->period_ ? POLLOUT : 0;
          return 0;
        };
    return &library_;
  }

  int64_t period() const { return period_; }
  int64_t buffer() const { return buffer_; }
  // The sizes of the writes the device took, in order.
  std::vector<int64_t> writes() {
    std::lock_guard<std::mutex> lock(mu_);
    return writes_;
  }
  int64_t taken() {
    std::lock_guard<std::mutex> lock(mu_);
    return taken_;
  }
  int64_t played() {
    std::lock_guard<std::mutex> lock(mu_);
    return played_;
  }
  // How often the device was asked for its delay.
  int delays() const { return delays_.load(); }
  // Whether thread |tid| asked the device for room.
  bool AskedForRoomBy(pid_t tid) {
    std::lock_guard<std::mutex> lock(mu_);
    return askers_.count(tid) > 0;
  }

 private:
  void Configure(snd_pcm_uframes_t buffer, snd_pcm_uframes_t period) {
    std::lock_guard<std::mutex> lock(mu_);
    buffer_ = static_cast<int64_t>(buffer);
    period_ = static_cast<int64_t>(period);
    period_time_ = std::chrono::microseconds(period_ * 1000000 / 44100);
  }
  snd_pcm_state_t State() {
    std::lock_guard<std::mutex> lock(mu_);
    return state_;
  }
  int SetState(snd_pcm_state_t state) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      state_ = state;
      if (state == SND_PCM_STATE_RUNNING && !server_.joinable())
        server_ = std::thread([this] { Serve(); });
    }
    ticked_.notify_all();
    return 0;
  }
  int Drop() {
    std::lock_guard<std::mutex> lock(mu_);
    played_ = written_;
    state_ = SND_PCM_STATE_SETUP;
    return 0;
  }
  snd_pcm_sframes_t Avail() {
    std::lock_guard<std::mutex> lock(mu_);
    askers_.insert(test_support::KernelThreadId());
    const int64_t avail = buffer_ - (written_ - played_);
    // The signal holds only while a period has room.
    if (avail < period_) {
      uint64_t count;
      while (read(fd_, &count, sizeof(count)) > 0) {
      }
    }
    return avail;
  }
  snd_pcm_sframes_t Take(int64_t frames) {
    std::lock_guard<std::mutex> lock(mu_);
    const int64_t n = std::min(frames, buffer_ - (written_ - played_));
    if (n <= 0)
      return -EAGAIN;
    written_ += n;
    taken_ += n;
    writes_.push_back(n);
    return n;
  }
  int64_t Queued() {
    std::lock_guard<std::mutex> lock(mu_);
    return written_ - played_;
  }
  snd_pcm_sframes_t Rewind(int64_t frames) {
    std::lock_guard<std::mutex> lock(mu_);
    const int64_t n = std::min(frames, written_ - played_);
    written_ -= n;
    taken_ -= n;
    return n;
  }
  // The server: a period played per period of time while running.
  void Serve() {
    std::unique_lock<std::mutex> lock(mu_);
    while (!stop_) {
      if (state_ != SND_PCM_STATE_RUNNING) {
        ticked_.wait(lock);
        continue;
      }
      ticked_.wait_for(lock, period_time_);
      if (stop_ || state_ != SND_PCM_STATE_RUNNING)
        continue;
      played_ = std::min(written_, played_ + period_);
      if (buffer_ - (written_ - played_) >= period_) {
        const uint64_t one = 1;
        ASSERT_EQ(static_cast<ssize_t>(sizeof(one)),
                  write(fd_, &one, sizeof(one)));
      }
    }
  }

  static PacedAlsaDevice* current_;
  const int fd_;
  AlsaLibrary library_;
  std::mutex mu_;
  std::condition_variable ticked_;
  std::thread server_;
  bool stop_ = false;
  snd_pcm_state_t state_ = SND_PCM_STATE_PREPARED;
  int64_t buffer_ = 0;
  int64_t period_ = 0;
  std::chrono::microseconds period_time_{100000};
  int64_t written_ = 0;
  int64_t played_ = 0;
  int64_t taken_ = 0;
  std::vector<int64_t> writes_;
  std::set<pid_t> askers_;
  std::atomic<int> delays_{0};
};

PacedAlsaDevice* PacedAlsaDevice::current_ = nullptr;

constexpr PcmFormat kStereo16{SampleType::kSigned16, 2, 44100, 0};
// What a splitter's filters hand the renderer: a thirtieth of a second.
constexpr size_t kPieceFrames = 1470;

// Writes |frames| silent frames in one call on a thread of its own, to be
// found waiting for room. Asleep alone does not show it: the thread may
// sleep before the call has begun, and a flush or a nudge then comes before
// the call it means to end.
class BlockedWrite {
 public:
  BlockedWrite(AlsaOutput* output, PacedAlsaDevice* device, size_t frames)
      : device_(device),
        data_(frames * 4),
        call_(
            [this, output, frames] {
              return static_cast<int64_t>(output->Write(data_.data(), frames));
            },
            [output] { output->Close(); }) {}

  // Whether the write asked the device for room and went to sleep.
  bool Waiting() const {
    const pid_t tid = call_.tid();
    return tid && device_->AskedForRoomBy(tid) && call_.Asleep();
  }
  pid_t tid() const { return call_.tid(); }
  // The frames the write took; a write that did not end is ended by
  // closing the output, and a failure.
  size_t Join() {
    int64_t written = -1;
    EXPECT_TRUE(call_.Await(&written)) << "the write went on waiting";
    return static_cast<size_t>(written);
  }

 private:
  PacedAlsaDevice* const device_;
  const std::vector<uint8_t> data_;
  test_support::BlockingCall call_;
};

// Writes |frames| frames in pieces; false when a write was cut short.
bool WriteInPieces(AlsaOutput* output, int64_t frames) {
  std::vector<uint8_t> piece(kPieceFrames * 4);
  for (int64_t done = 0; done < frames;) {
    const size_t n =
        static_cast<size_t>(std::min<int64_t>(kPieceFrames, frames - done));
    if (output->Write(piece.data(), n) != n)
      return false;
    done += static_cast<int64_t>(n);
  }
  return true;
}

TEST(AlsaOutputPacingTest, SmallPiecesReachTheDeviceAPeriodAtATime) {
  PacedAlsaDevice device;
  const AlsaLibrary* library = device.Library();
  AlsaOutput output("null", library);
  if (!library || !output.Open(kStereo16, nullptr))
    GTEST_SKIP() << "ALSA's null device cannot be opened here";
  const int64_t period = device.period();
  ASSERT_GT(period, static_cast<int64_t>(kPieceFrames));
  ASSERT_GE(output.BufferFrames(), device.buffer() + period);

  // The device filled at once, then a second and a half at its pace.
  ASSERT_TRUE(WriteInPieces(&output, device.buffer()));
  const pid_t self = test_support::KernelThreadId();
  const long wakeups_before = test_support::ThreadWakeups(self);
  const int64_t periods = 15;
  ASSERT_TRUE(WriteInPieces(&output, periods * period));
  const long wakeups = test_support::ThreadWakeups(self) - wakeups_before;

  // One write and one wake-up per period of room: not one per piece, nor
  // one per look for room that has not come yet.
  const std::vector<int64_t> writes = device.writes();
  int whole_periods = 0;
  for (int64_t size : writes)
    whole_periods += size == period;
  EXPECT_GE(whole_periods, periods - 1);
  EXPECT_LE(static_cast<int64_t>(writes.size()),
            device.buffer() / static_cast<int64_t>(kPieceFrames) + periods + 2);
  EXPECT_LE(wakeups, 2 * periods + 4);

  ASSERT_TRUE(output.Drain());
  EXPECT_EQ(device.buffer() + periods * period, device.taken());
  EXPECT_EQ(device.buffer() + periods * period, output.FramesPlayed());
}

TEST(AlsaOutputPacingTest, StagedFramesAreQueuedDroppedAndDrained) {
  PacedAlsaDevice device;
  const AlsaLibrary* library = device.Library();
  AlsaOutput output("null", library);
  if (!library || !output.Open(kStereo16, nullptr))
    GTEST_SKIP() << "ALSA's null device cannot be opened here";
  const int64_t full = device.buffer() + device.period();

  // Paused, the device and the stage fill and count as queued.
  output.Pause();
  ASSERT_TRUE(WriteInPieces(&output, full));
  EXPECT_EQ(full, output.FramesQueued());
  EXPECT_EQ(device.buffer(), device.taken());

  // A further write sleeps until a flush cuts it short.
  BlockedWrite writer(&output, &device, kPieceFrames);
  ASSERT_TRUE(test_support::PollUntil([&] { return writer.Waiting(); }));
  const long slept_from = test_support::ThreadWakeups(writer.tid());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LE(test_support::ThreadWakeups(writer.tid()) - slept_from, 1);
  output.Flush();
  EXPECT_LT(writer.Join(), kPieceFrames);
  EXPECT_EQ(0, output.FramesQueued());
  EXPECT_EQ(0, output.FramesPlayed());
  // The staged frames never reached the device.
  EXPECT_EQ(device.buffer(), device.taken());

  // Staged frames are handed over by a drain, and all of them play.
  ASSERT_TRUE(WriteInPieces(&output, full));
  output.Resume();
  ASSERT_TRUE(output.Drain());
  EXPECT_EQ(device.buffer() + full, device.taken());
  EXPECT_EQ(full, output.FramesPlayed());
  EXPECT_EQ(0, output.FramesQueued());
}

TEST(AlsaOutputPacingTest, PositionReadsAskTheDeviceAtMostEveryFiftyMs) {
  PacedAlsaDevice device;
  const AlsaLibrary* library = device.Library();
  AlsaOutput output("null", library);
  if (!library || !output.Open(kStereo16, nullptr))
    GTEST_SKIP() << "ALSA's null device cannot be opened here";
  // Fifty milliseconds' frames, with room for rounding.
  const int64_t fifty_ms = 44100 / 20 + 2;

  ASSERT_TRUE(WriteInPieces(&output, device.buffer()));
  const int64_t written = device.buffer();
  const int delays_before = device.delays();
  const auto start = std::chrono::steady_clock::now();
  int64_t last = 0;
  for (int read = 0; read < 200; ++read) {
    const int64_t played = output.FramesPlayed();
    const int64_t queued = output.FramesQueued();
    ASSERT_GE(played, last);
    // Between readings the position runs on at the rate, never past what
    // was written nor far ahead of the device.
    ASSERT_LE(played + queued, written + fifty_ms);
    ASSERT_LE(played, device.played() + fifty_ms);
    last = played;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto elapsed_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count();
  EXPECT_LE(device.delays() - delays_before, elapsed_ms / 50 + 2);

  // Paused, the device is asked: the position stands where it stopped.
  output.Pause();
  const int64_t paused_at = output.FramesPlayed();
  EXPECT_GE(paused_at, device.played());
  EXPECT_LE(paused_at, device.played() + fifty_ms);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(paused_at, output.FramesPlayed());
  EXPECT_EQ(written - device.played(), output.FramesQueued());

  // Played out, everything written counts as played.
  output.Resume();
  ASSERT_TRUE(output.Drain());
  EXPECT_EQ(written, output.FramesPlayed());
  EXPECT_EQ(0, output.FramesQueued());
}

TEST(AlsaOutputPacingTest, TakeBackEmptiesTheStageThenRewindsTheDevice) {
  PacedAlsaDevice device;
  const AlsaLibrary* library = device.Library();
  AlsaOutput output("null", library);
  if (!library || !output.Open(kStereo16, nullptr))
    GTEST_SKIP() << "ALSA's null device cannot be opened here";
  const int64_t full = device.buffer() + device.period();
  // What a rewind leaves to the device: 20 ms.
  const int64_t margin = 882;

  output.Pause();
  ASSERT_TRUE(WriteInPieces(&output, full));
  EXPECT_EQ(device.period() / 2, output.TakeBack(device.period() / 2));
  EXPECT_EQ(device.buffer(), device.taken());
  EXPECT_EQ(full - device.period() / 2, output.FramesQueued());
  EXPECT_EQ(full - device.period() / 2 - margin, output.TakeBack(full));
  EXPECT_EQ(margin, device.taken());
  EXPECT_EQ(margin, output.FramesQueued());

  // A write blocked for room returns when nudged, with nothing dropped.
  ASSERT_TRUE(WriteInPieces(&output, device.period()));
  BlockedWrite writer(&output, &device, static_cast<size_t>(full));
  ASSERT_TRUE(test_support::PollUntil([&] { return writer.Waiting(); }));
  output.Nudge();
  const size_t written = writer.Join();
  EXPECT_LT(written, static_cast<size_t>(full));
  const int64_t kept = margin + device.period() + written;
  EXPECT_EQ(kept, output.FramesQueued());

  // What was kept and written after plays out, and counts once.
  output.Resume();
  ASSERT_TRUE(output.Drain());
  EXPECT_EQ(kept, output.FramesPlayed());
  EXPECT_EQ(kept, device.played());
}

}  // namespace
}  // namespace audio
}  // namespace platform
