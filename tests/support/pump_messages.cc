#include "support/pump_messages.h"

#include <chrono>
#include <vector>

#include "platform/user.h"
#include "support/no_hang.h"

namespace test_support {

namespace {

thread_local int g_bound_ms = kNoHangMs;
// The deadlines of the waits running on this thread, innermost last.
thread_local std::vector<std::chrono::steady_clock::time_point> g_waits;

// Dispatches what the queue holds now; a WM_QUIT is taken out and told to
// the caller (left queued, it would wake every wait at once).
bool DispatchPending(int* quit_code) {
  bool quit = false;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quit = true;
      *quit_code = static_cast<int>(msg.wParam);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return quit;
}

}  // namespace

ScopedPumpBound::ScopedPumpBound(int bound_ms) : previous_ms_(g_bound_ms) {
  g_bound_ms = bound_ms;
}

ScopedPumpBound::~ScopedPumpBound() {
  g_bound_ms = previous_ms_;
}

void PumpPendingMessages() {
  int code = 0;
  if (DispatchPending(&code))
    PostQuitMessage(code);
}

bool CurrentWaitDeadline(std::chrono::steady_clock::time_point* deadline) {
  if (g_waits.empty())
    return false;
  *deadline = g_waits.back();
  return true;
}

bool PumpMessagesUntil(const std::function<bool()>& done) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(g_bound_ms);
  g_waits.push_back(deadline);
  bool quit = false;
  int code = 0;
  bool held = false;
  for (;;) {
    quit |= DispatchPending(&code);
    if (done()) {
      held = true;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline)
      break;
    // A message ends the slice at once.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kPumpSliceMs, QS_ALLINPUT);
  }
  g_waits.pop_back();
  if (quit)
    PostQuitMessage(code);
  return held;
}

}  // namespace test_support
