// A flat list that mirrors a table model: one root row per model item,
// rebuilt, inserted, removed and moved as the model reports. The rows stay
// bare until the view needs them and their texts are the model's, asked at
// paint.

#ifndef APPCONTROL_LIST_MODELED_LIST_H_
#define APPCONTROL_LIST_MODELED_LIST_H_

#include <functional>
#include <memory>

#include "base/scoped_observer.h"
#include "ui_framework/widgets/list/table_model.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

class ModeledList : public velk_ui::ExtTreeView,
                    public velk_ui::TableModelObserver {
 public:
  // |factory| is not owned and must outlive the list.
  explicit ModeledList(velk_ui::ExtTreeNodeFactory* factory);
  // Leaves the model's observers, so a model that outlives the list never
  // reaches it.
  ~ModeledList() override;

  // Follows |model| (may be empty) instead of the current one and rebuilds
  // the rows.
  void SetModel(std::shared_ptr<velk_ui::TableModel> model);
  const std::shared_ptr<velk_ui::TableModel>& model() const { return model_; }
  // Called after rows were rebuilt, inserted or removed (not after texts
  // changed in place or rows moved).
  void SetChangedHandler(std::function<void()> handler) {
    changed_ = std::move(handler);
  }

  void OnModelChanged() override;
  void OnItemsChanged(int first, int count) override;
  void OnItemsAdded(int first, int count) override;
  void OnItemsRemoved(int first, int count) override;
  void OnItemsMoved(int first, int count, int count2) override;

 private:
  int RowCount() const { return static_cast<int>(roots().size()); }
  void Changed();

  std::shared_ptr<velk_ui::TableModel> model_;
  std::function<void()> changed_;
  base::ScopedObserver<velk_ui::TableModelObserver> observed_model_{this};
};

#endif  // APPCONTROL_LIST_MODELED_LIST_H_
