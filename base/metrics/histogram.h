// Named histograms of integer samples: Histogram with exponentially spaced
// buckets, LinearHistogram with evenly spaced ones, a process-wide registry
// (StatisticsRecorder) and a text rendering. The message loop can count its
// tasks in one; nothing in the program switches that on.

#ifndef BASE_METRICS_HISTOGRAM_H_
#define BASE_METRICS_HISTOGRAM_H_

#include <map>
#include <string>
#include <vector>

#include "base/base_variant.h"
#include "base/basictypes.h"

BASE_VARIANT_BEGIN

namespace base {

class Lock;

class Histogram {
 public:
  typedef int Sample;
  typedef int Count;
  typedef std::vector<Sample> Ranges;

  static const Sample kSampleType_MAX;  // The largest int.
  static const size_t kBucketCount_MAX;

  enum Flags {
    kNoFlags = 0,
    kUmaTargetedHistogramFlag = 0x1,  // Meant for upload.
    kHexRangePrintingFlag = 0x8000,   // Bucket ranges printed in hex.
  };

  // The samples of one histogram.
  class SampleSet {
   public:
    explicit SampleSet(size_t bucket_count = 0);
    void Accumulate(Sample value, Count count, size_t index);

    Count counts(size_t i) const { return counts_[i]; }
    Count TotalCount() const;
    int64 sum() const { return sum_; }
    int64 redundant_count() const { return redundant_count_; }
#if defined(BASE_KESTREL_VARIANT)
    double square_sum() const {
      return square_sum_;
    }
#endif

   private:
    std::vector<Count> counts_;
    int64 sum_;
    // Kept besides the counts to detect corruption.
    int64 redundant_count_;
#if defined(BASE_KESTREL_VARIANT)
    double square_sum_ = 0;
#endif
    // The variant's own part of Accumulate (histogram_kestrel.cc keeps
    // the squares, histogram_program.cc nothing).
    void AccumulateVariant(Sample value, Count count);
  };

  // The registered histogram of that name, or a new one (registered when
  // the recorder is active, else returned unregistered).
  static Histogram* FactoryGet(const std::string& name,
                               Sample minimum,
                               Sample maximum,
                               size_t bucket_count,
                               int flags);

  virtual ~Histogram();

  void Add(Sample value);

  // Header, then one line per bucket (runs of empty ones folded into
  // "... "), each ended with |newline|.
  void WriteAscii(const std::string& newline, std::string* output) const;

  const std::string& histogram_name() const {
    return histogram_name_;
  }
  int flags() const {
    return flags_;
  }
  void SetFlags(int flags) {
    flags_ |= flags;
  }
  Sample declared_min() const {
    return declared_min_;
  }
  Sample declared_max() const {
    return declared_max_;
  }
  size_t bucket_count() const {
    return bucket_count_;
  }
  Sample ranges(size_t i) const {
    return ranges_[i];
  }
  uint32 range_checksum() const {
    return range_checksum_;
  }
  const SampleSet& samples() const {
    return sample_;
  }

  // The checksum rule: the number of ranges folded with every range but
  // the last, four bytes each, least significant first, through the CRC-32
  // table (no initial or final inversion).
  static uint32 ComputeRangeChecksum(const Ranges& ranges);

 protected:
  Histogram(const std::string& name,
            Sample minimum,
            Sample maximum,
            size_t bucket_count);

  // Fills the ranges and computes the checksum.
  void Initialize();
  virtual void InitializeBucketRange();
  void SetBucketRange(size_t i, Sample value) {
    ranges_[i] = value;
  }

  // Count per unit of bucket width, for scaling the bars.
  virtual double GetBucketSize(Count current, size_t i) const;
  virtual std::string GetAsciiBucketRange(size_t i) const;
  virtual bool PrintEmptyBucket(size_t index) const;

 private:
  // ", average = ..." (the core's variant adds the standard deviation).
  static void AppendAverage(const SampleSet& snapshot,
                            Count sample_count,
                            std::string* output);
  size_t BucketIndex(Sample value) const;

  void WriteAsciiHeader(const SampleSet& snapshot,
                        Count sample_count,
                        std::string* output) const;
  double GetPeakBucketSize(const SampleSet& snapshot) const;

  std::string histogram_name_;
  Sample declared_min_;
  Sample declared_max_;
  size_t bucket_count_;
  int flags_;
  Ranges ranges_;
  uint32 range_checksum_;
  SampleSet sample_;

  DISALLOW_COPY_AND_ASSIGN(Histogram);
};

class LinearHistogram : public Histogram {
 public:
  struct DescriptionPair {
    Sample sample;
    const char* description;  // Null ends a list.
  };

  static LinearHistogram* FactoryGet(const std::string& name,
                                     Sample minimum,
                                     Sample maximum,
                                     size_t bucket_count,
                                     int flags);

  // Texts printed instead of the range of the bucket starting at a sample;
  // empty buckets with a description are not printed.
  void SetRangeDescriptions(const DescriptionPair descriptions[]);

 protected:
  LinearHistogram(const std::string& name,
                  Sample minimum,
                  Sample maximum,
                  size_t bucket_count);

  void InitializeBucketRange() override;
  double GetBucketSize(Count current, size_t i) const override;
  std::string GetAsciiBucketRange(size_t i) const override;
  bool PrintEmptyBucket(size_t index) const override;

 private:
  std::map<Sample, std::string> bucket_description_;
};

// The registry: active while one instance exists.
class StatisticsRecorder {
 public:
  StatisticsRecorder();
  ~StatisticsRecorder();

  static bool IsActive();
  // Registers |histogram| (the recorder then owns it) or, when one of that
  // name exists, deletes it and returns the existing one. Inactive: returns
  // it unchanged.
  static Histogram* RegisterOrDeleteDuplicate(Histogram* histogram);
  static bool FindHistogram(const std::string& name, Histogram** histogram);

 private:
  typedef std::map<std::string, Histogram*> HistogramMap;

  static HistogramMap* histograms_;
  static Lock* lock_;

  DISALLOW_COPY_AND_ASSIGN(StatisticsRecorder);
};

}  // namespace base

BASE_VARIANT_END

#endif  // BASE_METRICS_HISTOGRAM_H_
