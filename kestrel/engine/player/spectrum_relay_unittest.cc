#include "kestrel/engine/player/spectrum_relay.h"

#include <atomic>
#include <future>
#include <thread>

#include "gtest/gtest.h"

namespace {

// A call running on the manager's thread when the player closes the relay
// finishes before Close() returns, and nothing is passed on afterwards.
TEST(SpectrumRelayTest, CloseWaitsForARunningCallAndStopsLaterOnes) {
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> calls{0};
  std::atomic<bool> call_running{false};
  SpectrumRelay relay([&](const void*, int) {
    call_running = true;
    if (calls++ == 0) {
      entered.set_value();
      released.wait();
    }
    call_running = false;
  });

  std::thread manager([&] { relay.Relay(nullptr, 0); });
  entered.get_future().wait();
  std::atomic<bool> closed{false};
  std::thread player([&] {
    relay.Close();
    closed = true;
    EXPECT_FALSE(call_running);
  });
  EXPECT_FALSE(closed);
  release.set_value();
  player.join();
  manager.join();

  relay.Relay(nullptr, 0);
  EXPECT_EQ(1, calls);
}

}  // namespace
