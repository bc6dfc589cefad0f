/*
 * Checks bucket layout, checksum, clamping, registration and the exact rendered text. Tests that
 * create a StatisticsRecorder leave their histograms to it, while those without one delete them at
 * the end. The expected headers depend on the variant being built, since only one of them prints a
 * standard deviation.
 */
#include "base/metrics/histogram.h"

#include <limits.h>

#include "gtest/gtest.h"

namespace base {
namespace {

TEST(HistogramTest, ExponentialRangesAndChecksum) {
  // Has to exist before the factory call, or the second lookup of the name would create another
  // histogram.
  StatisticsRecorder recorder;
  Histogram* histogram =
      Histogram::FactoryGet("Exponential", 1, 1000000, 50, Histogram::kNoFlags);
  ASSERT_EQ(50u, histogram->bucket_count());
  EXPECT_EQ(0, histogram->ranges(0));
  EXPECT_EQ(1, histogram->ranges(1));
  // The first step is a factor of about 1.33, which rounds back to 1, so the forced step of one
  // gives 2. The next candidate, about 2.64, rounds to 3.
  EXPECT_EQ(2, histogram->ranges(2));
  EXPECT_EQ(3, histogram->ranges(3));
  for (size_t i = 1; i < 50; ++i)
    EXPECT_LT(histogram->ranges(i), histogram->ranges(i + 1));
  EXPECT_EQ(INT_MAX, histogram->ranges(50));
  // The same name gives the registered histogram.
  EXPECT_EQ(histogram, Histogram::FactoryGet("Exponential", 1, 1000000, 50, 0));

  // The checksum folds every range but the last through the CRC-32 table,
  // starting from the number of ranges.
  Histogram::Ranges ranges = {0, 1, 2, 0x7fffffff};
  // Four ranges, so the fold starts from 4 and takes in 0, 1 and 2.
  EXPECT_EQ(0x65a5f36au, Histogram::ComputeRangeChecksum(ranges));
  std::vector<int> own_ranges;
  for (size_t i = 0; i <= histogram->bucket_count(); ++i)
    own_ranges.push_back(histogram->ranges(i));
  EXPECT_EQ(Histogram::ComputeRangeChecksum(own_ranges),
            histogram->range_checksum());
  Histogram::Ranges other = {0, 1, 3, 0x7fffffff};
  EXPECT_NE(Histogram::ComputeRangeChecksum(ranges),
            Histogram::ComputeRangeChecksum(other));
}

TEST(HistogramTest, SamplesLandInTheirBuckets) {
  // No recorder is active here. The buckets start at 0, 1, 2, 4, 8, 16, 32 and 64.
  Histogram* histogram = Histogram::FactoryGet("Unregistered", 1, 64, 8, 0);
  histogram->Add(INT_MAX);  // Counted as INT_MAX - 1, in the last bucket.
  histogram->Add(-5);       // Counted as 0, in bucket 0.
  histogram->Add(1);
  histogram->Add(1);
  EXPECT_EQ(1, histogram->samples().counts(7));
  EXPECT_EQ(1, histogram->samples().counts(0));
  EXPECT_EQ(2, histogram->samples().counts(1));
  EXPECT_EQ(4, histogram->samples().redundant_count());
  // The clamped samples add up as INT_MAX - 1, 0, 1 and 1, which is more than an int can hold.
  EXPECT_EQ(static_cast<int64>(INT_MAX) - 1 + 2, histogram->samples().sum());
  delete histogram;  // Never registered: the caller owns it.
}

TEST(HistogramTest, LinearRangesAndAscii) {
  StatisticsRecorder recorder;
  // Each bucket from 1 to 1098 is one wide, so bucket i starts at i.
  LinearHistogram* histogram = LinearHistogram::FactoryGet(
      "MsgLoop:Test", 1, 1099, 1100, Histogram::kHexRangePrintingFlag);
  EXPECT_EQ(1, histogram->ranges(1));
  EXPECT_EQ(2, histogram->ranges(2));
  EXPECT_EQ(1099, histogram->ranges(1099));
  static const LinearHistogram::DescriptionPair kDescriptions[] = {
      {1, "kTaskRunEvent"}, {2, "kTimerEvent"}, {-1, nullptr}};
  histogram->SetRangeDescriptions(kDescriptions);

  std::string empty;
  histogram->WriteAscii("\n", &empty);
  // With no samples the output ends after the header. The hex flag is not listed, as it only
  // affects printing.
  EXPECT_EQ("Histogram: MsgLoop:Test recorded 0 samples\n", empty);

  // The mean is 6 / 3 = 2. The squares sum to 18, so the variance is 18 / 3 - 4 = 2 and the
  // deviation about 1.4.
  histogram->Add(1);
  histogram->Add(1);
  histogram->Add(4);
  std::string text;
  histogram->WriteAscii("\n", &text);
  std::string bar72(72, '-');
  std::string bar36(36, '-');
#if defined(BASE_KESTREL_VARIANT)
  const std::string header =
      "Histogram: MsgLoop:Test recorded 3 samples, average = 2.0, standard "
      "deviation = 1.4\n";
#else
  const std::string header =
      "Histogram: MsgLoop:Test recorded 3 samples, average = 2.0\n";
#endif
  // The column is 14 wide, one more than kTaskRunEvent. Bucket 2 is empty and described, so it has
  // no line; buckets 5 to 1098 fold into the dots, and the last one, 1099, prints as 0x44b.
  EXPECT_EQ(header + "0             O" + std::string(72, ' ') +
                " (0 = 0.0%)\n"
                "kTaskRunEvent " +
                bar72 +
                "O (2 = 66.7%) {0.0%}\n"
                "0x3           O" +
                std::string(72, ' ') +
                " (0 = 0.0%) {66.7%}\n"
                "0x4           " +
                bar36 + "O" + std::string(36, ' ') +
                " (1 = 33.3%) {66.7%}\n"
                "... \n"
                "0x44b         O" +
                std::string(72, ' ') + " (0 = 0.0%) {100.0%}\n",
            text);
}

TEST(HistogramTest, HeaderNamesFlagsAndSpread) {
  Histogram* histogram = Histogram::FactoryGet(
      "Flagged", 1, 100, 10, Histogram::kUmaTargetedHistogramFlag);
  histogram->Add(10);
  histogram->Add(30);
  std::string text;
  histogram->WriteAscii("|", &text);
#if defined(BASE_KESTREL_VARIANT)
  // Position 0 means the text begins with the header. The variance is (100 + 900) / 2 - 400 = 100,
  // and the bar character shows that the given separator is used.
  EXPECT_EQ(0u, text.find("Histogram: Flagged recorded 2 samples, average = "
                          "20.0, standard deviation = 10.0 (flags = 0x1)|"));
#else
  EXPECT_EQ(0u,
            text.find("Histogram: Flagged recorded 2 samples, average = 20.0 "
                      "(flags = 0x1)|"));
#endif
  delete histogram;
}

}  // namespace
}  // namespace base
