/*
 * Keeps a table of the source rows that pass a prefix test and answers count and text queries
 * through it. A notice from the source rebuilds the table before it is passed on, so observers
 * that query in response see the new rows. Setting a filter only stores its text; the rows follow
 * at the next Refilter, which itself notifies nobody.
 */
#include "ui_framework/widgets/combobox/model_with_filter.h"

namespace velk_ui {

ModelWithFilter::ModelWithFilter(TableModel* source) : source_(source) {
  Refilter();
  source_->AddObserver(this);
}

ModelWithFilter::~ModelWithFilter() {
  source_->RemoveObserver(this);
}

int ModelWithFilter::RowCount() {
  return static_cast<int>(indices_.size());
}

std::wstring ModelWithFilter::GetText(int row, int column) {
  const int source_index = SourceIndex(row);
  return source_index < 0 ? std::wstring()
                          : source_->GetText(source_index, column);
}

int ModelWithFilter::SourceIndex(int index) const {
  if (index < 0 || index >= static_cast<int>(indices_.size()))
    return -1;
  return indices_[index];
}

void ModelWithFilter::Refilter() {
  indices_.clear();
  const int count = source_->RowCount();
  for (int i = 0; i < count; ++i) {
    // Column 0 decides, and case counts: the filter "ab" keeps "abc" but drops "Abc" and "a".
    if (filter_.empty() ||
        source_->GetText(i, 0).compare(0, filter_.size(), filter_) == 0) {
      indices_.push_back(i);
    }
  }
}

void ModelWithFilter::OnModelChanged() {
  Refilter();
  NotifyModelChanged();
}

void ModelWithFilter::OnItemsChanged(int start, int count) {
  Refilter();
  NotifyItemsChanged(start, count);
}

void ModelWithFilter::OnItemsAdded(int start, int count) {
  Refilter();
  NotifyItemsAdded(start, count);
}

void ModelWithFilter::OnItemsRemoved(int start, int count) {
  Refilter();
  NotifyItemsRemoved(start, count);
}

}  // namespace velk_ui
