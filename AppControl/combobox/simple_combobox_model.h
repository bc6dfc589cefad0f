// A fixed list of strings behind a SimpleCombobox. The owner appends to
// |items| and tells the observer (OnItemsAdded) itself.

#ifndef APPCONTROL_COMBOBOX_SIMPLE_COMBOBOX_MODEL_H_
#define APPCONTROL_COMBOBOX_SIMPLE_COMBOBOX_MODEL_H_

#include <string>
#include <vector>

#include "ui_framework/widgets/combobox/listbox_model.h"

class SimpleComboboxModel : public velk_ui::ListboxModel {
 public:
  SimpleComboboxModel();
  ~SimpleComboboxModel() override;

  int GetCount() override;
  std::wstring GetItemText(int index) override;
  void SetObserver(velk_ui::ListboxModelObserver* observer) override;

  // Appends |text| and tells the observer, when there is one.
  void Append(const std::wstring& text);
  velk_ui::ListboxModelObserver* observer() const { return observer_; }

  std::vector<std::wstring> items;

 private:
  velk_ui::ListboxModelObserver* observer_ = nullptr;
};

#endif  // APPCONTROL_COMBOBOX_SIMPLE_COMBOBOX_MODEL_H_
