/*
 * Repeats a check against a steady clock, sleeping two milliseconds between rounds.
 */
#include "support/poll.h"

#include <chrono>
#include <thread>

#include "support/no_hang.h"

namespace test_support {

bool PollUntil(const std::function<bool()>& done) {
  return PollUntil(done, kNoHangMs);
}

bool PollUntil(const std::function<bool()>& done, int bound_ms) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
  // The condition comes before the clock, so even a bound of 0 checks it once.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace test_support
