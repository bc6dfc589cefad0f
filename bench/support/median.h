// The median of a benchmark's rounds: the machine's load changes while a
// benchmark runs, and one slow round should not decide its figure.

#ifndef BENCH_SUPPORT_MEDIAN_H_
#define BENCH_SUPPORT_MEDIAN_H_

#include <algorithm>
#include <vector>

namespace bench {

// The middle value (the upper one of an even count); |values| not empty.
inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace bench

#endif  // BENCH_SUPPORT_MEDIAN_H_
