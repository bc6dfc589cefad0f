// Runs a pop-up the way the program does: inside a task of the UI message
// loop, with the pump's wake-up message queued ahead of the input, so that
// the pump takes the input out of the queue in the pop-up loop's place.

#ifndef UI_FRAMEWORK_CORE_WINDOWS_POPUP_TEST_UTIL_H_
#define UI_FRAMEWORK_CORE_WINDOWS_POPUP_TEST_UTIL_H_

#include <functional>

#include "platform/platform.h"

namespace velk_ui {

// Queues |input| behind the wake-up and answers what |run| answered, on the
// thread's UI loop, or on one of its own when the thread has none. A run
// that never ends is ended after a few seconds by a WM_CLOSE with
// kPopupNeverEnded to |popup|, so a loop blind to
// the input fails its test instead of hanging it.
constexpr int kPopupNeverEnded = 99;
int RunBehindPumpWakeUp(HWND popup,
                        const std::function<void()>& input,
                        const std::function<int()>& run);

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_WINDOWS_POPUP_TEST_UTIL_H_
