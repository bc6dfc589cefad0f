#include "core/download/recv_speed_control.h"

#include <stdint.h>

#include <atomic>
#include <memory>

#include "gtest/gtest.h"

namespace {

TEST(RecvSpeedControlTest, GrantsAtMostTheLimitWithinOneSecond) {
  auto now = std::make_shared<std::atomic<uint32_t>>(5000);
  RecvSpeedControl control([now] { return now->load(); });
  control.set_limit(RecvSpeedControl::LimitForIndex(1));
  ASSERT_EQ(51200u, control.limit());

  struct Step {
    uint32_t at;
    uint32_t asked;
    uint32_t granted;
  };
  const Step steps[] = {
      {5000, 16384, 16384},
      {5100, 16384, 16384},
      {5200, 16384, 16384},
      {5300, 16384, 2048},
      // A full window grants nothing and adds no empty entry.
      {5400, 16384, 0},
      // The first entry exactly 1000 ms old still counts ...
      {6000, 16384, 0},
      // ... and at 1001 ms it is dropped.
      {6001, 16384, 16384},
  };
  for (const Step& step : steps) {
    *now = step.at;
    EXPECT_EQ(step.granted, control.SpeedControl(step.asked)) << step.at;
  }
}

TEST(RecvSpeedControlTest, ALoweredLimitHoldsAndBadIndicesMeanNoLimit) {
  auto now = std::make_shared<std::atomic<uint32_t>>(0xFFFFFF00u);
  RecvSpeedControl control([now] { return now->load(); });
  control.set_limit(RecvSpeedControl::LimitForIndex(4));
  EXPECT_EQ(500u * 1024, control.SpeedControl(1000000));
  // Below what the window holds: nothing passes (the difference must not
  // wrap into a huge room).
  control.set_limit(RecvSpeedControl::LimitForIndex(1));
  EXPECT_EQ(0u, control.SpeedControl(4096));
  // The tick count wraps; the window's age still counts right.
  *now = 0xFFFFFF00u + 1001;
  EXPECT_EQ(4096u, control.SpeedControl(4096));

  EXPECT_EQ(999999u * 1024, RecvSpeedControl::LimitForIndex(-1));
  EXPECT_EQ(999999u * 1024, RecvSpeedControl::LimitForIndex(5));
}

}  // namespace
