/*
 * Translates Windows mouse and key messages into an event type, flag bits and a key code. The
 * kButtonMessages table settles the event type, changed button and double-click flag of button
 * messages, so these agree with each other. EventFlagsFromMessage joins the modifier bits with the
 * button bits of mouse messages. Modifiers also come from the calling thread's key state, so the
 * result depends on when the message is translated.
 */
#include "ui_framework/core/input/event_flags.h"

#include "platform/input.h"
#include "ui_framework/core/base/ui_messages.h"

namespace velk_ui {

namespace {

bool IsKeyMessage(UINT message) {
  return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR ||
         message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

// Hover and leave are numbered outside the contiguous range, hence the separate tests.
bool IsNonClientMouseMessage(UINT message) {
  return (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK) ||
         message == WM_NCMOUSEHOVER || message == WM_NCMOUSELEAVE;
}

// The button each press, release and double click is about, in both the
// client and non-client ranges.
struct ButtonMessage {
  UINT message;
  int button;
  EventType type;
  bool double_click;
};

const ButtonMessage kButtonMessages[] = {
    {WM_LBUTTONDOWN, MK_LBUTTON, kEventMousePressed, false},
    {WM_LBUTTONUP, MK_LBUTTON, kEventMouseReleased, false},
    {WM_LBUTTONDBLCLK, MK_LBUTTON, kEventMousePressed, true},
    {WM_RBUTTONDOWN, MK_RBUTTON, kEventMousePressed, false},
    {WM_RBUTTONUP, MK_RBUTTON, kEventMouseReleased, false},
    {WM_RBUTTONDBLCLK, MK_RBUTTON, kEventMousePressed, true},
    {WM_MBUTTONDOWN, MK_MBUTTON, kEventMousePressed, false},
    {WM_MBUTTONUP, MK_MBUTTON, kEventMouseReleased, false},
    {WM_MBUTTONDBLCLK, MK_MBUTTON, kEventMousePressed, true},
    {WM_XBUTTONDOWN, MK_XBUTTON1, kEventMousePressed, false},
    {WM_XBUTTONUP, MK_XBUTTON1, kEventMouseReleased, false},
    {WM_XBUTTONDBLCLK, MK_XBUTTON1, kEventMousePressed, true},
    {WM_NCLBUTTONDOWN, MK_LBUTTON, kEventMousePressed, false},
    {WM_NCLBUTTONUP, MK_LBUTTON, kEventMouseReleased, false},
    {WM_NCLBUTTONDBLCLK, MK_LBUTTON, kEventMousePressed, true},
    {WM_NCRBUTTONDOWN, MK_RBUTTON, kEventMousePressed, false},
    {WM_NCRBUTTONUP, MK_RBUTTON, kEventMouseReleased, false},
    {WM_NCRBUTTONDBLCLK, MK_RBUTTON, kEventMousePressed, true},
    {WM_NCMBUTTONDOWN, MK_MBUTTON, kEventMousePressed, false},
    {WM_NCMBUTTONUP, MK_MBUTTON, kEventMouseReleased, false},
    {WM_NCMBUTTONDBLCLK, MK_MBUTTON, kEventMousePressed, true},
    {WM_NCXBUTTONDOWN, MK_XBUTTON1, kEventMousePressed, false},
    {WM_NCXBUTTONUP, MK_XBUTTON1, kEventMouseReleased, false},
    {WM_NCXBUTTONDBLCLK, MK_XBUTTON1, kEventMousePressed, true},
};

// Null for messages that press or release no button, such as moves and wheels; callers must test
// for it.
const ButtonMessage* FindButtonMessage(UINT message) {
  for (const ButtonMessage& entry : kButtonMessages) {
    if (entry.message == message)
      return &entry;
  }
  return nullptr;
}

// The MK_ bits of wParam as event flags.
struct ButtonFlag {
  int mk;
  int flag;
};

const ButtonFlag kButtonFlags[] = {
    {MK_LBUTTON, kEventFlagLeftButton},
    {MK_MBUTTON, kEventFlagMiddleButton},
    {MK_RBUTTON, kEventFlagRightButton},
};

}  // namespace

// KeyStateFlags and MouseStateFlags read wParam's low bits as MK_ values only when this holds.
bool IsClientMouseMessage(UINT message) {
  return (message >= WM_MOUSEFIRST && message <= WM_MOUSEHWHEEL) ||
         message == WM_MOUSEHOVER || message == UIM_MOUSELEAVE;
}

bool IsAnyMouseMessage(UINT message) {
  return IsClientMouseMessage(message) || IsNonClientMouseMessage(message);
}

int KeyStateFlags(const MSG& message) {
  int flags = 0;
  // The high bit means the key is down; the low bit is only its toggle state.
  if (GetKeyState(VK_SHIFT) & 0x8000)
    flags |= kEventFlagShift;
  if (GetKeyState(VK_CONTROL) & 0x8000)
    flags |= kEventFlagControl;
  if (GetKeyState(VK_MENU) & 0x8000)
    flags |= kEventFlagAlt;
  // The extended bit sits in lParam's high word, which has this layout only in key messages.
  if (IsKeyMessage(message.message) && (HIWORD(message.lParam) & KF_EXTENDED))
    flags |= kEventFlagExtended;
  // MK_SHIFT (4) and MK_CONTROL (8) move down to 2 and 4, and the mask drops the button bits: a
  // wParam of 0x0D, with the left button also held, gives 6.
  if (IsClientMouseMessage(message.message))
    flags |= static_cast<int>((message.wParam >> 1) & 6);
  return flags;
}

int ChangedButtonFlags(const MSG& message) {
  const ButtonMessage* entry = FindButtonMessage(message.message);
  return entry ? entry->button : 0;
}

int MouseStateFlags(const MSG& message) {
  // On a release wParam no longer holds the button that went up, so the table supplies it: right
  // released while left is held gives 2 | 1 = 3, which sets both flags.
  int buttons = ChangedButtonFlags(message);
  // Non-client messages carry a hit-test code in wParam, which must not be read as buttons:
  // HTCAPTION is 2, the same value as MK_RBUTTON.
  if (IsClientMouseMessage(message.message))
    buttons |= static_cast<int>(message.wParam & 0xFF);
  int flags = 0;
  for (const ButtonFlag& entry : kButtonFlags) {
    if (buttons & entry.mk)
      flags |= entry.flag;
  }
  const ButtonMessage* entry = FindButtonMessage(message.message);
  if (entry && entry->double_click)
    flags |= kEventFlagDoubleClick;
  if (IsNonClientMouseMessage(message.message))
    flags |= kEventFlagNonClient;
  return flags;
}

int EventFlagsFromMessage(const MSG& message) {
  int flags = KeyStateFlags(message);
  if (IsAnyMouseMessage(message.message))
    flags |= MouseStateFlags(message);
  return flags;
}

int EventTypeFromMessage(const MSG& message) {
  // A double click comes back as a press here; only the flag from MouseStateFlags tells the two
  // apart.
  if (const ButtonMessage* entry = FindButtonMessage(message.message))
    return entry->type;
  switch (message.message) {
    case WM_MOUSEMOVE: {
      // Only buttons make a move a drag; the Shift and Control bits that wParam may also hold are
      // masked out.
      const WPARAM held =
          MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1 | MK_XBUTTON2;
      return (message.wParam & held) ? kEventMouseDragged : kEventMouseMoved;
    }
    // With a hit-test code in wParam, held buttons are unknown, so this is a plain move even
    // during a drag.
    case WM_NCMOUSEMOVE:
      return kEventMouseMoved;
    case WM_NCMOUSELEAVE:
    case UIM_MOUSELEAVE:
      return kEventMouseExited;
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
      return kEventKeyPressed;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      return kEventKeyReleased;
    case WM_MOUSEWHEEL:
      return kEventMouseWheel;
    default:
      return kEventNone;
  }
}

int KeyCodeFromMessage(const MSG& message) {
  // Character messages carry a character code in wParam rather than a virtual key, so they give 0.
  // Other messages are not checked, and the result is a key code only if the caller passes a key
  // message.
  if (message.message == WM_CHAR || message.message == WM_SYSCHAR ||
      message.message == WM_UNICHAR) {
    return 0;
  }
  return static_cast<int>(message.wParam);
}

}  // namespace velk_ui
