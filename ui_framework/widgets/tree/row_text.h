// A row's text in a list or tree: one line, whatever the text holds.

#ifndef UI_FRAMEWORK_WIDGETS_TREE_ROW_TEXT_H_
#define UI_FRAMEWORK_WIDGETS_TREE_ROW_TEXT_H_

#include <stdint.h>

#include <string>

#include "platform/gdi.h"
#include "ui_framework/core/drawing/text_drawing.h"

namespace velk_ui {

// Draws |text| in |area| as DrawText does, on the row's one line: a line
// break or a tab in it (titles and names read from files' tags may hold
// them) shows as a space instead of starting a second line in the row.
void DrawRowText(Canvas* canvas,
                 const RectF& area,
                 const std::wstring& text,
                 UINT format,
                 uint32_t color);

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_TREE_ROW_TEXT_H_
