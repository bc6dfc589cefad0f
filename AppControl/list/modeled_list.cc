#include "AppControl/list/modeled_list.h"

#include "ui_framework/widgets/tree/ext_tree_node.h"

ModeledList::ModeledList(velk_ui::ExtTreeNodeFactory* factory)
    : velk_ui::ExtTreeView(factory) {}

ModeledList::~ModeledList() {
  changed_ = nullptr;
}

void ModeledList::SetModel(std::shared_ptr<ListModel> model) {
  observed_model_.RemoveAll();
  model_ = std::move(model);
  if (model_)
    observed_model_.Add(model_.get());
  OnModelChanged();
}

void ModeledList::SetRowText(velk_ui::ExtTreeNode* row, int item) {
  if (row)
    row->SetText(model_->GetItemText(item, 0).c_str());
}

void ModeledList::Changed() {
  if (changed_)
    changed_();
}

void ModeledList::OnModelChanged() {
  BeginUpdate();
  RemoveAllNodes();
  const int count = model_ ? model_->GetCount() : 0;
  for (int i = 0; i < count; ++i)
    SetRowText(AppendNode(nullptr), i);
  EndUpdate();
  Changed();
}

void ModeledList::OnItemsChanged(int first, int count) {
  if (count <= 0 || first < 0 || first + count > RowCount() || !model_)
    return;
  BeginUpdate();
  for (int i = first; i < first + count; ++i)
    SetRowText(roots()[i], i);
  EndUpdate();
}

void ModeledList::OnItemsAdded(int first, int count) {
  if (first > RowCount() || first < 0 || count <= 0 || !model_)
    return;
  BeginUpdate();
  for (int k = 0; k < count; ++k) {
    const int at = first + k;
    velk_ui::ExtTreeNode* row =
        at >= RowCount() ? AppendNode(nullptr) : InsertNodeBefore(roots()[at]);
    SetRowText(row, at);
  }
  EndUpdate();
  Changed();
}

void ModeledList::OnNotify(int) {}

void ModeledList::OnItemsRemoved(int first, int count) {
  if (first > RowCount() || count <= 0 || first < 0)
    return;
  BeginUpdate();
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
  MoveRootNodes(first, count, count2);
  EndUpdate();
}
