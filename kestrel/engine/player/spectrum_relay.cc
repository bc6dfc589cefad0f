/*
 * Calls the target under the lock that Close takes, so the target must not call back into the
 * relay.
 */
#include "kestrel/engine/player/spectrum_relay.h"

#include <utility>

SpectrumRelay::SpectrumRelay(Target target) : target_(std::move(target)) {}

void SpectrumRelay::Relay(const void* data, int count) {
  base::AutoLock hold(lock_);
  if (target_)
    target_(data, count);
}

void SpectrumRelay::Close() {
  base::AutoLock hold(lock_);
  target_ = nullptr;
}
