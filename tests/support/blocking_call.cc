/*
 * Runs the blocking call on its own thread, which publishes the result under the mutex for Await()
 * to collect, with the rescue as the way out when time runs out.
 */
#include "support/blocking_call.h"

#include <chrono>

#include "support/no_hang.h"
#include "support/thread_wakeups.h"

namespace test_support {

BlockingCall::BlockingCall(std::function<int64_t()> call,
                           std::function<void()> rescue)
    : rescue_(std::move(rescue)), thread_([this, call = std::move(call)] {
        tid_ = KernelThreadId();
        const int64_t result = call();
        std::lock_guard<std::mutex> lock(mu_);
        result_ = result;
        // Set together with the result under the lock, so a call that returns before Await()
        // starts waiting is not missed.
        done_ = true;
        returned_.notify_all();
      }) {}

BlockingCall::~BlockingCall() {
  if (thread_.joinable()) {
    int64_t ignored;
    Await(&ignored);
  }
}

bool BlockingCall::Asleep() const {
  const pid_t tid = tid_.load();
  return tid && ThreadSleeps(tid);
}

bool BlockingCall::Await(int64_t* result) {
  bool returned;
  {
    std::unique_lock<std::mutex> lock(mu_);
    returned = returned_.wait_for(lock, std::chrono::milliseconds(kNoHangMs),
                                  [this] { return done_; });
  }
  // The lock is released by now: the thread needs it to store its result, and join() would
  // otherwise never end.
  if (!returned)
    rescue_();
  thread_.join();
  std::lock_guard<std::mutex> lock(mu_);
  *result = result_;
  return returned;
}

}  // namespace test_support
