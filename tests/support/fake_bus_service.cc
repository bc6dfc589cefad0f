/*
 * Serves a bus connection from one thread that sleeps in poll until the bus or an eventfd wakes
 * it. RunOnBus and Stop change state under the mutex, then write to the eventfd so that Serve
 * looks at it again. Recorded raises a counter that WaitUntil watches, and the same condition
 * variable tells RunOnBus its work is done.
 */
#include "support/fake_bus_service.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <chrono>

#include <systemd/sd-bus.h>

namespace test_support {

FakeBusService::FakeBusService() {
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

FakeBusService::~FakeBusService() {
  Stop();
  close(wake_fd_);
}

bool FakeBusService::Start() {
  if (sd_bus_open_user_with_description(&bus_, "fake") < 0) {
    bus_ = sd_bus_unref(bus_);
    return false;
  }
  if (!Setup(bus_)) {
    bus_ = sd_bus_flush_close_unref(bus_);
    return false;
  }
  // The thread starts after Setup, so the two never use the connection at once.
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void FakeBusService::Stop() {
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      stopping_ = true;
    }
    uint64_t one = 1;
    if (write(wake_fd_, &one, sizeof(one)) < 0) {
    }
    thread_.join();
  }
  bus_ = sd_bus_flush_close_unref(bus_);
}

void FakeBusService::RunOnBus(const std::function<void(sd_bus*)>& work) {
  bool done = false;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    // Capturing by reference works because the caller waits below until done is set. The work runs
    // without the mutex, so it may call Recorded.
    queue_.push_back([&] {
      work(bus_);
      std::lock_guard<std::mutex> hold_done(mutex_);
      done = true;
      changed_.notify_all();
    });
  }
  uint64_t one = 1;
  if (write(wake_fd_, &one, sizeof(one)) < 0) {
  }
  std::unique_lock<std::mutex> hold(mutex_);
  changed_.wait(hold, [&] { return done; });
}

bool FakeBusService::WaitUntil(const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    uint64_t seen;
    {
      // Read before asking done: a record made during the check changes the count, and the wait
      // below returns at once instead of missing it.
      std::lock_guard<std::mutex> hold(mutex_);
      seen = records_;
    }
    if (done())
      return true;
    std::unique_lock<std::mutex> hold(mutex_);
    if (!changed_.wait_until(hold, deadline,
                             [&] { return records_ != seen; })) {
      // Unlocked first, since done may take the mutex itself.
      hold.unlock();
      return done();
    }
  }
}

void FakeBusService::Recorded() {
  std::lock_guard<std::mutex> hold(mutex_);
  ++records_;
  changed_.notify_all();
}

void FakeBusService::Serve() {
  for (;;) {
    std::deque<std::function<void()>> work;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (stopping_)
        return;
      work.swap(queue_);
    }
    for (auto& item : work)
      item();
    // Drained before polling, as messages already read into the connection's queue would not make
    // its descriptor readable.
    while (sd_bus_process(bus_, nullptr) > 0) {
    }
    pollfd fds[2] = {
        {wake_fd_, POLLIN, 0},
        {sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0}};
    int timeout = -1;
    uint64_t until = 0;
    if (sd_bus_get_timeout(bus_, &until) >= 0 && until != UINT64_MAX) {
      struct timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      uint64_t now_us = static_cast<uint64_t>(now.tv_sec) * 1000000u +
                        static_cast<uint64_t>(now.tv_nsec) / 1000u;
      // The bus gives an absolute time in microseconds. Rounding up keeps poll from waking early
      // and spinning: 2500 left gives 3 ms.
      timeout =
          until <= now_us ? 0 : static_cast<int>((until - now_us) / 1000 + 1);
    }
    if (poll(fds, 2, timeout) > 0 && (fds[0].revents & POLLIN)) {
      uint64_t count;
      // Reading resets the eventfd; otherwise poll would keep returning at once.
      if (read(wake_fd_, &count, sizeof(count)) < 0) {
      }
    }
  }
}

}  // namespace test_support
