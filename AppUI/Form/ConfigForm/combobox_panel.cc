/*
 * Builds a label and a read-only combo box, and looks items up in column 0 of the box's model.
 * Items are added through box(), so both lookups see its current rows.
 */
#include "AppUI/Form/ConfigForm/combobox_panel.h"

#include <memory>

#include "AppControl/combobox/simple_combobox.h"
#include "ui_framework/widgets/label/label.h"

namespace {
const int kDropListHeight = 200;
}

ComboboxPanel::ComboboxPanel(const std::wstring& title) {
  title_ = AddChild(std::make_unique<velk_ui::Label>(nullptr));
  title_->set_element_name("ComboBoxTitle");
  title_->SetText(title);
  box_ = AddChild(std::make_unique<SimpleCombobox>());
  box_->set_element_name("ComboBoxValue");
  box_->SetReadOnly();
  box_->set_max_list_size(SIZE{0, kDropListHeight});
}

ComboboxPanel::~ComboboxPanel() {}

int ComboboxPanel::FindItem(const std::wstring& text) const {
  SimpleComboboxModel* model = box_->simple_model();
  for (int i = 0; i < model->RowCount(); ++i) {
    if (model->GetText(i, 0) == text)
      return i;
  }
  return -1;
}

// The index goes to the model unchecked, so test FindItem's -1 before passing it on.
std::wstring ComboboxPanel::GetItemText(int index) const {
  return box_->simple_model()->GetText(index, 0);
}
