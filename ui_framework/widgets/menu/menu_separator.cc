/*
 * Measures and paints a separator, either a bare line or a caption with the line after it. Whether
 * the control text is empty decides the form in both steps, so a change of text can change the
 * preferred size too. The colour comes from the delegate of the menu around it.
 */
#include "ui_framework/widgets/menu/menu_separator.h"

#include "platform/display.h"
#include "platform/gdi.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/widgets/menu/menu_delegate.h"
#include "ui_framework/widgets/menu/menu_item_kind.h"
#include "ui_framework/widgets/menu/menu_item_view.h"
#include "ui_framework/widgets/menu/menu_text.h"
#include "ui_framework/widgets/menu/submenu_view.h"

namespace velk_ui {

namespace {

// A separator outside a submenu, or in a menu without a delegate, gets the fixed grey.
uint32_t SeparatorColor(Control* separator) {
  SubmenuView* column = dynamic_cast<SubmenuView*>(separator->parent());
  MenuDelegate* delegate =
      column ? column->parent_item()->GetDelegate() : nullptr;
  return delegate ? delegate->look().separator_color : 0xFFA3A3A3;
}

}  // namespace

MenuSeparator::MenuSeparator() {
  set_element_name("_1");
}

MenuSeparator::~MenuSeparator() = default;

int MenuSeparator::GetKindId() const {
  return kMenuSeparatorKindId;
}

SIZE MenuSeparator::GetPreferredSize() {
  if (!text().empty())
    return SIZE{MeasureMenuText(text()), MenuTextSize() + 18};
  return SIZE{10, GetSystemMetrics(SM_CYMENU) / 2 - 1};
}

void MenuSeparator::Paint(Canvas* canvas) {
  const uint32_t color = SeparatorColor(this);
  const int height = GetHeight();
  int line_left = 2;
  int bottom = height;
  if (!text().empty()) {
    const int caption = MeasureMenuText(text());
    const RECT box = {10, 0, 10 + caption, MenuTextSize() + 10 + 5};
    DrawMenuText(canvas, box, text(), DT_LEFT, color);
    // The caption starts at 10, so the line begins 8 pixels after its end: a caption 40 wide puts
    // it at 58.
    line_left = caption + 18;
    bottom -= 2;
  }
  // A bare separator 9 high gives t = 4 and y = 4 + 5 / 2 - 2 = 4, the middle row. With a caption
  // and a height of 30, bottom is 28, t is 11 and y is 17.
  const int t = height / 3 + 1;
  const int y = t + (bottom - t) / 2 - 2;
  canvas->FillRect(RECT{line_left, y, GetWidth() - 2, y + 1}, color);
}

}  // namespace velk_ui
