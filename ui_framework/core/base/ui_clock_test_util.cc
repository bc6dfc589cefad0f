#include "ui_framework/core/base/ui_clock_test_util.h"

#include <atomic>

#include "platform/kernel.h"
#include "ui_framework/core/base/ui_clock.h"

namespace velk_ui {

namespace {

// The tick source is a plain function, so the held tick lives here. Atomic:
// a worker thread may read the UI clock while the test moves it.
std::atomic<DWORD> g_held_now{0};

DWORD HeldNow() {
  return g_held_now.load(std::memory_order_acquire);
}

}  // namespace

ScopedUiClock::ScopedUiClock() : ScopedUiClock(GetTickCount()) {}

ScopedUiClock::ScopedUiClock(DWORD now) {
  Set(now);
  SetUiTickSourceForTesting(&HeldNow);
}

ScopedUiClock::~ScopedUiClock() {
  SetUiTickSourceForTesting(nullptr);
}

DWORD ScopedUiClock::now() const {
  return HeldNow();
}

void ScopedUiClock::Set(DWORD now) {
  g_held_now.store(now, std::memory_order_release);
}

void ScopedUiClock::Advance(DWORD milliseconds) {
  g_held_now.fetch_add(milliseconds, std::memory_order_acq_rel);
}

}  // namespace velk_ui
