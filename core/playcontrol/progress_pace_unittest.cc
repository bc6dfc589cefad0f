#include "core/playcontrol/progress_pace.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"

namespace {

TEST(ProgressPaceTest, TheMostEagerPlaceSeenSetsThePace) {
  std::vector<int> told;
  ProgressPace pace([&](int interval_ms) { told.push_back(interval_ms); });
  // Until a place says whether it is seen, the core keeps its own pace.
  EXPECT_EQ(0, pace.interval_ms());
  ProgressPace::Watch bar(&pace);
  auto lyric = std::make_unique<ProgressPace::Watch>(&pace);
  EXPECT_TRUE(told.empty());
  // A step, the interval the core is told after it (0: nothing new).
  struct Step {
    const char* what;
    ProgressPace::Watch* watch;
    int shows;
    int told;
  } steps[] = {
      {"bar not shown yet", &bar, 0, ProgressPace::kUnseenMs},
      // A bar moves by whole seconds: the unseen pace is enough for it.
      {"bar shown", &bar, ProgressPace::kBarMs, 0},
      {"lyric shown", lyric.get(), ProgressPace::kLyricMs,
       ProgressPace::kLyricMs},
      {"bar minimised under the lyric", &bar, 0, 0},
      {"bar back", &bar, ProgressPace::kBarMs, 0},
      {"lyric hidden", lyric.get(), 0, ProgressPace::kBarMs},
      {"bar hidden", &bar, 0, 0},
      {"lyric shown again", lyric.get(), ProgressPace::kLyricMs,
       ProgressPace::kLyricMs},
  };
  for (const Step& step : steps) {
    told.clear();
    step.watch->Show(step.shows);
    EXPECT_EQ(step.told ? std::vector<int>{step.told} : std::vector<int>{},
              told)
        << step.what;
  }
  // A place that goes away while seen stops setting the pace.
  told.clear();
  lyric.reset();
  EXPECT_EQ(std::vector<int>{ProgressPace::kUnseenMs}, told);
  EXPECT_EQ(ProgressPace::kUnseenMs, pace.interval_ms());
}

}  // namespace
