// A mouse message as the widgets hand it on: the message itself, its event
// type and flags, and where it happened in the client coordinates of the
// message's window.

#ifndef UI_FRAMEWORK_CORE_INPUT_MOUSE_EVENT_H_
#define UI_FRAMEWORK_CORE_INPUT_MOUSE_EVENT_H_

#include "platform/user.h"

namespace velk_ui {

class MouseEvent {
 public:
  explicit MouseEvent(const MSG& message);

  const MSG& message() const { return message_; }
  int type() const { return type_; }
  int flags() const { return flags_; }
  int x() const { return x_; }
  int y() const { return y_; }

 private:
  MSG message_;
  int type_;
  int flags_;
  int x_ = 0;
  int y_ = 0;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_INPUT_MOUSE_EVENT_H_
