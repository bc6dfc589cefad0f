// Delivery pacing between the output pins of one splitter: each pin (a
// cooperator) reports the stop time of every sample it delivers; the pin
// that has run about 0.42 s or more ahead of the slowest one sleeps a few
// milliseconds. The demux loop reads the maximum as the point up to which
// the outputs have been fed.

#ifndef KESTREL_MEDIA_PARALLEL_COORDINATOR_H_
#define KESTREL_MEDIA_PARALLEL_COORDINATOR_H_

#include <stdint.h>

#include <atomic>

// Shared by the pins; a base of the splitter. Updated by every delivery
// thread and read by the demux thread without a lock.
struct ParallelCoordinator {
  std::atomic<int32_t> count{0};
  // Cooperators alive now (count only grows).
  std::atomic<int32_t> live{0};
  std::atomic<int32_t> max_holder{0};
  std::atomic<int32_t> min_holder{0};
  std::atomic<int64_t> max_time{0};
  std::atomic<int64_t> min_time{0};
};

class ParallelCooperator {
 public:
  // 2^22 units of 100 ns, about 0.42 s.
  static constexpr int64_t kPaceUnit = 4194304;
  static constexpr int64_t kMaxSleepMs = 4;

  // Registers with `coordinator`: ids start at 1 and are never reused.
  explicit ParallelCooperator(ParallelCoordinator* coordinator);
  virtual ~ParallelCooperator();
  ParallelCooperator(const ParallelCooperator&) = delete;
  ParallelCooperator& operator=(const ParallelCooperator&) = delete;

  // Records a delivered sample's stop time; true when it slept.
  bool Update(int64_t time);
  // Whether other cooperators deliver beside this one: a delivery yields
  // its turn to them only then.
  bool HasPeers() const { return coordinator_->live.load() > 1; }
  // A new segment restarts the race from no time at all.
  void ResetForNewSegment();

  virtual bool PaceAgainst(int64_t minimum);

  int32_t cooperator_id() const { return id_; }
  int64_t cooperator_time() const { return time_; }

 protected:
  // How long PaceAgainst sleeps, in milliseconds; tests look at it.
  static int64_t SleepFor(int64_t lead);

 private:
  ParallelCoordinator* coordinator_;
  int32_t id_;
  int64_t time_ = 0;
};

#endif  // KESTREL_MEDIA_PARALLEL_COORDINATOR_H_
