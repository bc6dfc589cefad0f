// A combo box's list of fixed texts (sex, years, months, days, genres).

#ifndef APPUI_FORM_TEXT_LIST_MODEL_H_
#define APPUI_FORM_TEXT_LIST_MODEL_H_

#include <string>
#include <vector>

#include "ui_framework/widgets/list/table_model.h"

class TextListModel : public velk_ui::TableModel {
 public:
  TextListModel() = default;
  explicit TextListModel(std::vector<std::wstring> texts);

  int RowCount() override;
  // Empty for a row out of range.
  std::wstring GetText(int row, int column) override;

  // Replaces every text; the observers hear of the change.
  void SetTexts(std::vector<std::wstring> texts);
  // The index of |text|; -1 when absent.
  int IndexOf(const std::wstring& text) const;

 private:
  std::vector<std::wstring> texts_;
};

#endif  // APPUI_FORM_TEXT_LIST_MODEL_H_
