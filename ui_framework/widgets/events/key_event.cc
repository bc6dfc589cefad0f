/*
 * Turns a window message into a key event, working out type, flags and key code once, at
 * construction.
 */
#include "ui_framework/widgets/events/key_event.h"

#include "ui_framework/widgets/events/event_flags.h"

namespace velk_ui {

KeyEvent::KeyEvent(const MSG& message)
    : message_(message),
      type_(EventTypeFromMessage(message)),
      flags_(EventFlagsFromMessage(message)),
      key_code_(KeyCodeFromMessage(message)) {}

}  // namespace velk_ui
