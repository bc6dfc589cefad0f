/*
 * Checks the two counters of IdGenerater, from one thread and from four, and GenerateTimeId under
 * a fake clock. The counter tests each create an AtExitManager before the singleton, whose
 * destruction with it lets the next test count from 1 again. The clock test swaps process-wide
 * hooks and has to put them back.
 */
#include "common/id_generater.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "base/at_exit.h"
#include "base/time.h"
#include "gtest/gtest.h"

namespace {

TEST(IdGeneraterTest, CountersStartAtOneAndFollowLoadedIds) {
  base::AtExitManager exit_manager;
  IdGenerater* ids = IdGenerater::GetInstance();
  EXPECT_EQ(1, ids->NewSongId());
  ids->UpdateSongId(500);
  EXPECT_EQ(501, ids->NewSongId());
  ids->UpdateSongId(10);  // below the counter: no change
  EXPECT_EQ(502, ids->NewSongId());
  // The playlist counter is its own.
  EXPECT_EQ(1, ids->NewPlaylistId());
  ids->UpdatePlaylistId(7);
  ids->UpdatePlaylistId(3);
  EXPECT_EQ(8, ids->NewPlaylistId());
}

TEST(IdGeneraterTest, ThreadsGetDistinctIds) {
  base::AtExitManager exit_manager;
  IdGenerater* ids = IdGenerater::GetInstance();
  std::vector<int> got[4];
  std::vector<std::thread> threads;
  for (auto& list : got) {
    // Each thread appends to its own vector, so only NewSongId is shared between them.
    threads.emplace_back([ids, &list] {
      for (int i = 0; i < 1000; ++i)
        list.push_back(ids->NewSongId());
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  std::vector<int> all;
  for (auto& list : got)
    all.insert(all.end(), list.begin(), list.end());
  std::sort(all.begin(), all.end());
  ASSERT_EQ(4000u, all.size());
  // Sorted, the ids must be exactly 1 to 4000: a duplicate or a gap would shift an entry.
  for (int i = 0; i < 4000; ++i)
    ASSERT_EQ(i + 1, all[i]);
}

DWORD g_ticks = 0;
DWORD WINAPI FakeTicks() {
  return g_ticks;
}

int64_t g_wall_us = 0;
void FakeSystemTime(FILETIME* ft) {
  // FILETIME counts units of 100 ns, ten to a microsecond, split into two 32-bit halves.
  uint64_t value = static_cast<uint64_t>(g_wall_us) * 10;
  ft->dwLowDateTime = static_cast<DWORD>(value);
  ft->dwHighDateTime = static_cast<DWORD>(value >> 32);
}

// Strictly increasing although the clock stands still and then goes back.
TEST(GenerateTimeIdTest, NeverRepeatsOrGoesBack) {
  const int64_t kHour = base::Time::kMicrosecondsPerHour;
  // Ahead of the clock and of every id handed out so far.
  int64_t future = GenerateTimeId() + kHour;
  base::TimeTicks::TickFunctionType old_ticks =
      base::TimeTicks::SetMockTickFunction(&FakeTicks);
  base::Time::SystemTimeFunction old_clock =
      base::Time::SetSystemTimeFunctionForTesting(&FakeSystemTime);
  g_ticks = 1000;
  g_wall_us = future;
  // The tick count stands still, so a new wall time is only sure to be seen once the calibration
  // is dropped; every change of g_wall_us is followed by this call.
  base::Time::ResetNowCalibrationForTesting();

  EXPECT_EQ(future, GenerateTimeId());
  EXPECT_EQ(future + 1, GenerateTimeId());
  g_wall_us = future - 2 * kHour;
  base::Time::ResetNowCalibrationForTesting();
  // The clock is now two hours behind, so the id is the last one, future + 1, plus one.
  EXPECT_EQ(future + 2, GenerateTimeId());
  g_wall_us = future + kHour;
  base::Time::ResetNowCalibrationForTesting();
  // Once the clock is past the last id, ids follow it again.
  EXPECT_EQ(future + kHour, GenerateTimeId());

  base::Time::SetSystemTimeFunctionForTesting(old_clock);
  base::TimeTicks::SetMockTickFunction(old_ticks);
  // Comes after both hooks are restored, so that the next calibration uses the real clocks.
  base::Time::ResetNowCalibrationForTesting();
}

}  // namespace
