// A key message as the controls hand it on: the message itself, its event
// type and flags, and the key code (0 for a character message).

#ifndef UI_FRAMEWORK_CORE_INPUT_KEY_EVENT_H_
#define UI_FRAMEWORK_CORE_INPUT_KEY_EVENT_H_

#include "platform/user.h"

namespace velk_ui {

class KeyEvent {
 public:
  explicit KeyEvent(const MSG& message);

  const MSG& message() const { return message_; }
  int type() const { return type_; }
  int flags() const { return flags_; }
  int key_code() const { return key_code_; }
  int character() const { return character_; }

 private:
  MSG message_;
  int type_;
  int flags_;
  int key_code_;
  int character_ = 0;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_INPUT_KEY_EVENT_H_
