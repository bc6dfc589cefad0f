/*
 * Decodes a key message once, at construction. The three-argument form wraps its values in an MSG
 * without a window and goes through the same decoding.
 */
#include "ui_framework/core/input/key_event.h"

#include "ui_framework/core/input/event_flags.h"

namespace velk_ui {

KeyEvent::KeyEvent(const MSG& message)
    : message_(message),
      type_(EventTypeFromMessage(message)),
      flags_(EventFlagsFromMessage(message)),
      key_code_(KeyCodeFromMessage(message)) {
  // For other messages, dead characters included, character_ keeps its initial 0.
  if (message.message == WM_CHAR || message.message == WM_SYSCHAR ||
      message.message == WM_UNICHAR) {
    character_ = static_cast<int>(message.wParam);
  }
}

KeyEvent::KeyEvent(UINT message, WPARAM wparam, LPARAM lparam)
    : KeyEvent(MSG{nullptr, message, wparam, lparam, 0, {0, 0}}) {}

bool KeyEvent::IsExtendedKey() const {
  return (flags_ & kEventFlagExtended) != 0;
}

}  // namespace velk_ui
