#include "ui_framework/core/input/key_event.h"

#include "ui_framework/core/input/event_flags.h"

namespace velk_ui {

KeyEvent::KeyEvent(const MSG& message)
    : message_(message),
      type_(EventTypeFromMessage(message)),
      flags_(EventFlagsFromMessage(message)),
      key_code_(KeyCodeFromMessage(message)) {}

}  // namespace velk_ui
