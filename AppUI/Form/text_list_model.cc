/*
 * Serves a combo box's rows from one vector of strings, whose positions are the row numbers that
 * GetText takes and IndexOf returns.
 */
#include "AppUI/Form/text_list_model.h"

#include <utility>

TextListModel::TextListModel(std::vector<std::wstring> texts)
    : texts_(std::move(texts)) {}

int TextListModel::RowCount() {
  return static_cast<int>(texts_.size());
}

std::wstring TextListModel::GetText(int row, int) {
  if (row < 0 || row >= RowCount())
    return std::wstring();
  return texts_[row];
}

void TextListModel::SetTexts(std::vector<std::wstring> texts) {
  texts_ = std::move(texts);
  // Sent after the move, so an observer that reads back finds the new rows.
  NotifyModelChanged();
}

int TextListModel::IndexOf(const std::wstring& text) const {
  for (size_t i = 0; i < texts_.size(); ++i) {
    if (texts_[i] == text)
      return static_cast<int>(i);
  }
  return -1;
}
