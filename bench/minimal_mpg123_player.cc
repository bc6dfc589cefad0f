// The smallest player worth comparing with: libmpg123 decodes on one thread
// into a null output paced like the core's (a 200 ms queue, refilled when a
// quarter of it has played). playback_cost starts it beside the core's
// player and reads its RESULT line; see process_meter.h.
//
//   minimal_mpg123_player FILE EXEC_NS PLAY_S PAUSE_S SETTLE_S
//
// EXEC_NS is CLOCK_MONOTONIC just before exec; PLAY_S 0 ends at the first
// written block (start-up only).

#include <mpg123.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "process_meter.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBufferMs = 200;

class NullPlayer {
 public:
  bool Open(const char* path) {
    mpg123_init();
    handle_ = mpg123_new(nullptr, nullptr);
    if (!handle_ || mpg123_open(handle_, path) != MPG123_OK)
      return false;
    int encoding = 0;
    long rate = 0;
    if (mpg123_getformat(handle_, &rate, &channels_, &encoding) != MPG123_OK)
      return false;
    rate_ = rate;
    buffer_frames_ = rate_ * kBufferMs / 1000;
    block_.resize(mpg123_outblock(handle_));
    return true;
  }

  void Close() {
    mpg123_close(handle_);
    mpg123_delete(handle_);
  }

  // Decodes and writes until the end or Stop.
  void Play() {
    for (;;) {
      size_t done = 0;
      const int result =
          mpg123_read(handle_, block_.data(), block_.size(), &done);
      if (done > 0 && !Write(done / (2 * channels_)))
        return;
      if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
        return;
    }
  }

  // Waits for the first written block; false after |timeout|.
  bool WaitPlaying(double* when) {
    std::unique_lock<std::mutex> lock(mu_);
    if (!changed_.wait_for(lock, std::chrono::seconds(30),
                           [this] { return started_; }))
      return false;
    *when = started_at_;
    return true;
  }

  void Pause() {
    std::lock_guard<std::mutex> lock(mu_);
    paused_at_ = Clock::now();
    paused_ = true;
  }

  void Stop() {
    std::lock_guard<std::mutex> lock(mu_);
    stopped_ = true;
    changed_.notify_all();
  }

 private:
  int64_t PlayedLocked(Clock::time_point now) const {
    const Clock::time_point until = paused_ ? paused_at_ : now;
    const double seconds =
        std::chrono::duration<double>(until - start_).count();
    return std::min<int64_t>(written_, static_cast<int64_t>(seconds * rate_));
  }

  // The null device: takes |frames| as the queue makes room.
  bool Write(int64_t frames) {
    std::unique_lock<std::mutex> lock(mu_);
    while (frames > 0 && !stopped_) {
      const Clock::time_point now = Clock::now();
      if (!started_) {
        start_ = now;
        started_ = true;
        started_at_ = bench::MonotonicSeconds();
        changed_.notify_all();
      }
      const int64_t room = buffer_frames_ - (written_ - PlayedLocked(now));
      if (room > 0) {
        const int64_t n = std::min(room, frames);
        written_ += n;
        frames -= n;
        continue;
      }
      if (paused_) {
        changed_.wait(lock);
        continue;
      }
      const int64_t quarter = std::max<int64_t>(1, buffer_frames_ / 4);
      const int64_t target = PlayedLocked(now) + quarter;
      changed_.wait_until(
          lock, start_ + std::chrono::duration_cast<Clock::duration>(
                             std::chrono::duration<double>(
                                 static_cast<double>(target) / rate_)));
    }
    return !stopped_;
  }

  mpg123_handle* handle_ = nullptr;
  int channels_ = 2;
  int64_t rate_ = 44100;
  int64_t buffer_frames_ = 1;
  std::vector<unsigned char> block_;

  std::mutex mu_;
  std::condition_variable changed_;
  bool started_ = false;
  bool paused_ = false;
  bool stopped_ = false;
  double started_at_ = 0;
  Clock::time_point start_;
  Clock::time_point paused_at_;
  int64_t written_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    fprintf(stderr,
            "usage: minimal_mpg123_player FILE EXEC_NS PLAY_S PAUSE_S "
            "SETTLE_S\n");
    return 2;
  }
  const double exec_at = atoll(argv[2]) / 1e9;
  const double play_s = atof(argv[3]);
  const double pause_s = atof(argv[4]);
  const double settle_s = atof(argv[5]);

  NullPlayer player;
  if (!player.Open(argv[1]))
    return 1;
  std::thread thread([&player] { player.Play(); });
  double playing_at = 0;
  if (!player.WaitPlaying(&playing_at)) {
    player.Stop();
    thread.join();
    return 1;
  }
  const double startup_cpu_ms = bench::ProcessCpuSeconds() * 1000;
  const bench::StartCounts startup = bench::StartCountsOf(getpid());
  bench::Window playing;
  bench::Window paused;
  if (play_s > 0) {
    std::this_thread::sleep_for(std::chrono::duration<double>(settle_s));
    playing = bench::MeasureWindow(play_s);
    player.Pause();
    std::this_thread::sleep_for(std::chrono::duration<double>(settle_s));
    paused = bench::MeasureWindow(pause_s);
  }
  bench::PrintResult((playing_at - exec_at) * 1000, startup_cpu_ms, startup,
                     playing, paused);
  player.Stop();
  thread.join();
  player.Close();
  return 0;
}
