/*
 * Holds one process-wide tick source behind an atomic pointer, so threads may read it during a
 * swap; null selects the system's tick.
 */
#include "ui_framework/core/base/ui_clock.h"

#include <atomic>

#include "platform/kernel.h"

namespace velk_ui {

namespace {

std::atomic<UiTickSource> g_source{nullptr};

}  // namespace

DWORD UiTickCount() {
  UiTickSource source = g_source.load(std::memory_order_acquire);
  return source ? source() : GetTickCount();
}

void SetUiTickSourceForTesting(UiTickSource source) {
  g_source.store(source, std::memory_order_release);
}

}  // namespace velk_ui
