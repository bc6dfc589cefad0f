/*
 * Serves strings by row, with an empty string for a row outside the list.
 */
#include "AppControl/combobox/simple_combobox_model.h"

SimpleComboboxModel::SimpleComboboxModel() = default;

SimpleComboboxModel::~SimpleComboboxModel() = default;

int SimpleComboboxModel::RowCount() {
  return static_cast<int>(items.size());
}

std::wstring SimpleComboboxModel::GetText(int row, int) {
  if (row < 0 || row >= static_cast<int>(items.size()))
    return std::wstring();
  return items[row];
}

void SimpleComboboxModel::Append(const std::wstring& text) {
  items.push_back(text);
  // Sent after the push, so observers already find the new row; for the second string the call is
  // (1, 1).
  NotifyItemsAdded(static_cast<int>(items.size()) - 1, 1);
}
