// Message-only windows for tests of the window system's queues and of code
// that needs a window to post to or to own something.

#ifndef TESTS_SUPPORT_MESSAGE_WINDOW_H_
#define TESTS_SUPPORT_MESSAGE_WINDOW_H_

#include "platform/user.h"
// The pump tests wait through while their windows live.
#include "support/pump_messages.h"

namespace test_support {

// A new message-only window of a class registered once per process; |proc|
// answers its messages. Destroyed by the caller (or with its thread).
HWND MakeMessageWindow(WNDPROC proc = &DefWindowProcW);

}  // namespace test_support

#endif  // TESTS_SUPPORT_MESSAGE_WINDOW_H_
