// What a window message says as an input event: its type and the flags of
// the keys and buttons held, for the typed key and mouse events the widgets
// hand to their callables.

#ifndef UI_FRAMEWORK_CORE_INPUT_EVENT_FLAGS_H_
#define UI_FRAMEWORK_CORE_INPUT_EVENT_FLAGS_H_

#include "platform/user.h"

namespace velk_ui {

enum EventType {
  kEventNone = 0,
  kEventMousePressed = 1,
  kEventMouseDragged = 2,
  kEventMouseReleased = 3,
  kEventMouseMoved = 4,
  kEventMouseExited = 6,
  kEventKeyPressed = 7,
  kEventKeyReleased = 8,
  kEventMouseWheel = 9,
};

enum EventFlag {
  kEventFlagShift = 0x2,
  kEventFlagControl = 0x4,
  kEventFlagAlt = 0x8,
  kEventFlagLeftButton = 0x10,
  kEventFlagMiddleButton = 0x20,
  kEventFlagRightButton = 0x40,
  kEventFlagExtended = 0x100,
  kEventFlagDoubleClick = 0x10000,
  kEventFlagNonClient = 0x20000,
};

// Shift, Control and Alt from the keyboard state; the extended-key bit of a
// key message; Shift and Control from a client mouse message's wParam.
int KeyStateFlags(const MSG& message);
// The MK_ value of the button a press, release or double click is about.
int ChangedButtonFlags(const MSG& message);
int MouseStateFlags(const MSG& message);
int EventFlagsFromMessage(const MSG& message);
int EventTypeFromMessage(const MSG& message);
// wParam, but 0 for the character messages.
int KeyCodeFromMessage(const MSG& message);

// Client mouse messages: lParam holds a client point.
bool IsClientMouseMessage(UINT message);
// Mouse messages of either kind.
bool IsAnyMouseMessage(UINT message);

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_INPUT_EVENT_FLAGS_H_
