#include "platform/dbus/session_bus.h"

#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include "platform/dbus/sd_bus_library.h"

namespace platform {
namespace dbus {

namespace {

uint64_t MonotonicMicroseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000u +
         static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

}  // namespace

SessionBus& SessionBus::Get() {
  // Never destroyed: its thread serves the process to its end.
  static SessionBus* const bus = new SessionBus();
  return *bus;
}

SessionBus::SessionBus() {
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  std::thread thread([this] { Run(); });
  thread_id_ = thread.get_id();
  thread.detach();
}

void SessionBus::Post(Work work) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    queue_.push_back(std::move(work));
  }
  Wake();
}

void SessionBus::RunAndWait(Work work) {
  std::mutex done_mutex;
  std::condition_variable done_signal;
  bool done = false;
  Post([&](sd_bus* bus) {
    work(bus);
    std::lock_guard<std::mutex> hold(done_mutex);
    done = true;
    done_signal.notify_all();
  });
  std::unique_lock<std::mutex> hold(done_mutex);
  done_signal.wait(hold, [&] { return done; });
}

bool SessionBus::OnBusThread() const {
  return std::this_thread::get_id() == thread_id_;
}

void SessionBus::Wake() {
  uint64_t one = 1;
  if (write(wake_fd_, &one, sizeof(one)) < 0) {
    // A full counter wakes the thread already.
  }
}

void SessionBus::Process() {
  if (!bus_)
    return;
  int result;
  while ((result = sd_bus_process(bus_, nullptr)) > 0) {
  }
  if (result < 0) {
    // Lost: what was exported on it went with it; later work connects
    // anew.
    sd_bus_flush_close_unref(bus_);
    bus_ = nullptr;
  }
}

void SessionBus::Connect() {
  // A connection whose bus went away since is noticed before it is used.
  Process();
  if (bus_)
    return;
  // Without sd-bus there is no bus to talk to.
  if (!SdBusLibrary::Get())
    return;
  sd_bus* bus = nullptr;
  if (sd_bus_open_user_with_description(&bus, "platform") < 0) {
    sd_bus_unref(bus);
    return;
  }
  bus_ = bus;
  ++generation_;
}

void SessionBus::Run() {
  pthread_setname_np(pthread_self(), "dbus");
  for (;;) {
    std::deque<Work> work;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      work.swap(queue_);
    }
    for (Work& item : work) {
      Connect();
      item(bus_);
    }
    Process();
    pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {-1, 0, 0}};
    int timeout = -1;
    if (bus_) {
      fds[1].fd = sd_bus_get_fd(bus_);
      fds[1].events = static_cast<short>(sd_bus_get_events(bus_));
      uint64_t until = 0;
      if (sd_bus_get_timeout(bus_, &until) >= 0 && until != UINT64_MAX) {
        uint64_t now = MonotonicMicroseconds();
        timeout =
            until <= now ? 0 : static_cast<int>((until - now + 999) / 1000);
      }
    }
    if (poll(fds, bus_ ? 2 : 1, timeout) > 0 && (fds[0].revents & POLLIN)) {
      uint64_t count;
      if (read(wake_fd_, &count, sizeof(count)) < 0) {
        // Drained by an earlier read.
      }
    }
  }
}

}  // namespace dbus
}  // namespace platform
