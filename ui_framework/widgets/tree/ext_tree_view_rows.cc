// The tree view's bare rows: roots of a long flat list that have no node
// object until the view needs them, and the nodes made for them released
// again once far from the view; and the filling of rows near the view.

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "ui_framework/widgets/tree/ext_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_node_factory.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace velk_ui {

void ExtTreeView::InsertBareRows(int index, const std::vector<long>& keys) {
  if (keys.empty())
    return;
  const bool append = index < 0 || index >= static_cast<int>(roots_.size());
  if (append)
    index = static_cast<int>(roots_.size());
  const bool grow_index = append && !row_index_.dirty();
  roots_.insert(roots_.begin() + index, keys.size(), nullptr);
  root_keys_.insert(root_keys_.begin() + index, keys.begin(), keys.end());
  if (grow_index) {
    row_index_.AppendBareRun(index, static_cast<int>(keys.size()),
                             default_row_height_);
  } else {
    Renumber(nullptr, index);
    row_index_.Invalidate();
  }
  RowsAdded();
}

size_t ExtTreeView::made_root_count() const {
  size_t count = 0;
  for (ExtTreeNode* root : roots_)
    count += root != nullptr;
  return count;
}

long ExtTreeView::RootKey(int index) const {
  if (index < 0 || index >= static_cast<int>(roots_.size()))
    return 0;
  // A made root keeps its key on its node until it is released.
  return roots_[index] ? roots_[index]->row_key_ : root_keys_[index];
}

ExtTreeNode* ExtTreeView::MakeRoot(int index) const {
  if (index < 0 || index >= static_cast<int>(roots_.size()))
    return nullptr;
  if (roots_[index])
    return roots_[index];
  // Making a bare row's node changes no row: the view stays logically
  // the same, so const questions may make it.
  auto* self = const_cast<ExtTreeView*>(this);
  ExtTreeNode* node = self->AddChild(
      factory_->CreateNode(nullptr, default_row_height_, index, self));
  if (!node)
    return nullptr;
  node->lazy_ = true;
  node->row_key_ = root_keys_[index];
  roots_[index] = node;
  lazy_nodes_.insert(node);
  row_index_.Bind(index, node);
  if (node->row_height_ != default_row_height_ || !node->visible_)
    row_index_.Invalidate();
  return node;
}

bool ExtTreeView::MayRelease(const ExtTreeNode* node) const {
  const ExtTreeNode* held[] = {top_node_,   current_node_, hot_node_,
                               hover_node_, pressed_node_, last_hit_node_,
                               band_anchor_};
  if (std::find(std::begin(held), std::end(held), node) != std::end(held))
    return false;
  return node->lazy_ && !node->parent_ && !node->selected_ && !node->checked_ &&
         !node->expanded_ && node->visible_ && node->children_.empty() &&
         node->row_height_ == default_row_height_ &&
         node->children().size() <= node->made_children_;
}

void ExtTreeView::ReleaseFarRows(int first, int end) {
  const TreeRowIndex& rows = Rows();
  // Rows a saved selection may select again stay.
  std::unordered_set<const ExtTreeNode*> kept(base_selection_.begin(),
                                              base_selection_.end());
  kept.insert(range_selection_.begin(), range_selection_.end());
  std::vector<ExtTreeNode*> going;
  std::unordered_set<const Control*> leaving;
  for (ExtTreeNode* node : lazy_nodes_) {
    const int position = rows.PositionOf(node);
    if (position >= first && position < end)
      continue;
    if (position >= 0 && MayRelease(node) && !kept.count(node)) {
      going.push_back(node);
      leaving.insert(node);
    }
  }
  if (going.empty())
    return;
  // One pass over the children, however many go.
  DetachChildren(
      [&leaving](Control* child) { return leaving.count(child) != 0; });
  for (ExtTreeNode* node : going) {
    lazy_nodes_.erase(node);
    roots_[node->index_] = nullptr;
    root_keys_[node->index_] = node->row_key_;
    row_index_.Bind(node->index_, nullptr);
    factory_->DeleteNode(std::unique_ptr<ExtTreeNode>(node));
  }
}

void ExtTreeView::MakeRows(const std::vector<ExtTreeNode*>& nodes) {
  if (row_maker_ && !nodes.empty())
    row_maker_(this, nodes);
}

void ExtTreeView::MakeRowsNearView(bool release) {
  const int height = std::max(GetHeight(), 0);
  const TreeRowIndex& rows = Rows();
  int position = rows.PositionAt(std::max(scroll_offset_ - height, 0));
  if (position < 0)
    return;
  const int end = scroll_offset_ + 2 * height;
  if (release && !lazy_nodes_.empty()) {
    // Two pages either side stay, so a small scroll back finds its rows.
    const int keep_first =
        std::max(rows.PositionAt(std::max(scroll_offset_ - 2 * height, 0)), 0);
    int keep_end = rows.PositionAt(scroll_offset_ + 3 * height);
    ReleaseFarRows(keep_first, keep_end < 0 ? rows.size() : keep_end + 1);
  }
  std::vector<ExtTreeNode*> bare;
  for (; position < rows.size() && rows.top(position) < end; ++position) {
    ExtTreeNode* node = rows.row(position);
    if (node->made_)
      continue;
    node->made_ = true;
    bare.push_back(node);
  }
  for (ExtTreeNode* node : bare)
    node->MakeContent();
  MakeRows(bare);
  for (ExtTreeNode* node : bare)
    node->made_children_ = node->children().size();
}

}  // namespace velk_ui
