/*
 * Counts integer samples in buckets whose lower bounds are fixed when a histogram is built, and
 * renders the counts as a bar chart in text. The factories look a name up in the registry and, on
 * a miss, construct, initialize, set flags and register, in that order. Adding a sample clamps it,
 * finds its bucket by binary search and updates the counts and sums together. Rendering works on a
 * copy of those counts and reaches bar scaling and range texts through virtual methods, which the
 * linear kind overrides. The registry guards its map with a lock and owns what it holds.
 */
#include "base/metrics/histogram.h"

#include <limits.h>
#include <math.h>

#include <algorithm>

#include "base/base_variant.h"
#include "base/logging.h"
#include "base/stringprintf.h"
#include "base/synchronization/lock.h"

BASE_VARIANT_BEGIN

namespace base {

namespace {

// The reflected table of the CRC-32 used by zip and PNG.
const uint32* Crc32Table() {
  static uint32 table[256];
  // The initializer of this static fills the table on the first call only, and C++11 makes
  // concurrent first callers wait for it to finish.
  static bool made = [] {
    for (uint32 i = 0; i < 256; ++i) {
      uint32 c = i;
      for (int k = 0; k < 8; ++k)
        c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    return true;
  }();
  (void)made;
  return table;
}

const int kLineLength = 72;

}  // namespace

const Histogram::Sample Histogram::kSampleType_MAX = INT_MAX;
// An exclusive limit: the constructor checks for less than this, so 16383 buckets is the most.
const size_t Histogram::kBucketCount_MAX = 16384u;

// SampleSet ------------------------------------------------------------------

Histogram::SampleSet::SampleSet(size_t bucket_count)
    : counts_(bucket_count, 0), sum_(0), redundant_count_(0) {}

// The index must be the bucket of the value; it is not checked here.
void Histogram::SampleSet::Accumulate(Sample value, Count count, size_t index) {
  counts_[index] += count;
  // Widening the count first makes the product 64-bit, so a large sample cannot overflow int.
  sum_ += static_cast<int64>(count) * value;
  redundant_count_ += count;
  AccumulateVariant(value, count);
}

// Adds up the buckets instead of using redundant_count_, so the percentages in the text rest on
// the same counts as the bars.
Histogram::Count Histogram::SampleSet::TotalCount() const {
  Count total = 0;
  for (Count c : counts_)
    total += c;
  return total;
}

// Histogram ------------------------------------------------------------------

// static
Histogram* Histogram::FactoryGet(const std::string& name,
                                 Sample minimum,
                                 Sample maximum,
                                 size_t bucket_count,
                                 int flags) {
  Histogram* histogram = nullptr;
  // For a registered name the other arguments are ignored, so the first caller decides bounds,
  // bucket count and flags.
  if (!StatisticsRecorder::FindHistogram(name, &histogram)) {
    histogram = new Histogram(name, minimum, maximum, bucket_count);
    // This calls the virtual InitializeBucketRange, so it has to follow construction; inside the
    // base constructor an override would not be reached.
    histogram->Initialize();
    histogram->SetFlags(flags);
    // Another thread may have registered the name since the lookup. Then the new object is deleted
    // and the earlier one comes back, so the old pointer must be replaced.
    histogram = StatisticsRecorder::RegisterOrDeleteDuplicate(histogram);
  }
  return histogram;
}

// Bucket i covers ranges_[i] up to, but not including, ranges_[i + 1], hence one more range than
// buckets. The minimum is at least 1, which leaves bucket 0 for smaller values and keeps the
// logarithm finite. The maximum stays below INT_MAX, the end of the last bucket.
Histogram::Histogram(const std::string& name,
                     Sample minimum,
                     Sample maximum,
                     size_t bucket_count)
    : histogram_name_(name),
      declared_min_(std::max(minimum, 1)),
      declared_max_(std::min(maximum, kSampleType_MAX - 1)),
      bucket_count_(bucket_count),
      flags_(kNoFlags),
      ranges_(bucket_count + 1, 0),
      range_checksum_(0),
      sample_(bucket_count) {
  DCHECK_GE(bucket_count_, 2u);
  DCHECK_LT(bucket_count_, kBucketCount_MAX);
  // Buckets 1 and up need distinct starts between the minimum and the maximum. With 1 and 64 there
  // are 64 such starts, so at most 65 buckets.
  DCHECK_LE(bucket_count_,
            static_cast<size_t>(declared_max_ - declared_min_ + 2));
}

Histogram::~Histogram() {}

void Histogram::Initialize() {
  InitializeBucketRange();
  range_checksum_ = ComputeRangeChecksum(ranges_);
}

// Recomputes the logarithmic step for each bucket from where the previous one landed, so rounding
// errors are absorbed by the remaining ones. For 1, 64 and 8 buckets the starts are 0, 1, 2, 4, 8,
// 16, 32 and 64. The leading 0 is left from the constructor.
void Histogram::InitializeBucketRange() {
  double log_max = log(static_cast<double>(declared_max_));
  size_t bucket_index = 1;
  Sample current = declared_min_;
  SetBucketRange(bucket_index, current);
  while (bucket_count_ > ++bucket_index) {
    double log_current = log(static_cast<double>(current));
    // Spread the remaining buckets evenly over the remaining log range.
    double log_ratio = (log_max - log_current) / (bucket_count_ - bucket_index);
    double log_next = log_current + log_ratio;
    Sample next = static_cast<Sample>(floor(exp(log_next) + 0.5));
    // Small starts can round to the same integer; moving on by at least one keeps the ranges
    // strictly increasing, which the binary search and the width division need.
    current = next > current ? next : current + 1;
    SetBucketRange(bucket_index, current);
  }
  ranges_[bucket_count_] = kSampleType_MAX;
}

// static
uint32 Histogram::ComputeRangeChecksum(const Ranges& ranges) {
  const uint32* table = Crc32Table();
  uint32 checksum = static_cast<uint32>(ranges.size());
  // Written as index + 1 because size() - 1 would wrap around for an empty vector, whose checksum
  // is 0.
  for (size_t index = 0; index + 1 < ranges.size(); ++index) {
    uint32 range = static_cast<uint32>(ranges[index]);
    for (int byte = 0; byte < 4; ++byte) {
      checksum = (checksum >> 8) ^ table[((range & 0xff) ^ checksum) & 0xff];
      range >>= 8;
    }
  }
  return checksum;
}

// Keeps ranges_[under] <= value < ranges_[over] while halving the gap, so the value must lie from
// 0 to INT_MAX - 1. For starts 0, 1, 2, 4, 8, 16, 32, 64 and value 10 it probes 4, 6 and 5 and
// ends at bucket 4, which holds 8 to 15.
size_t Histogram::BucketIndex(Sample value) const {
  size_t under = 0;
  size_t over = bucket_count_;
  size_t mid;
  do {
    mid = under + (over - under) / 2;
    if (mid == under)
      break;
    if (ranges_[mid] <= value)
      under = mid;
    else
      over = mid;
  } while (true);
  return mid;
}

void Histogram::Add(Sample value) {
  // Both clamps establish the precondition of BucketIndex. The sum also receives the clamped
  // value, not the one passed in.
  if (value == kSampleType_MAX)
    --value;
  if (value < 0)
    value = 0;
  sample_.Accumulate(value, 1, BucketIndex(value));
}

// Ten samples in a bucket one wide give 10; in one 32 wide they give 2, since the width counts as
// 5.
double Histogram::GetBucketSize(Count current, size_t i) const {
  // Wide exponential buckets count as at most this wide, so the tail of
  // the histogram still shows.
  const double kTransitionWidth = 5;
  double denominator = ranges_[i + 1] - ranges_[i];
  if (denominator > kTransitionWidth)
    denominator = kTransitionWidth;
  return current / denominator;
}

std::string Histogram::GetAsciiBucketRange(size_t i) const {
  // Only the lower bound is printed. The # form gives zero no 0x prefix, so bucket 0 shows as
  // plain 0.
  if (flags_ & kHexRangePrintingFlag)
    return StringPrintf("%#x", ranges_[i]);
  return StringPrintf("%d", ranges_[i]);
}

bool Histogram::PrintEmptyBucket(size_t index) const {
  return true;
}

void Histogram::WriteAsciiHeader(const SampleSet& snapshot,
                                 Count sample_count,
                                 std::string* output) const {
  StringAppendF(output, "Histogram: %s recorded %d samples",
                histogram_name_.c_str(), sample_count);
  // The average divides by the count, so it is left out when there are no samples.
  if (sample_count)
    AppendAverage(snapshot, sample_count, output);
  if (flags_ & ~kHexRangePrintingFlag)
    StringAppendF(output, " (flags = 0x%x)", flags_ & ~kHexRangePrintingFlag);
}

// Uses the same virtual scaling as the bars, so no bar's ratio exceeds 1 and the padding after it
// cannot go negative.
double Histogram::GetPeakBucketSize(const SampleSet& snapshot) const {
  double max = 0;
  for (size_t i = 0; i < bucket_count_; ++i) {
    double current_size = GetBucketSize(snapshot.counts(i), i);
    if (current_size > max)
      max = current_size;
  }
  return max;
}

void Histogram::WriteAscii(const std::string& newline,
                           std::string* output) const {
  // Total, peak and bars all come from this one copy, so samples added later do not make them
  // disagree.
  SampleSet snapshot = sample_;
  Count sample_count = snapshot.TotalCount();
  WriteAsciiHeader(snapshot, sample_count, output);
  output->append(newline);
  if (sample_count == 0)
    return;

  double max_size = GetPeakBucketSize(snapshot);

  // Range texts are padded to one more than the widest of the non-empty
  // buckets.
  size_t print_width = 1;
  for (size_t i = 0; i < bucket_count_; ++i) {
    if (snapshot.counts(i))
      print_width = std::max(print_width, GetAsciiBucketRange(i).size() + 1);
  }

  int64 past = 0;
  for (size_t i = 0; i < bucket_count_; ++i) {
    Count current = snapshot.counts(i);
    if (!current && !PrintEmptyBucket(i))
      continue;
    // The run stops before the next bucket with samples, or before the last bucket, which
    // therefore gets its own line even when empty. Nothing is added to past, as the skipped counts
    // are zero.
    if (!current && i + 1 < bucket_count_ && !snapshot.counts(i + 1)) {
      // A run of empty buckets is one line.
      while (i + 1 < bucket_count_ - 1 && !snapshot.counts(i + 1))
        ++i;
      output->append("... ");
      output->append(newline);
      continue;
    }
    std::string range = GetAsciiBucketRange(i);
    output->append(range);
    // An empty bucket's text may be wider than the column; without this test the unsigned
    // subtraction would wrap.
    if (range.size() < print_width)
      output->append(print_width - range.size(), ' ');

    double current_size = GetBucketSize(current, i);
    // Rounds to whole dashes: a size of 1 against a peak of 2 gives 36.5, cut to 36. Dashes, the O
    // and the padding fill 73 columns together.
    int x_count =
        static_cast<int>(kLineLength * (current_size / max_size) + 0.5);
    output->append(x_count, '-');
    output->append("O");
    output->append(kLineLength - x_count, ' ');

    double scaled_sum = sample_count / 100.0;
    StringAppendF(output, " (%d = %3.1f%%)", current, current / scaled_sum);
    // The share of samples in the buckets below this one; bucket 0 has none below.
    if (i > 0)
      StringAppendF(output, " {%3.1f%%}", past / scaled_sum);
    output->append(newline);
    past += current;
  }
}

// LinearHistogram ------------------------------------------------------------

// static
LinearHistogram* LinearHistogram::FactoryGet(const std::string& name,
                                             Sample minimum,
                                             Sample maximum,
                                             size_t bucket_count,
                                             int flags) {
  Histogram* histogram = nullptr;
  if (!StatisticsRecorder::FindHistogram(name, &histogram)) {
    LinearHistogram* linear =
        new LinearHistogram(name, minimum, maximum, bucket_count);
    linear->Initialize();
    linear->SetFlags(flags);
    histogram = StatisticsRecorder::RegisterOrDeleteDuplicate(linear);
  }
  // The cast is unchecked, so a name used here must not already belong to a plain Histogram.
  return static_cast<LinearHistogram*>(histogram);
}

LinearHistogram::LinearHistogram(const std::string& name,
                                 Sample minimum,
                                 Sample maximum,
                                 size_t bucket_count)
    : Histogram(name, minimum, maximum, bucket_count) {}

// Reading stops at the null description, and the sample beside it is ignored. A text shows only if
// its sample equals the start of a bucket.
void LinearHistogram::SetRangeDescriptions(
    const DescriptionPair descriptions[]) {
  for (int i = 0; descriptions[i].description; ++i)
    bucket_description_[descriptions[i].sample] = descriptions[i].description;
}

// Weights shift from the minimum to the maximum as i grows, and adding 0.5 rounds to nearest. For
// 1, 1099 and 1100 buckets, i = 2 gives (1097 + 1099) / 1098 = 2.
void LinearHistogram::InitializeBucketRange() {
  double min = declared_min();
  double max = declared_max();
  size_t count = bucket_count();
  for (size_t i = 1; i < count; ++i) {
    double linear_range = (min * (count - 1 - i) + max * (i - 1)) / (count - 2);
    SetBucketRange(i, static_cast<Sample>(linear_range + 0.5));
  }
  SetBucketRange(count, kSampleType_MAX);
}

// Divides by the full width without a cap. The last bucket reaches to INT_MAX, so a few samples
// there count for almost nothing beside a narrow bucket.
double LinearHistogram::GetBucketSize(Count current, size_t i) const {
  double denominator = ranges(i + 1) - ranges(i);
  return current / denominator;
}

std::string LinearHistogram::GetAsciiBucketRange(size_t i) const {
  std::map<Sample, std::string>::const_iterator it =
      bucket_description_.find(ranges(i));
  if (it == bucket_description_.end())
    return Histogram::GetAsciiBucketRange(i);
  return it->second;
}

// Applies to an empty bucket that WriteAscii meets on its own; those inside a folded run are
// passed over without asking.
bool LinearHistogram::PrintEmptyBucket(size_t index) const {
  return bucket_description_.find(ranges(index)) == bucket_description_.end();
}

// StatisticsRecorder ---------------------------------------------------------

StatisticsRecorder::HistogramMap* StatisticsRecorder::histograms_ = nullptr;
Lock* StatisticsRecorder::lock_ = nullptr;

StatisticsRecorder::StatisticsRecorder() {
  // The state is static, so a second recorder may only be created after the first is gone.
  DCHECK(!histograms_);
  lock_ = new Lock;
  histograms_ = new HistogramMap;
}

// Deletes every registered histogram, so pointers obtained from the factories must not be used
// after this.
StatisticsRecorder::~StatisticsRecorder() {
  HistogramMap* histograms;
  {
    AutoLock auto_lock(*lock_);
    histograms = histograms_;
    // Cleared under the lock, so lookups that follow see an inactive registry and not a map being
    // emptied.
    histograms_ = nullptr;
  }
  for (auto& entry : *histograms)
    delete entry.second;
  delete histograms;
  delete lock_;
  lock_ = nullptr;
}

// static
bool StatisticsRecorder::IsActive() {
  if (!lock_)
    return false;
  AutoLock auto_lock(*lock_);
  return histograms_ != nullptr;
}

// static
Histogram* StatisticsRecorder::RegisterOrDeleteDuplicate(Histogram* histogram) {
  // While inactive nothing takes ownership, and the caller has to delete the histogram.
  if (!lock_)
    return histogram;
  AutoLock auto_lock(*lock_);
  if (!histograms_)
    return histogram;
  const std::string& name = histogram->histogram_name();
  HistogramMap::iterator it = histograms_->find(name);
  if (it == histograms_->end()) {
    (*histograms_)[name] = histogram;
    return histogram;
  }
  // The name refers into this object, so it must not be read after the delete; the iterator points
  // at the other, registered one.
  delete histogram;
  return it->second;
}

// static
bool StatisticsRecorder::FindHistogram(const std::string& name,
                                       Histogram** histogram) {
  // On failure the output pointer is left untouched, so callers must test the result first.
  if (!lock_)
    return false;
  AutoLock auto_lock(*lock_);
  if (!histograms_)
    return false;
  HistogramMap::iterator it = histograms_->find(name);
  if (it == histograms_->end())
    return false;
  *histogram = it->second;
  return true;
}

}  // namespace base

BASE_VARIANT_END
