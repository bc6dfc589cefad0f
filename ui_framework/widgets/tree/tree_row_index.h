// The rows a tree view shows, in display order, with the top of each: a
// scroll, a hit test or a paint finds its first row by a binary search
// instead of walking every row above it. Rebuilt in one walk after the
// tree changed shape (rows added, removed, moved, hidden, expanded or
// resized); rows appended at the end join without one. UI thread only.

#ifndef UI_FRAMEWORK_WIDGETS_TREE_TREE_ROW_INDEX_H_
#define UI_FRAMEWORK_WIDGETS_TREE_TREE_ROW_INDEX_H_

#include <vector>

namespace velk_ui {

class ExtTreeNode;
class ExtTreeView;

class TreeRowIndex {
 public:
  TreeRowIndex() = default;
  TreeRowIndex(const TreeRowIndex&) = delete;
  TreeRowIndex& operator=(const TreeRowIndex&) = delete;

  // The next question rebuilds the index.
  void Invalidate() { dirty_ = true; }
  bool dirty() const { return dirty_; }
  void Rebuild(const ExtTreeView& view);
  // |node| is the new last row of a clean index.
  void Append(ExtTreeNode* node);

  int size() const { return static_cast<int>(rows_.size()); }
  int total_height() const { return total_; }
  ExtTreeNode* row(int position) const { return rows_[position]; }
  int top(int position) const { return tops_[position]; }
  // The row holding content coordinate |y|; -1 outside every row.
  int PositionAt(int y) const;
  // -1 when |node| is no row of the view (hidden, collapsed or gone).
  int PositionOf(const ExtTreeNode* node) const;

 private:
  bool dirty_ = true;
  std::vector<ExtTreeNode*> rows_;
  std::vector<int> tops_;
  int total_ = 0;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_TREE_TREE_ROW_INDEX_H_
