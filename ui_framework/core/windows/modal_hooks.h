// Two process-wide hooks run around the framework's modal loops and the
// system's modal dialogs, so that whoever installs them can react to the
// modal state (the enter hook's token comes back to the leave hook). None
// is installed by default: both calls then do nothing. UI thread.

#ifndef UI_FRAMEWORK_CORE_WINDOWS_MODAL_HOOKS_H_
#define UI_FRAMEWORK_CORE_WINDOWS_MODAL_HOOKS_H_

namespace velk_ui {

using EnterModalHook = void* (*)();
using LeaveModalHook = void (*)(void* token);

// Installs the hooks (null: none).
void SetModalHooks(EnterModalHook enter, LeaveModalHook leave);

// The enter hook's token, null without one.
void* CallEnterModalHook();
void CallLeaveModalHook(void* token);

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_WINDOWS_MODAL_HOOKS_H_
