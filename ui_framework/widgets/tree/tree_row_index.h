// The rows a tree view shows, in display order, with the top of each: a
// scroll, a hit test or a paint finds its first row by a binary search
// instead of walking every row above it. Rebuilt in one walk after the
// tree changed shape (rows added, removed, moved, hidden, expanded or
// resized); rows appended at the end join without one. A bare root (a row
// of a long flat list with no node object yet) is a row of the view's
// default height whose node is made when the row is first read.
//
// The last rows, when they are a run of plain roots (bare, or made but
// shown at the bare height with no children shown), are kept as a run:
// their places and tops are counted, not stored, so a library's flat list
// costs the index nothing per row. UI thread only.

#ifndef UI_FRAMEWORK_WIDGETS_TREE_TREE_ROW_INDEX_H_
#define UI_FRAMEWORK_WIDGETS_TREE_TREE_ROW_INDEX_H_

#include <stddef.h>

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
  // Bare roots |first| to |first| + |count| - 1, each of |height|, are the
  // new last rows of a clean index.
  void AppendBareRun(int first, int count, int height);
  // The node of root |root| was made (or, null, released) without the
  // tree changing shape.
  void Bind(int root, ExtTreeNode* node);

  int size() const { return static_cast<int>(rows_.size()) + run_count_; }
  int total_height() const { return total_; }
  // Makes a bare root's node.
  ExtTreeNode* row(int position) const;
  // Null for a bare root.
  ExtTreeNode* peek(int position) const;
  int top(int position) const;
  // The row holding content coordinate |y|; -1 outside every row.
  int PositionAt(int y) const;
  // -1 when |node| is no row of the view (hidden, collapsed or gone).
  int PositionOf(const ExtTreeNode* node) const;

 private:
  int HeightAt(int position) const;
  bool InRun(int position) const {
    return position >= static_cast<int>(rows_.size());
  }
  int RunRoot(int position) const {
    return run_root_ + position - static_cast<int>(rows_.size());
  }
  // Whether root |root| of the view can stand in the run.
  bool Plain(int root) const;
  // Stores the run's rows one by one, so that a row of another kind can
  // follow them.
  void StoreRun();
  void StoreRow(ExtTreeNode* node, int root, int height);
  // Room for |more| stored rows, grown geometrically.
  void Reserve(size_t more);

  const ExtTreeView* view_ = nullptr;
  bool dirty_ = true;
  // The stored rows, before the run.
  std::vector<ExtTreeNode*> rows_;
  std::vector<int> tops_;
  // Each stored row's root index when it is a root, else -1.
  std::vector<int> roots_at_;
  // Each stored root's position, -1 while hidden.
  std::vector<int> root_positions_;
  // The run: roots run_root_ to run_root_ + run_count_ - 1, each
  // bare_height_ high, from run_top_ on.
  int run_root_ = 0;
  int run_count_ = 0;
  int run_top_ = 0;
  int bare_height_ = 0;
  int total_ = 0;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_TREE_TREE_ROW_INDEX_H_
