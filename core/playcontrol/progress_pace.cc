/*
 * Keeps a list of the live watches and, whenever one calls Show or is destroyed, takes the
 * smallest positive interval, at most kUnseenMs, and passes it on if it differs from the last one.
 */
#include "core/playcontrol/progress_pace.h"

#include <algorithm>
#include <utility>

ProgressPace::ProgressPace(std::function<void(int interval_ms)> apply)
    : apply_(std::move(apply)) {}

ProgressPace::~ProgressPace() = default;

ProgressPace::Watch::Watch(ProgressPace* pace) : pace_(pace) {
  pace_->watches_.push_back(this);
}

ProgressPace::Watch::~Watch() {
  auto& watches = pace_->watches_;
  watches.erase(std::remove(watches.begin(), watches.end(), this),
                watches.end());
  pace_->Update();
}

void ProgressPace::Watch::Show(int interval_ms) {
  interval_ms_ = std::max(0, interval_ms);
  pace_->Update();
}

void ProgressPace::Update() {
  int interval = kUnseenMs;
  for (const Watch* watch : watches_) {
    if (watch->interval_ms() > 0)
      interval = std::min(interval, watch->interval_ms());
  }
  if (interval == applied_ms_)
    return;
  // Stored first, so a callback that asks for the interval gets the new one.
  applied_ms_ = interval;
  if (apply_)
    apply_(interval);
}
