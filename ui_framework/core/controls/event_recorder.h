// Where the framework offers what the user does, for whoever wants to
// record it: UI events addressed by element path, and key events of a
// control. No recorder is installed in the program, so both calls do
// nothing unless a hook is set (tests set one). UI thread.

#ifndef UI_FRAMEWORK_CORE_CONTROLS_EVENT_RECORDER_H_
#define UI_FRAMEWORK_CORE_CONTROLS_EVENT_RECORDER_H_

#include <functional>
#include <string>

#include "platform/types.h"

namespace velk_ui {

class Control;

// The kinds menus record.
enum UiEventKind { kUiEventMenuCommand = 4 };

typedef std::function<
    void(const std::string& element_path, int kind, WPARAM, LPARAM)>
    UiEventHook;

// Null removes the hook.
void SetUiEventHook(UiEventHook hook);
void RecordUiEvent(const std::string& element_path,
                   int kind,
                   WPARAM wparam,
                   LPARAM lparam);
// The same for a key event of |control|, addressed by the element names of
// the control and its ancestors ("Form/Panel/Button").
void RecordKeyEvent(Control* control, int kind, WPARAM wparam, LPARAM lparam);
std::string ElementPath(const Control* control);

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_CONTROLS_EVENT_RECORDER_H_
