// One row of a tree view: its place in the tree (parent, children, index),
// its texts and flags, and the controls shown in its cells. Rows are made
// and destroyed by the view through its node factory; the view keeps the
// index and the selected, check and expanded flags, the owner the visible
// flag and the cells. A row is bare until it is first needed (near the
// view, or its texts or cells read): then its content is made, by the row
// itself (MakeContent) and by the view's row maker, once.

#ifndef UI_FRAMEWORK_WIDGETS_TREE_EXT_TREE_NODE_H_
#define UI_FRAMEWORK_WIDGETS_TREE_EXT_TREE_NODE_H_

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ui_framework/widgets/list/list_item_container.h"

namespace velk_ui {

class Canvas;
class ExtTreeView;

class ExtTreeNode : public ListItemContainer {
 public:
  // Called with each node visited; clearing |descend| skips its children.
  typedef std::function<void(ExtTreeNode* node, bool* descend)> Visitor;

  // Joins |view| as its child. |parent| is null for a root.
  ExtTreeNode(ExtTreeNode* parent,
              int row_height,
              int index,
              ExtTreeView* view);
  ~ExtTreeNode() override;

  // The row's height, whatever its bounds say.
  int GetHeight() const override;
  bool IsVisible() const override;
  // Stores the flag (the view's rows are measured again): the view shows
  // the change at its next layout or paint.
  void SetVisible(bool visible) override;
  const char* GetTypeName() const override;
  // Also leaves every cell list and the flow set.
  void RemoveChild(Control* control) override;
  void LayoutCells() override;
  // Paints the cell of |column| (-1 without a column head) itself; false
  // lets the view draw the cell's text.
  virtual bool PaintCell(Canvas* canvas,
                         int row_index,
                         int column,
                         const RECT& cell);

  // Visits |node| and, while the visitor lets it, its subtree in order.
  static void VisitNode(ExtTreeNode* node, const Visitor& visitor);

  // Registered once per process, for the view's drops.
  static UINT UrlFormat();
  static UINT UrlFormatW();

  ExtTreeNode* parent_node() const { return parent_; }
  ExtTreeView* view() const { return view_; }
  const std::vector<ExtTreeNode*>& child_nodes() const { return children_; }
  int index() const { return index_; }
  bool selected() const { return selected_; }
  bool checked() const { return checked_; }
  bool expanded() const { return expanded_; }
  int row_height() const { return row_height_; }
  // The view measures its rows again at its next layout or paint.
  void set_row_height(int height);
  // Ancestors above the row.
  int Depth() const;

  // The owner's value for the row (a song list's song id), kept by the
  // view while the row has no node.
  long row_key() const { return row_key_; }
  void set_row_key(long key) { row_key_ = key; }
  // Made by the view for a bare root: released again when far from the
  // view and held by nothing.
  bool lazy() const { return lazy_; }

  // Makes the row's content if it is still bare.
  void EnsureMade() const;
  bool made() const { return made_; }

  // Column texts; a column past the table reads empty. Reading makes the
  // row.
  const std::wstring& column_text(int column) const;
  void set_column_text(int column, const std::wstring& text);
  int column_count() const { return static_cast<int>(column_texts_.size()); }

  // The controls of a column's cell, in order (owners enter the controls
  // they added as children); grows the table for a column past it. Makes
  // the row.
  std::vector<Control*>& cells(int column);
  // Cell controls placed after the previous control instead of at their
  // cell's position.
  std::set<Control*>& flow_set() { return flow_; }

 protected:
  // The row's own content (its cell controls), made with the row; before
  // the view's row maker fills it.
  virtual void MakeContent() {}

 private:
  friend class ExtTreeView;
  friend class TreeRowIndex;

  ExtTreeNode* parent_;
  ExtTreeView* view_;
  std::vector<ExtTreeNode*> children_;
  std::vector<std::wstring> column_texts_;
  bool selected_ = false;
  bool checked_ = false;
  bool expanded_ = false;
  bool visible_ = true;
  // Set before the content is made, so a maker reading the row never
  // makes it twice.
  mutable bool made_ = false;
  int row_height_;
  int index_;
  long row_key_ = 0;
  bool lazy_ = false;
  // Children once made: more means an owner put a control in the row
  // (the playing mark), which keeps the row.
  size_t made_children_ = 0;
  // The row's place in the view's row index; checked there before use.
  int row_position_ = -1;
  std::vector<std::vector<Control*>> cells_;
  std::set<Control*> flow_;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_TREE_EXT_TREE_NODE_H_
