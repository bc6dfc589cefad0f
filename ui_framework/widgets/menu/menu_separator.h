// A separator line between menu items, with an optional caption (the
// control text) before it.

#ifndef UI_FRAMEWORK_WIDGETS_MENU_MENU_SEPARATOR_H_
#define UI_FRAMEWORK_WIDGETS_MENU_MENU_SEPARATOR_H_

#include "ui_framework/widgets/menu/pseudo_view.h"

namespace velk_ui {

class MenuSeparator : public internal::PseudoView {
 public:
  MenuSeparator();
  ~MenuSeparator() override;

  int GetKindId() const override;
  SIZE GetPreferredSize() override;
  void Paint(Canvas* canvas) override;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_MENU_MENU_SEPARATOR_H_
