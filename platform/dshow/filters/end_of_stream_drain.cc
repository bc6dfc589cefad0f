/*
 * Runs the blocking drain on a thread started by the first Request, which only bumps a counter and
 * wakes Run. Run drains for the newest number and then reports it, so requests made during a drain
 * collapse: if 2 and 3 arrive while 1 drains, the next pass serves 3 alone.
 */
#include "platform/dshow/filters/end_of_stream_drain.h"

#include <pthread.h>

namespace platform {
namespace dshow {

EndOfStreamDrain::EndOfStreamDrain(Drain drain, Drained drained)
    : drain_(std::move(drain)), drained_(std::move(drained)) {}

EndOfStreamDrain::~EndOfStreamDrain() {
  Quit();
  if (thread_.joinable())
    thread_.join();
}

uint64_t EndOfStreamDrain::Request() {
  std::lock_guard<std::mutex> lock(mu_);
  ++requested_;
  if (!thread_.joinable() && !quit_)
    thread_ = std::thread(&EndOfStreamDrain::Run, this);
  wake_.notify_one();
  return requested_;
}

uint64_t EndOfStreamDrain::latest() const {
  std::lock_guard<std::mutex> lock(mu_);
  return requested_;
}

void EndOfStreamDrain::Quit() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    quit_ = true;
    wake_.notify_one();
  }
  // A Drained call in progress finishes before the owner goes on.
  std::lock_guard<std::mutex> wait(calling_);
}

void EndOfStreamDrain::Run() {
  pthread_setname_np(pthread_self(), "AudioDrain");
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    wake_.wait(lock, [this] { return quit_ || served_ < requested_; });
    if (quit_)
      return;
    const uint64_t request = requested_;
    served_ = request;
    lock.unlock();
    const bool played_out = drain_();
    {
      // Taking calling_ before reading quit_ means Quit is either seen here or waits for the
      // callback. mu_ is free during the callback, which may therefore call Request or latest.
      std::lock_guard<std::mutex> calling(calling_);
      lock.lock();
      if (quit_)
        return;
      lock.unlock();
      drained_(request, played_out);
    }
    lock.lock();
  }
}

}  // namespace dshow
}  // namespace platform
