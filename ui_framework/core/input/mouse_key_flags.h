// The MK_ flags of the keyboard and mouse state right now, for code that
// acts outside a mouse message (the tree view while dragging).

#ifndef UI_FRAMEWORK_CORE_INPUT_MOUSE_KEY_FLAGS_H_
#define UI_FRAMEWORK_CORE_INPUT_MOUSE_KEY_FLAGS_H_

namespace velk_ui {

// MK_LBUTTON, MK_RBUTTON, MK_SHIFT, MK_CONTROL, MK_MBUTTON, MK_XBUTTON1
// and MK_XBUTTON2 of the keys held down; 0 when the state cannot be read.
int GetMouseKeyFlags();

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_INPUT_MOUSE_KEY_FLAGS_H_
