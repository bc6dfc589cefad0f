// The process's one connection to the desktop's session bus (sd-bus),
// used by one thread of its own, "dbus": an sd_bus object may be used by
// one thread only, so every use is work posted to that thread, which then
// runs the connection's callbacks as messages arrive.
//
// The connection is made when work first needs it, and made again for
// later work once it was lost (each new connection has a new generation:
// what was exported on the old one is gone). Without a session bus (no
// DBUS_SESSION_BUS_ADDRESS and no "bus" socket in the runtime folder) the
// work gets a null bus at once and fails its own way; nothing waits.
//
// Lock: mutex_ alone; never held while work or a callback runs.

#ifndef PLATFORM_DBUS_SESSION_BUS_H_
#define PLATFORM_DBUS_SESSION_BUS_H_

#include <stdint.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/types.h"

typedef struct sd_bus sd_bus;

namespace platform {
namespace dbus {

class PLATFORM_EXPORT_FOR_TESTING SessionBus {
 public:
  // |bus| is null when there is no session bus.
  using Work = std::function<void(sd_bus* bus)>;

  // Starts the thread on the first call; lives as long as the process.
  static SessionBus& Get();

  // Runs |work| on the bus thread after the work posted before it. Any
  // thread; returns at once.
  void Post(Work work);
  // Runs |work| on the bus thread and returns once it has run. Never from
  // the bus thread itself (it would wait for itself).
  void RunAndWait(Work work);

  bool OnBusThread() const;
  // (Bus thread) The connection's generation: 0 before the first, one more
  // for each connection made.
  uint64_t generation() const { return generation_; }

 private:
  SessionBus();
  ~SessionBus() = delete;

  void Run();
  // Runs the connection's callbacks for what has arrived; drops a lost
  // connection.
  void Process();
  void Connect();
  void Wake();

  int wake_fd_ = -1;
  std::thread::id thread_id_;

  std::mutex mutex_;
  std::deque<Work> queue_;

  // The bus thread's own.
  sd_bus* bus_ = nullptr;
  uint64_t generation_ = 0;
};

}  // namespace dbus
}  // namespace platform

#endif  // PLATFORM_DBUS_SESSION_BUS_H_
