// A test's thread waiting with its windows alive: its messages are pumped
// the way a message loop pumps them while it waits.

#ifndef TESTS_SUPPORT_PUMP_MESSAGES_H_
#define TESTS_SUPPORT_PUMP_MESSAGES_H_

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
// kNoHangMs of real time (a hang: a test's driven clock plays no part).
// |done| is asked after each batch of messages and at least once a slice.
bool PumpMessagesUntil(const std::function<bool()>& done);

}  // namespace test_support

#endif  // TESTS_SUPPORT_PUMP_MESSAGES_H_
