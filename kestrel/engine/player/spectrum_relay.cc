#include "kestrel/engine/player/spectrum_relay.h"

#include <utility>

SpectrumRelay::SpectrumRelay(Target target) : target_(std::move(target)) {}

void SpectrumRelay::Relay(const void* data, int count) {
  std::lock_guard<std::mutex> hold(lock_);
  if (target_)
    target_(data, count);
}

void SpectrumRelay::Close() {
  std::lock_guard<std::mutex> hold(lock_);
  target_ = nullptr;
}
