// Reading and packing the parameters of mouse and key messages: the
// coordinates of a mouse message are signed 16-bit halves of its LPARAM.

#ifndef UI_FRAMEWORK_CORE_INPUT_MESSAGE_PARAMS_H_
#define UI_FRAMEWORK_CORE_INPUT_MESSAGE_PARAMS_H_

#include "platform/input.h"
#include "platform/user.h"

namespace velk_ui {

inline int SignedLow(LPARAM lparam) {
  return static_cast<short>(LOWORD(lparam));
}

inline int SignedHigh(LPARAM lparam) {
  return static_cast<short>(HIWORD(lparam));
}

inline LPARAM PackPoint(int x, int y) {
  return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)),
                    static_cast<WORD>(static_cast<short>(y)));
}

// WM_MOUSEMOVE up to WM_MOUSEHWHEEL.
inline bool IsMouseMessage(UINT message) {
  return message >= WM_MOUSEMOVE && message <= 0x20E;
}

inline bool IsWheel(UINT message) {
  return message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL;
}

// WM_KEYDOWN up to WM_SYSDEADCHAR.
inline bool IsKeyMessage(UINT message) {
  return message >= WM_KEYDOWN && message <= 0x109;
}

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_INPUT_MESSAGE_PARAMS_H_
