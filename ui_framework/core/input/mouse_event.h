// A mouse message as the controls and widgets hand it on: the message
// itself, its event type and flags, where it happened, the keys and buttons
// held and the button it is about. A window's message carries a point in its
// window's client coordinates (a screen point is turned into one); a
// control's carries one in the control's own coordinates.

#ifndef UI_FRAMEWORK_CORE_INPUT_MOUSE_EVENT_H_
#define UI_FRAMEWORK_CORE_INPUT_MOUSE_EVENT_H_

#include "platform/input.h"
#include "platform/user.h"

namespace velk_ui {

class MouseEvent {
 public:
  explicit MouseEvent(const MSG& message);
  // A control's message: |lparam| holds the point in its own coordinates.
  MouseEvent(UINT message, WPARAM wparam, LPARAM lparam);

  const MSG& message() const { return message_; }
  int type() const { return type_; }
  int flags() const { return flags_; }
  int x() const { return x_; }
  int y() const { return y_; }
  POINT location() const { return POINT{x_, y_}; }

  // The keys and buttons held, as the message reports them (MK_ values).
  int key_state() const { return LOWORD(message_.wParam); }
  bool IsShiftDown() const { return (key_state() & MK_SHIFT) != 0; }
  bool IsControlDown() const { return (key_state() & MK_CONTROL) != 0; }
  bool IsLeftButtonDown() const { return (key_state() & MK_LBUTTON) != 0; }
  // The left button is held and nothing else: no other button, no Shift or
  // Control.
  bool IsOnlyLeftButtonDown() const { return key_state() == MK_LBUTTON; }
  // The button a press or release is about.
  bool IsLeftButton() const;
  bool IsRightButton() const;
  // A wheel's turn, in WHEEL_DELTA units.
  int wheel_delta() const;

 private:
  MSG message_;
  int type_;
  int flags_;
  int x_ = 0;
  int y_ = 0;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_INPUT_MOUSE_EVENT_H_
