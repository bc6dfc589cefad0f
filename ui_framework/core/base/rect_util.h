// Small rectangle helpers of the framework's own (RECT is left, top, right,
// bottom; empty when right <= left or bottom <= top).

#ifndef UI_FRAMEWORK_CORE_BASE_RECT_UTIL_H_
#define UI_FRAMEWORK_CORE_BASE_RECT_UTIL_H_

#include "platform/types.h"

namespace velk_ui {

inline RECT MakeRect(LONG left, LONG top, LONG right, LONG bottom) {
  RECT rect = {left, top, right, bottom};
  return rect;
}

inline bool IsRectEmpty(const RECT& rect) {
  return rect.right <= rect.left || rect.bottom <= rect.top;
}

inline RECT OffsetRectBy(const RECT& rect, LONG dx, LONG dy) {
  return MakeRect(rect.left + dx, rect.top + dy, rect.right + dx,
                  rect.bottom + dy);
}

// The common part; empty (all zero) when there is none.
inline RECT IntersectRects(const RECT& a, const RECT& b) {
  RECT out =
      MakeRect(a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
               a.right < b.right ? a.right : b.right,
               a.bottom < b.bottom ? a.bottom : b.bottom);
  return IsRectEmpty(out) ? MakeRect(0, 0, 0, 0) : out;
}

inline bool RectContains(const RECT& rect, LONG x, LONG y) {
  return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_BASE_RECT_UTIL_H_
