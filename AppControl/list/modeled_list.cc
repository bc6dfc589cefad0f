/*
 * Keeps one bare root row per model item by repeating the model's reports on the tree. Setting a
 * model rebuilds all rows, while later reports touch just the rows they name. No text is stored
 * here, so a changed text needs a repaint and nothing more.
 */
#include "AppControl/list/modeled_list.h"

#include <vector>

ModeledList::ModeledList(velk_ui::ExtTreeNodeFactory* factory)
    : velk_ui::ExtTreeView(factory) {}

ModeledList::~ModeledList() {
  // Dropped first, so that nothing in the teardown can call the owner's handler.
  changed_ = nullptr;
  SetTextModel(nullptr);
}

void ModeledList::SetModel(std::shared_ptr<velk_ui::TableModel> model) {
  // The old model is left before the assignment below, which may release the last reference to it.
  observed_model_.RemoveAll();
  model_ = std::move(model);
  if (model_)
    observed_model_.Add(model_.get());
  SetTextModel(model_.get());
  OnModelChanged();
}

void ModeledList::Changed() {
  if (changed_)
    changed_();
}

void ModeledList::OnModelChanged() {
  BeginUpdate();
  RemoveAllNodes();
  const int count = model_ ? model_->RowCount() : 0;
  InsertBareRows(0, std::vector<long>(count, 0));
  EndUpdate();
  Changed();
}

void ModeledList::OnItemsChanged(int first, int count) {
  if (count <= 0 || first < 0 || first + count > RowCount() || !model_)
    return;
  // The rows read their texts from the model when painted.
  Repaint();
}

void ModeledList::OnItemsAdded(int first, int count) {
  // A first equal to the row count is accepted and appends.
  if (first > RowCount() || first < 0 || count <= 0 || !model_)
    return;
  BeginUpdate();
  InsertBareRows(first, std::vector<long>(count, 0));
  EndUpdate();
  Changed();
}

void ModeledList::OnItemsRemoved(int first, int count) {
  if (first > RowCount() || count <= 0 || first < 0)
    return;
  BeginUpdate();
  // The rows behind move up after each removal, so the same index is used every time: rows 1 and 2
  // go by removing index 1 twice.
  for (int k = 0; k < count; ++k)
    RemoveNodeAt(nullptr, first);
  EndUpdate();
  Changed();
}

void ModeledList::OnItemsMoved(int first, int count, int count2) {
  if (first < 0 || count <= 0 || count2 <= 0 ||
      first + count + count2 > RowCount())
    return;
  BeginUpdate();
  // With 0, 1, 2 the rows one, a, b become a, b, one. The nodes themselves move, so a pointer to a
  // row stays good.
  MoveRootNodes(first, count, count2);
  EndUpdate();
}
