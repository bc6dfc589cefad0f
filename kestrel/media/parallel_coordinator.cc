/*
 * Each report moves a shared minimum and maximum, and a report that sets a new maximum is paced
 * against the minimum as it stood before. The holder ids let a pin move its own record back.
 */
#include "kestrel/media/parallel_coordinator.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

ParallelCooperator::ParallelCooperator(ParallelCoordinator* coordinator)
    : coordinator_(coordinator), id_(++coordinator->count) {
  ++coordinator_->live;
}

ParallelCooperator::~ParallelCooperator() {
  --coordinator_->live;
}

bool ParallelCooperator::Update(int64_t time) {
  if (time < 0)
    time = 0;
  time_ = time;
  const int64_t saved_min = coordinator_->min_time;
  // The holder can raise the minimum; another pin can only lower it.
  if (coordinator_->min_holder == id_ || time < saved_min) {
    coordinator_->min_time = time;
    coordinator_->min_holder = id_;
  }
  const int64_t saved_max = coordinator_->max_time;
  if (coordinator_->max_holder == id_)
    coordinator_->max_time = time;
  if (saved_max >= time)
    return false;
  coordinator_->max_time = time;
  coordinator_->max_holder = id_;
  return PaceAgainst(saved_min);
}

void ParallelCooperator::ResetForNewSegment() {
  time_ = std::numeric_limits<int64_t>::min();
  // Reported times are never negative, so no other pin's report displaces this minimum: it stays
  // until the last pin to reset reports.
  coordinator_->min_time = std::numeric_limits<int64_t>::min();
  coordinator_->min_holder = id_;
}

int64_t ParallelCooperator::SleepFor(int64_t lead) {
  if (lead < kPaceUnit)
    return 0;
  // A lead of 30000000 gives 7, cut to 4.
  return std::min(lead / kPaceUnit, kMaxSleepMs);
}

bool ParallelCooperator::PaceAgainst(int64_t minimum) {
  // Right after a new segment the minimum is "no time": nothing to pace
  // against yet (and the subtraction would overflow).
  if (minimum == std::numeric_limits<int64_t>::min())
    return false;
  int64_t lead = time_ - minimum;
  int64_t ms = SleepFor(lead);
  if (ms == 0)
    return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  return true;
}
