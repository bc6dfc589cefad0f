#include "ui_framework/widgets/combobox/model_with_filter.h"

namespace velk_ui {

ModelWithFilter::ModelWithFilter(ListboxModel* source) : source_(source) {
  Refilter();
}

ModelWithFilter::~ModelWithFilter() {
  if (observer_)
    source_->SetObserver(nullptr);
}

int ModelWithFilter::GetCount() {
  return static_cast<int>(indices_.size());
}

std::wstring ModelWithFilter::GetItemText(int index) {
  const int source_index = SourceIndex(index);
  return source_index < 0 ? std::wstring() : source_->GetItemText(source_index);
}

int ModelWithFilter::SourceIndex(int index) const {
  if (index < 0 || index >= static_cast<int>(indices_.size()))
    return -1;
  return indices_[index];
}

void ModelWithFilter::SetObserver(ListboxModelObserver* observer) {
  if (observer == observer_)
    return;
  source_->SetObserver(nullptr);
  observer_ = observer;
  if (observer_)
    source_->SetObserver(this);
}

void ModelWithFilter::Refilter() {
  indices_.clear();
  const int count = source_->GetCount();
  for (int i = 0; i < count; ++i) {
    if (filter_.empty() ||
        source_->GetItemText(i).compare(0, filter_.size(), filter_) == 0) {
      indices_.push_back(i);
    }
  }
}

void ModelWithFilter::OnModelChanged() {
  Refilter();
  if (observer_)
    observer_->OnModelChanged();
}

void ModelWithFilter::OnItemsChanged(int start, int count) {
  Refilter();
  if (observer_)
    observer_->OnItemsChanged(start, count);
}

void ModelWithFilter::OnItemsAdded(int start, int count) {
  Refilter();
  if (observer_)
    observer_->OnItemsAdded(start, count);
}

void ModelWithFilter::OnItemsRemoved(int start, int count) {
  Refilter();
  if (observer_)
    observer_->OnItemsRemoved(start, count);
}

}  // namespace velk_ui
