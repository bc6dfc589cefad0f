// A UI clock the test moves by hand. Fades, animations, hint delays and
// glyph ages all read the UI clock; left on the system's clock, a loaded
// machine's pause between two of a test's steps moves them on by itself.

#ifndef UI_FRAMEWORK_CORE_BASE_UI_CLOCK_TEST_UTIL_H_
#define UI_FRAMEWORK_CORE_BASE_UI_CLOCK_TEST_UTIL_H_

#include "platform/types.h"

namespace velk_ui {

// Holds the UI clock still at a tick the test sets while it lives; the
// system's clock is back once it goes. One at a time.
class ScopedUiClock {
 public:
  // Starts at |now|, or at the system's tick when none is given.
  ScopedUiClock();
  explicit ScopedUiClock(DWORD now);
  ScopedUiClock(const ScopedUiClock&) = delete;
  ScopedUiClock& operator=(const ScopedUiClock&) = delete;
  ~ScopedUiClock();

  DWORD now() const;
  void Set(DWORD now);
  void Advance(DWORD milliseconds);
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_BASE_UI_CLOCK_TEST_UTIL_H_
