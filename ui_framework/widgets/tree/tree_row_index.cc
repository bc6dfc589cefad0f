/*
 * Translates between row positions, vertical offsets and nodes. Rebuild walks the view's roots and
 * must come first, since it sets the view through which the run's nodes are read. Rows before the
 * run sit in parallel vectors, while the run is only a start, a count and a height. Appends
 * lengthen the run where they can; otherwise StoreRun turns it into stored rows first, so stored
 * rows always precede it. Lookups pick arithmetic or the vectors by which side of that border they
 * fall on.
 */
#include "ui_framework/widgets/tree/tree_row_index.h"

#include <algorithm>

#include "ui_framework/widgets/tree/ext_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace velk_ui {

namespace {

// Parent before children gives display order; a collapsed or hidden node cuts off everything below
// it.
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
  bare_height_ = view.default_row_height();
  run_count_ = 0;
  total_ = 0;
  dirty_ = false;
  // The plain roots at the end become the run; the rows before them are
  // stored.
  const int roots = static_cast<int>(view.roots_.size());
  // With five plain roots except for root 1, expanded with children, this stops at 2: roots 0 and
  // 1 are stored, 2 to 4 counted.
  int run_root = roots;
  while (run_root > 0 && Plain(run_root - 1))
    --run_root;
  root_positions_.assign(run_root, -1);
  for (int i = 0; i < run_root; ++i) {
    ExtTreeNode* root = view.roots_[i];
    if (!root)
      AppendBareRun(i, 1, bare_height_);
    else if (root->visible_)
      AppendShownSubtree(this, root);
  }
  // A bare root followed by a hidden one leaves a run open after the loop; it is stored here so
  // that the final run starts at run_root.
  StoreRun();
  AppendBareRun(run_root, roots - run_root, bare_height_);
}

// A hidden root can't be plain, because the run counts one row for every root index it spans.
bool TreeRowIndex::Plain(int root) const {
  const ExtTreeNode* node = view_->roots_[root];
  return !node || (node->visible_ && node->row_height_ == bare_height_ &&
                   (!node->expanded_ || node->children_.empty()));
}

void TreeRowIndex::Append(ExtTreeNode* node) {
  const int root = node->parent_node() ? -1 : node->index();
  if (root >= 0 && run_count_ > 0 && root == run_root_ + run_count_ &&
      Plain(root)) {
    // size() must be read before the count grows: it is still the new row's own position.
    node->row_position_ = size();
    ++run_count_;
    total_ += bare_height_;
    return;
  }
  StoreRun();
  StoreRow(node, root, node->row_height());
}

void TreeRowIndex::AppendBareRun(int first, int count, int height) {
  if (count <= 0)
    return;
  if (run_count_ > 0 &&
      (first != run_root_ + run_count_ || height != bare_height_)) {
    // Must precede the change of bare_height_, which gives the old run's bare rows their height.
    StoreRun();
  }
  bare_height_ = height;
  if (run_count_ == 0) {
    run_root_ = first;
    run_top_ = total_;
  }
  run_count_ += count;
  total_ += count * height;
}

void TreeRowIndex::StoreRun() {
  if (run_count_ == 0)
    return;
  const int first = run_root_;
  const int count = run_count_;
  // Emptied and rewound first, because StoreRow adds each height again. A run of three 20-high
  // rows at top 40 takes total_ from 100 back to 40, stores tops 40, 60 and 80, and ends at 100.
  run_count_ = 0;
  total_ = run_top_;
  Reserve(static_cast<size_t>(count));
  for (int root = first; root < first + count; ++root) {
    ExtTreeNode* node = view_->roots_[root];
    StoreRow(node, root, node ? node->row_height() : bare_height_);
  }
}

