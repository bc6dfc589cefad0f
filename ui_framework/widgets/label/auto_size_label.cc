#include "ui_framework/widgets/label/auto_size_label.h"

namespace velk_ui {

AutoSizeLabel::AutoSizeLabel() : Label(nullptr) {}

void AutoSizeLabel::OnLayoutChanged() {
  if (text_width() == 0)
    return;
  const int width = text_width() > max_width() ? max_width() : text_width();
  if (width == GetWidth())
    return;
  RECT bounds = GetBounds();
  bounds.right = bounds.left + width;
  SetBounds(&bounds);  // lays out again, at the width it now has
}

}  // namespace velk_ui
