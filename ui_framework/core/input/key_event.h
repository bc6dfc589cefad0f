// A key message as the controls and widgets hand it on: the message
// itself, its event type and flags, and the key code (0 for a character
// message) or the character (0 for a key message).

#ifndef UI_FRAMEWORK_CORE_INPUT_KEY_EVENT_H_
#define UI_FRAMEWORK_CORE_INPUT_KEY_EVENT_H_

#include "platform/user.h"

namespace velk_ui {

class KeyEvent {
 public:
  explicit KeyEvent(const MSG& message);
  // A control's message.
  KeyEvent(UINT message, WPARAM wparam, LPARAM lparam);

  const MSG& message() const { return message_; }
  int type() const { return type_; }
  int flags() const { return flags_; }
  int key_code() const { return key_code_; }
  int character() const { return character_; }
  // The key is one of the keyboard's extended keys (the arrows and the
  // editing keys beside the main block).
  bool IsExtendedKey() const;

 private:
  MSG message_;
  int type_;
  int flags_;
  int key_code_;
  int character_ = 0;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_INPUT_KEY_EVENT_H_
