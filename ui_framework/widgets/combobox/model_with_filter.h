// The items of another model whose text starts with a filter text (all of
// them without one), in the source's order. Observing the source while it
// lives, it refilters on every change and passes the notice on to its own
// observers.

#ifndef UI_FRAMEWORK_WIDGETS_COMBOBOX_MODEL_WITH_FILTER_H_
#define UI_FRAMEWORK_WIDGETS_COMBOBOX_MODEL_WITH_FILTER_H_

#include <string>
#include <vector>

#include "ui_framework/widgets/list/table_model.h"

namespace velk_ui {

class ModelWithFilter : public TableModel, public TableModelObserver {
 public:
  // |source| must outlive the filter.
  explicit ModelWithFilter(TableModel* source);
  ~ModelWithFilter() override;

  int RowCount() override;
  std::wstring GetText(int row, int column) override;

  void OnModelChanged() override;
  void OnItemsChanged(int start, int count) override;
  void OnItemsAdded(int start, int count) override;
  void OnItemsRemoved(int start, int count) override;

  void set_filter(const std::wstring& filter) { filter_ = filter; }
  void Refilter();
  // The source's index of row |index|; -1 out of range.
  int SourceIndex(int index) const;

 private:
  TableModel* source_;
  std::vector<int> indices_;
  std::wstring filter_;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_COMBOBOX_MODEL_WITH_FILTER_H_
