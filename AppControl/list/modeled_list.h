// A flat list that mirrors a ListModel: one root row per model item, its
// text from the item's first column, rebuilt, updated, inserted, removed
// and moved as the model reports.

#ifndef APPCONTROL_LIST_MODELED_LIST_H_
#define APPCONTROL_LIST_MODELED_LIST_H_

#include <functional>
#include <memory>

#include "AppControl/list/list_model.h"
#include "base/scoped_observer.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

class ModeledList : public velk_ui::ExtTreeView, public ListModelObserver {
 public:
  // |factory| is not owned and must outlive the list.
  explicit ModeledList(velk_ui::ExtTreeNodeFactory* factory);
  // Leaves the model's observers, so a model that outlives the list never
  // reaches it.
  ~ModeledList() override;

  // Follows |model| (may be empty) instead of the current one and rebuilds
  // the rows.
  void SetModel(std::shared_ptr<ListModel> model);
  const std::shared_ptr<ListModel>& model() const { return model_; }
  // Called after rows were rebuilt, inserted or removed (not after texts
  // changed in place or rows moved).
  void SetChangedHandler(std::function<void()> handler) {
    changed_ = std::move(handler);
  }

  void OnModelChanged() override;
  void OnItemsChanged(int first, int count) override;
  void OnItemsAdded(int first, int count) override;
  void OnNotify(int value) override;
  void OnItemsRemoved(int first, int count) override;
  void OnItemsMoved(int first, int count, int count2) override;

 private:
  int RowCount() const { return static_cast<int>(roots().size()); }
  void SetRowText(velk_ui::ExtTreeNode* row, int item);
  void Changed();

  std::shared_ptr<ListModel> model_;
  std::function<void()> changed_;
  base::ScopedObserver<ListModelObserver> observed_model_{this};
};

#endif  // APPCONTROL_LIST_MODELED_LIST_H_
