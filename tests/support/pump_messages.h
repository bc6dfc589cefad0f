// A test's thread waiting with its windows alive: its messages are pumped
// the way a message loop pumps them while it waits.

#ifndef TESTS_SUPPORT_PUMP_MESSAGES_H_
#define TESTS_SUPPORT_PUMP_MESSAGES_H_

#include <chrono>
#include <functional>

namespace test_support {

// How long a wait looks for new messages before it asks its condition
// again. A state that another process or thread changes without posting to
// this thread (the X server's pixels, a window manager's properties, the
// clipboard's owner) is seen within a slice.
constexpr int kPumpSliceMs = 10;

// Dispatches what the calling thread's queue holds now, translated as a
// message loop does, so that a key press reaches its window with its
// characters. A WM_QUIT is left for the loop that owns it.
void PumpPendingMessages();

// Pumps the calling thread's messages until |done| holds; false only after
// kNoHangMs of real time, or the bound a ScopedPumpBound set (a hang: a
// test's driven clock plays no part). |done| is asked after each batch of
// messages and at least once a slice.
bool PumpMessagesUntil(const std::function<bool()>& done);

// While PumpMessagesUntil runs on the calling thread (also under a loop
// that one of its messages started): the innermost one's deadline. False
// when none runs.
bool CurrentWaitDeadline(std::chrono::steady_clock::time_point* deadline);

// While it lives, the calling thread's waits (PumpMessagesUntil and the
// screen waits built on it) allow |bound_ms|. For tests of web pages: a
// page's first load starts the web engine's processes under the
// sanitizers, which costs what a program's start does, not a wait's.
class ScopedPumpBound {
 public:
  explicit ScopedPumpBound(int bound_ms);
  ScopedPumpBound(const ScopedPumpBound&) = delete;
  ScopedPumpBound& operator=(const ScopedPumpBound&) = delete;
  ~ScopedPumpBound();

 private:
  const int previous_ms_;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_PUMP_MESSAGES_H_
