#include "kestrel/media/parallel_coordinator.h"

#include <limits>
#include <vector>

#include "gtest/gtest.h"

namespace {

constexpr int64_t kCoordinatorSecond = 10000000;

// Records what it would sleep instead of sleeping.
class Recorder : public ParallelCooperator {
 public:
  using ParallelCooperator::ParallelCooperator;
  bool PaceAgainst(int64_t minimum) override {
    if (minimum == std::numeric_limits<int64_t>::min())
      return false;
    int64_t ms = SleepFor(cooperator_time() - minimum);
    sleeps.push_back(ms);
    return ms > 0;
  }
  std::vector<int64_t> sleeps;
};

TEST(ParallelCoordinatorTest, LeaderSleepsByItsLead) {
  ParallelCoordinator coordinator;
  Recorder a(&coordinator), b(&coordinator);
  EXPECT_EQ(1, a.cooperator_id());
  EXPECT_EQ(2, b.cooperator_id());
  // Demuxing starts with a new segment on every pin.
  a.ResetForNewSegment();
  b.ResetForNewSegment();

  b.Update(0);
  // Less than 0.42 s ahead: no sleep.
  EXPECT_FALSE(a.Update(kCoordinatorSecond / 4));
  // 1 s ahead: 2 ms; 3 s ahead: 4 ms at most.
  EXPECT_TRUE(a.Update(kCoordinatorSecond));
  EXPECT_EQ(2, a.sleeps.back());
  EXPECT_TRUE(a.Update(3 * kCoordinatorSecond));
  EXPECT_EQ(4, a.sleeps.back());
  EXPECT_EQ(3 * kCoordinatorSecond, coordinator.max_time);
  EXPECT_EQ(1, coordinator.max_holder);
  // The slow pin catching up does not sleep (it is not the maximum).
  EXPECT_FALSE(b.Update(2 * kCoordinatorSecond));
  EXPECT_TRUE(b.sleeps.empty());
  EXPECT_EQ(2 * kCoordinatorSecond, coordinator.min_time);
  // A negative time counts as 0.
  b.Update(-5);
  EXPECT_EQ(0, b.cooperator_time());
}

TEST(ParallelCoordinatorTest, NewSegmentRestartsTheRace) {
  ParallelCoordinator coordinator;
  Recorder a(&coordinator), b(&coordinator);
  a.Update(10 * kCoordinatorSecond);
  b.Update(10 * kCoordinatorSecond);
  a.ResetForNewSegment();
  b.ResetForNewSegment();
  EXPECT_EQ(std::numeric_limits<int64_t>::min(), coordinator.min_time);
  // Seeking back: the old maximum's holder brings it down itself.
  EXPECT_FALSE(a.Update(kCoordinatorSecond));
  EXPECT_EQ(kCoordinatorSecond, coordinator.max_time);

  // The real pacing never overflows on a "no time" minimum.
  ParallelCooperator real(&coordinator);
  real.ResetForNewSegment();
  EXPECT_FALSE(real.Update(20 * kCoordinatorSecond));
}

}  // namespace
