#include "AppUI/Form/text_list_model.h"

#include <utility>

TextListModel::TextListModel(std::vector<std::wstring> texts)
    : texts_(std::move(texts)) {}

int TextListModel::GetCount() {
  return static_cast<int>(texts_.size());
}

std::wstring TextListModel::GetItemText(int index) {
  if (index < 0 || index >= GetCount())
    return std::wstring();
  return texts_[index];
}

void TextListModel::SetObserver(velk_ui::ListboxModelObserver* observer) {
  observer_ = observer;
}

void TextListModel::SetTexts(std::vector<std::wstring> texts) {
  texts_ = std::move(texts);
  if (observer_)
    observer_->OnModelChanged();
}

int TextListModel::IndexOf(const std::wstring& text) const {
  for (size_t i = 0; i < texts_.size(); ++i) {
    if (texts_[i] == text)
      return static_cast<int>(i);
  }
  return -1;
}
