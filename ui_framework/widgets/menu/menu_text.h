// The menus' text: the skin's default face and size, measuring and
// drawing at 12 pixels.

#ifndef UI_FRAMEWORK_WIDGETS_MENU_MENU_TEXT_H_
#define UI_FRAMEWORK_WIDGETS_MENU_MENU_TEXT_H_

#include <stdint.h>

#include <string>

#include "platform/types.h"

namespace velk_ui {

class Canvas;

// The skin's default text size (12 without a skin).
int MenuTextSize();
// The width of |text| at 12 pixels in the default face.
int MeasureMenuText(const std::wstring& text);
// One line in |rect|, 12 pixels, no prefix processing.
void DrawMenuText(Canvas* canvas,
                  const RECT& rect,
                  const std::wstring& text,
                  UINT align,
                  uint32_t color);

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_MENU_MENU_TEXT_H_
