/*
 * Supplies a model's defaults: items are visible, show and close notices do nothing, and
 * activation drops the event flags.
 */
#include "ui_framework/widgets/menu/menu_model.h"

namespace velk_ui {

MenuModel::~MenuModel() = default;

bool MenuModel::IsVisibleAt(int) const {
  return true;
}

void MenuModel::ActivatedAtWithFlags(int index, int) {
  ActivatedAt(index);
}

void MenuModel::MenuWillShow() {}

void MenuModel::MenuClosed() {}

}  // namespace velk_ui
