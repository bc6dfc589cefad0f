// The base of the services a test runs on its own session bus in place of
// the desktop's (a file chooser portal, a tray's watcher, a notification
// server): a connection of its own, served by a thread of its own, so that
// the code under test talks to it as to another program. What a fake is
// asked is recorded under its lock; tests wait for a record with
// WaitUntil.

#ifndef TESTS_SUPPORT_FAKE_BUS_SERVICE_H_
#define TESTS_SUPPORT_FAKE_BUS_SERVICE_H_

#include <stdint.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

typedef struct sd_bus sd_bus;

namespace test_support {

class FakeBusService {
 public:
  FakeBusService();
  virtual ~FakeBusService();
  FakeBusService(const FakeBusService&) = delete;
  FakeBusService& operator=(const FakeBusService&) = delete;

  // Connects to the session bus and starts serving; false when there is
  // none or Setup fails.
  bool Start();
  // Ends serving and closes the connection: the service's names are
  // released. Subclasses call it first in their destructors.
  void Stop();

  // Runs |work| on the service's thread and returns after it ran.
  void RunOnBus(const std::function<void(sd_bus*)>& work);
  // Waits (up to a minute, for a loaded machine) until |done| holds; it is
  // asked (without the lock) at first and after each record.
  bool WaitUntil(const std::function<bool()>& done);

 protected:
  // On the service's thread: exports objects, takes names.
  virtual bool Setup(sd_bus* bus) = 0;
  // Tells waiters a record was made; call with mutex_ not held.
  void Recorded();

  std::mutex mutex_;

 private:
  void Serve();

  sd_bus* bus_ = nullptr;
  int wake_fd_ = -1;
  bool stopping_ = false;
  std::thread thread_;
  std::condition_variable changed_;
  // Under mutex_.
  std::deque<std::function<void()>> queue_;
  uint64_t records_ = 0;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_FAKE_BUS_SERVICE_H_
