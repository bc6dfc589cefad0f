// The last step of the interface at exit, after the windows and the skin
// manager are gone: the animator, the typefaces only the cache still holds,
// the timer service and the text path's device context.

#ifndef UI_FRAMEWORK_CORE_WINDOWS_UI_SHUTDOWN_H_
#define UI_FRAMEWORK_CORE_WINDOWS_UI_SHUTDOWN_H_

namespace velk_ui {

void UiShutdown();

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_WINDOWS_UI_SHUTDOWN_H_
