// The player core's variant of Histogram (see base/base_variant.h): it
// keeps the sum of squares and prints the standard deviation. Built into
// the core's base only.

#include <math.h>

#include "base/base_variant.h"
#include "base/metrics/histogram.h"
#include "base/stringprintf.h"

BASE_VARIANT_BEGIN

namespace base {

void Histogram::SampleSet::AccumulateVariant(Sample value, Count count) {
  square_sum_ += static_cast<double>(count) * value * value;
}

// static
void Histogram::AppendAverage(const SampleSet& snapshot,
                              Count sample_count,
                              std::string* output) {
  double average = static_cast<double>(snapshot.sum()) / sample_count;
  double variance = snapshot.square_sum() / sample_count - average * average;
  double standard_deviation = sqrt(variance > 0 ? variance : 0);
  StringAppendF(output, ", average = %.1f, standard deviation = %.1f", average,
                standard_deviation);
}

}  // namespace base

BASE_VARIANT_END
