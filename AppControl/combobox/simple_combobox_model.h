// A fixed list of strings behind a SimpleCombobox, appended to by its owner.

#ifndef APPCONTROL_COMBOBOX_SIMPLE_COMBOBOX_MODEL_H_
#define APPCONTROL_COMBOBOX_SIMPLE_COMBOBOX_MODEL_H_

#include <string>
#include <vector>

#include "ui_framework/widgets/list/table_model.h"

class SimpleComboboxModel : public velk_ui::TableModel {
 public:
  SimpleComboboxModel();
  ~SimpleComboboxModel() override;

  int RowCount() override;
  std::wstring GetText(int row, int column) override;

  // Appends |text| and tells the observers.
  void Append(const std::wstring& text);

  std::vector<std::wstring> items;
};

#endif  // APPCONTROL_COMBOBOX_SIMPLE_COMBOBOX_MODEL_H_
