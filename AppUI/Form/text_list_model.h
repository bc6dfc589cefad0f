// A combo box's list of fixed texts (sex, years, months, days, genres).

#ifndef APPUI_FORM_TEXT_LIST_MODEL_H_
#define APPUI_FORM_TEXT_LIST_MODEL_H_

#include <string>
#include <vector>

#include "ui_framework/widgets/combobox/listbox_model.h"

class TextListModel : public velk_ui::ListboxModel {
 public:
  TextListModel() = default;
  explicit TextListModel(std::vector<std::wstring> texts);

  int GetCount() override;
  // Empty for an index out of range.
  std::wstring GetItemText(int index) override;
  void SetObserver(velk_ui::ListboxModelObserver* observer) override;

  // Replaces every text; an attached observer hears of the change.
  void SetTexts(std::vector<std::wstring> texts);
  // The index of |text|; -1 when absent.
  int IndexOf(const std::wstring& text) const;

 private:
  std::vector<std::wstring> texts_;
  velk_ui::ListboxModelObserver* observer_ = nullptr;
};

#endif  // APPUI_FORM_TEXT_LIST_MODEL_H_