void TreeRowIndex::StoreRow(ExtTreeNode* node, int root, int height) {
  const int position = static_cast<int>(rows_.size());
  if (node)
    node->row_position_ = position;
  Reserve(1);
  rows_.push_back(node);
  tops_.push_back(total_);
  total_ += height;
  roots_at_.push_back(root);
  if (root < 0)
    return;
  if (root >= static_cast<int>(root_positions_.size())) {
    if (static_cast<size_t>(root) >= root_positions_.capacity()) {
      root_positions_.reserve(std::max(static_cast<size_t>(root) + 1,
                                       2 * root_positions_.capacity()));
    }
    // Roots skipped over, such as hidden ones, get -1.
    root_positions_.resize(root + 1, -1);
  }
  root_positions_[root] = position;
}

void TreeRowIndex::Reserve(size_t more) {
  const size_t wanted = rows_.size() + more;
  if (wanted <= rows_.capacity())
    return;
  // With 8 rows in a capacity of 8, one more asks for max(9, 16) = 16, so repeated appends rarely
  // reallocate.
  const size_t room = std::max(wanted, 2 * rows_.capacity());
  rows_.reserve(room);
  tops_.reserve(room);
  roots_at_.reserve(room);
}

void TreeRowIndex::Bind(int root, ExtTreeNode* node) {
  if (dirty_ || root < 0)
    return;
  int position = -1;
  if (run_count_ > 0 && root >= run_root_ && root < run_root_ + run_count_) {
    // Nothing to write in rows_ here: peek reads a run's node from the view's roots.
    position = static_cast<int>(rows_.size()) + root - run_root_;
  } else if (root < static_cast<int>(root_positions_.size())) {
    position = root_positions_[root];
    if (position >= 0)
      rows_[position] = node;
  }
  if (node && position >= 0)
    node->row_position_ = position;
}

ExtTreeNode* TreeRowIndex::row(int position) const {
  if (InRun(position))
    return view_->MakeRoot(RunRoot(position));
  ExtTreeNode* node = rows_[position];
  if (!node && view_)
    node = view_->MakeRoot(roots_at_[position]);
  return node;
}

ExtTreeNode* TreeRowIndex::peek(int position) const {
  return InRun(position) ? view_->roots_[RunRoot(position)] : rows_[position];
}

int TreeRowIndex::top(int position) const {
  if (!InRun(position))
    return tops_[position];
  return run_top_ + (position - static_cast<int>(rows_.size())) * bare_height_;
}

int TreeRowIndex::HeightAt(int position) const {
  const ExtTreeNode* node = peek(position);
  return node ? node->row_height() : bare_height_;
}

int TreeRowIndex::PositionAt(int y) const {
  if (y < 0 || y >= total_)
    return -1;
  // In the run every row is as high as the next: the row is counted.
  if (run_count_ > 0 && y >= run_top_ && bare_height_ > 0)
    return static_cast<int>(rows_.size()) + (y - run_top_) / bare_height_;
  // The last top at or above |y|; a row of height 0 never holds a point.
  auto after = std::upper_bound(tops_.begin(), tops_.end(), y);
  // With tops 0, 20, 20 and y = 20 this gives position 2: the row of height 0 at position 1 shares
  // that top and is passed over.
  int position = static_cast<int>(after - tops_.begin()) - 1;
  while (position >= 0 && HeightAt(position) <= 0)
    --position;
  return position;
}

int TreeRowIndex::PositionOf(const ExtTreeNode* node) const {
  if (!node)
    return -1;
  // A root of the run is where its index says (a rebuild counts the run's
  // places instead of writing them into its nodes).
  const int root = node->parent_ ? -1 : node->index_;
  if (run_count_ > 0 && root >= run_root_ && root < run_root_ + run_count_ &&
      view_->roots_[root] == node) {
    return static_cast<int>(rows_.size()) + root - run_root_;
  }
  const int position = node->row_position_;
  // A node keeps its old row_position_ after its row goes, so the number counts only if that row
  // still holds this node. The range check comes first because peek makes none.
  if (position < 0 || position >= size() || peek(position) != node)
    return -1;
  return position;
}

}  // namespace velk_ui
