// The millisecond tick every timing of the framework reads (animations,
// hint delays, glyph ages). It is the system's GetTickCount unless a test
// drives its own clock.

#ifndef UI_FRAMEWORK_CORE_BASE_UI_CLOCK_H_
#define UI_FRAMEWORK_CORE_BASE_UI_CLOCK_H_

#include "platform/types.h"

namespace velk_ui {

typedef DWORD (*UiTickSource)();

DWORD UiTickCount();
// Null gives GetTickCount back.
void SetUiTickSourceForTesting(UiTickSource source);

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_BASE_UI_CLOCK_H_
