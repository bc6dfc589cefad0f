#include "ui_framework/widgets/tree/tree_row_index.h"

#include <algorithm>

#include "ui_framework/widgets/tree/ext_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace velk_ui {

namespace {

void AppendShownSubtree(TreeRowIndex* index, ExtTreeNode* node) {
  index->Append(node);
  if (!node->expanded())
    return;
  for (ExtTreeNode* child : node->child_nodes()) {
    if (child->IsVisible())
      AppendShownSubtree(index, child);
  }
}

}  // namespace

void TreeRowIndex::Rebuild(const ExtTreeView& view) {
  view_ = &view;
  rows_.clear();
  tops_.clear();
  roots_at_.clear();
  root_positions_.assign(view.roots_.size(), -1);
  bare_height_ = view.default_row_height();
  total_ = 0;
  dirty_ = false;
  for (size_t i = 0; i < view.roots_.size(); ++i) {
    ExtTreeNode* root = view.roots_[i];
    if (!root)
      AppendBare(static_cast<int>(i), bare_height_);
    else if (root->visible_)
      AppendShownSubtree(this, root);
  }
}

void TreeRowIndex::Append(ExtTreeNode* node) {
  const int position = static_cast<int>(rows_.size());
  node->row_position_ = position;
  rows_.push_back(node);
  tops_.push_back(total_);
  total_ += node->row_height();
  const int root = node->parent_node() ? -1 : node->index();
  roots_at_.push_back(root);
  if (root < 0)
    return;
  if (root >= static_cast<int>(root_positions_.size()))
    root_positions_.resize(root + 1, -1);
  root_positions_[root] = position;
}

void TreeRowIndex::AppendBare(int root, int height) {
  const int position = static_cast<int>(rows_.size());
  bare_height_ = height;
  rows_.push_back(nullptr);
  tops_.push_back(total_);
  total_ += height;
  roots_at_.push_back(root);
  if (root >= static_cast<int>(root_positions_.size()))
    root_positions_.resize(root + 1, -1);
  root_positions_[root] = position;
}

void TreeRowIndex::Bind(int root, ExtTreeNode* node) {
  if (dirty_ || root < 0 || root >= static_cast<int>(root_positions_.size()))
    return;
  const int position = root_positions_[root];
  if (position < 0)
    return;
  rows_[position] = node;
  if (node)
    node->row_position_ = position;
}

ExtTreeNode* TreeRowIndex::row(int position) const {
  ExtTreeNode* node = rows_[position];
  if (!node && view_)
    node = view_->MakeRoot(roots_at_[position]);
  return node;
}

int TreeRowIndex::HeightAt(int position) const {
  return rows_[position] ? rows_[position]->row_height() : bare_height_;
}

int TreeRowIndex::PositionAt(int y) const {
  if (y < 0 || y >= total_)
    return -1;
  // The last top at or above |y|; a row of height 0 never holds a point.
  auto after = std::upper_bound(tops_.begin(), tops_.end(), y);
  int position = static_cast<int>(after - tops_.begin()) - 1;
  while (position >= 0 && HeightAt(position) <= 0)
    --position;
  return position;
}

int TreeRowIndex::PositionOf(const ExtTreeNode* node) const {
  if (!node)
    return -1;
  const int position = node->row_position_;
  if (position < 0 || position >= size() || rows_[position] != node)
    return -1;
  return position;
}

}  // namespace velk_ui
