// The program's variant of Histogram (see base/base_variant.h): built into
// the program's base only.

#include "base/base_variant.h"
#include "base/metrics/histogram.h"
#include "base/stringprintf.h"

BASE_VARIANT_BEGIN

namespace base {

void Histogram::SampleSet::AccumulateVariant(Sample value, Count count) {}

// static
void Histogram::AppendAverage(const SampleSet& snapshot,
                              Count sample_count,
                              std::string* output) {
  double average = static_cast<double>(snapshot.sum()) / sample_count;
  StringAppendF(output, ", average = %.1f", average);
}

}  // namespace base

BASE_VARIANT_END
