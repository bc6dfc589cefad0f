/*
 * Turns a mouse message into a type, flags and a point at construction, and keeps the message to
 * answer button and wheel questions later.
 */
#include "ui_framework/core/input/mouse_event.h"

#include "platform/window_manager.h"
#include "ui_framework/core/input/event_flags.h"

namespace velk_ui {

MouseEvent::MouseEvent(const MSG& message)
    : message_(message),
      type_(EventTypeFromMessage(message)),
      flags_(EventFlagsFromMessage(message)) {
  // The casts to short keep negative coordinates: 0xFFFF reads as -1, not 65535.
  POINT point = {static_cast<short>(LOWORD(message.lParam)),
                 static_cast<short>(HIWORD(message.lParam))};
  // Client messages carry a client point already; the others a screen one.
  if (!IsClientMouseMessage(message.message))
    ScreenToClient(message.hwnd, &point);
  x_ = point.x;
  y_ = point.y;
}

MouseEvent::MouseEvent(UINT message, WPARAM wparam, LPARAM lparam)
    : MouseEvent(MSG{nullptr, message, wparam, lparam, 0, {0, 0}}) {
  // Set again from lparam, since the delegated constructor may have put the point through
  // ScreenToClient with a null window.
  x_ = static_cast<short>(LOWORD(lparam));
  y_ = static_cast<short>(HIWORD(lparam));
}

bool MouseEvent::IsLeftButton() const {
  return ChangedButtonFlags(message_) == MK_LBUTTON;
}

bool MouseEvent::IsRightButton() const {
  return ChangedButtonFlags(message_) == MK_RBUTTON;
}

int MouseEvent::wheel_delta() const {
  // The high word is signed: 0xFF88 gives -120.
  return static_cast<short>(HIWORD(message_.wParam));
}

}  // namespace velk_ui
