// The framework's controls and windows belong to one thread, the UI thread:
// the thread whose loop runs their windows' messages. The first framework
// object the process makes binds it (the program makes its skin manager and
// windows on the main thread before anything else), and the public entries
// of the controls, windows, timers and animations check it:
//
//   void Control::SetVisible(bool visible) {
//     DCHECK_ON_UI_THREAD();
//     ...
//   }
//
// A call from another thread fails the check (the process ends with "called
// on the wrong thread" in builds with checks, the tests' among them). Other
// threads reach the interface by posting a task to the UI loop.

#ifndef UI_FRAMEWORK_CORE_BASE_UI_THREAD_H_
#define UI_FRAMEWORK_CORE_BASE_UI_THREAD_H_

#include "base/threading/thread_checker.h"

namespace velk_ui {

// Bound to the UI thread (the first caller's, when nothing bound it yet).
const base::ThreadChecker& UiThreadChecker();

}  // namespace velk_ui

#define DCHECK_ON_UI_THREAD() \
  DCHECK_CALLED_ON_VALID_THREAD(::velk_ui::UiThreadChecker())

#endif  // UI_FRAMEWORK_CORE_BASE_UI_THREAD_H_
