#include "ui_framework/widgets/tree/tree_row_index.h"

#include <algorithm>

#include "ui_framework/widgets/tree/ext_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace velk_ui {

void TreeRowIndex::Rebuild(const ExtTreeView& view) {
  rows_.clear();
  tops_.clear();
  total_ = 0;
  dirty_ = false;
  for (ExtTreeNode* node = view.FirstRow(); node;
       node = view.NextVisibleNode(node)) {
    Append(node);
  }
}

void TreeRowIndex::Append(ExtTreeNode* node) {
  node->row_position_ = static_cast<int>(rows_.size());
  rows_.push_back(node);
  tops_.push_back(total_);
  total_ += node->row_height();
}

int TreeRowIndex::PositionAt(int y) const {
  if (y < 0 || y >= total_)
    return -1;
  // The last top at or above |y|; a row of height 0 never holds a point.
  auto after = std::upper_bound(tops_.begin(), tops_.end(), y);
  int position = static_cast<int>(after - tops_.begin()) - 1;
  while (position >= 0 && rows_[position]->row_height() <= 0)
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
