// The rows a tree view shows, in display order, with the top of each: a
// scroll, a hit test or a paint finds its first row by a binary search
// instead of walking every row above it. Rebuilt in one walk after the
// tree changed shape (rows added, removed, moved, hidden, expanded or
// resized); rows appended at the end join without one. A bare root (a row
// of a long flat list with no node object yet) is a row of the view's
// default height whose node is made when the row is first read. UI thread
// only.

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
  // Bare root |root| of |height| is the new last row of a clean index.
  void AppendBare(int root, int height);
  // The node of root |root| was made (or, null, released) without the
  // tree changing shape.
  void Bind(int root, ExtTreeNode* node);

  int size() const { return static_cast<int>(rows_.size()); }
  int total_height() const { return total_; }
  // Makes a bare root's node.
  ExtTreeNode* row(int position) const;
  // Null for a bare root.
  ExtTreeNode* peek(int position) const { return rows_[position]; }
  int top(int position) const { return tops_[position]; }
  // The row holding content coordinate |y|; -1 outside every row.
  int PositionAt(int y) const;
  // -1 when |node| is no row of the view (hidden, collapsed or gone).
  int PositionOf(const ExtTreeNode* node) const;

 private:
  int HeightAt(int position) const;

  const ExtTreeView* view_ = nullptr;
  bool dirty_ = true;
  std::vector<ExtTreeNode*> rows_;
  std::vector<int> tops_;
  // Each row's root index when it is a root, else -1.
  std::vector<int> roots_at_;
  // Each root's position, -1 while hidden.
  std::vector<int> root_positions_;
  int bare_height_ = 0;
  int total_ = 0;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_TREE_TREE_ROW_INDEX_H_
