#include "AppControl/combobox/simple_combobox_model.h"

SimpleComboboxModel::SimpleComboboxModel() = default;

SimpleComboboxModel::~SimpleComboboxModel() = default;

int SimpleComboboxModel::GetCount() {
  return static_cast<int>(items.size());
}

std::wstring SimpleComboboxModel::GetItemText(int index) {
  if (index < 0 || index >= static_cast<int>(items.size()))
    return std::wstring();
  return items[index];
}

void SimpleComboboxModel::SetObserver(velk_ui::ListboxModelObserver* observer) {
  observer_ = observer;
}

void SimpleComboboxModel::Append(const std::wstring& text) {
  items.push_back(text);
  if (observer_)
    observer_->OnItemsAdded(static_cast<int>(items.size()) - 1, 1);
}
