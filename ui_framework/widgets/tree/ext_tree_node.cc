/*
 * Implements a tree row that joins its view's children in its constructor but puts off making its
 * content. Reading a text or a cell list goes through EnsureMade, which runs the row's own maker
 * and then the view's. LayoutCells later places the cell controls from their skin positions and
 * the column widths. Changes of height or visibility only mark the view's row index as outdated,
 * so they are cheap to make in bulk.
 */
#include "ui_framework/widgets/tree/ext_tree_node.h"

#include <algorithm>

#include "ui_framework/widgets/list/column_head.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace velk_ui {

namespace {

bool IsZero(const RECT& rect) {
  return !rect.left && !rect.top && !rect.right && !rect.bottom;
}

bool IsEmpty(const RECT& rect) {
  return rect.right <= rect.left || rect.bottom <= rect.top;
}

}  // namespace

ExtTreeNode::ExtTreeNode(ExtTreeNode* parent,
                         int row_height,
                         int index,
                         ExtTreeView* view)
    : parent_(parent), view_(view), row_height_(row_height), index_(index) {
  UrlFormat();
  UrlFormatW();
  // A row is reached through its list, never by the Tab key.
  set_tab_stop(false);
  const ColumnHead* head = view ? view->column_head() : nullptr;
  // Without a head, or with one that has no columns, the row still gets one column, so column 0
  // exists.
  const size_t columns =
      head && !head->columns().empty() ? head->columns().size() : 1;
  column_texts_.resize(columns);
  cells_.resize(columns);
  // Listed (not yet owned) at once, so that the cells a row class adds in
  // its constructor find their skin under the view's; the view takes
  // ownership from the factory.
  if (view)
    view->AddHeldChild(this);
}

ExtTreeNode::~ExtTreeNode() = default;

// static
UINT ExtTreeNode::UrlFormat() {
  static const UINT format =
      RegisterClipboardFormatW(L"UniformResourceLocator");
  return format;
}

// static
UINT ExtTreeNode::UrlFormatW() {
  static const UINT format =
      RegisterClipboardFormatW(L"UniformResourceLocatorW");
  return format;
}

int ExtTreeNode::GetHeight() const {
  return row_height_;
}

bool ExtTreeNode::IsVisible() const {
  return visible_;
}

void ExtTreeNode::SetVisible(bool visible) {
  if (visible_ == visible)
    return;
  visible_ = visible;
  if (view_)
    view_->InvalidateRows();
}

void ExtTreeNode::set_row_height(int height) {
  if (row_height_ == height)
    return;
  row_height_ = height;
  if (view_)
    view_->InvalidateRows();
}

const char* ExtTreeNode::GetTypeName() const {
  return "TreeNode";
}

// The cell lists and the flow set hold plain pointers, so the control must leave them before the
// base class lets it go; otherwise LayoutCells would place a control that may be gone.
void ExtTreeNode::RemoveChild(Control* control) {
  for (std::vector<Control*>& cell : cells_) {
    auto found = std::find(cell.begin(), cell.end(), control);
    if (found != cell.end())
      cell.erase(found);
  }
  flow_.erase(control);
  ListItemContainer::RemoveChild(control);
}

// A root has depth 0, its child 1.
int ExtTreeNode::Depth() const {
  int depth = 0;
  for (ExtTreeNode* node = parent_; node; node = node->parent_)
    ++depth;
  return depth;
}

void ExtTreeNode::EnsureMade() const {
  if (made_)
    return;
  made_ = true;
  // Content is made through the non-const row: the flag only hides when.
  ExtTreeNode* self = const_cast<ExtTreeNode*>(this);
  self->MakeContent();
  if (view_)
    view_->MakeRows({self});
  // Counted after both makers have run, so the controls they added are not taken for ones an owner
  // put in later.
  self->made_children_ = children().size();
}

const std::wstring& ExtTreeNode::column_text(int column) const {
  EnsureMade();
  // Allocated once and never freed, so the returned reference stays valid even while statics are
  // being destroyed.
  static const std::wstring* const empty = new std::wstring;
  if (column < 0 || column >= static_cast<int>(column_texts_.size()))
    return *empty;
  return column_texts_[column];
}

// Writing does not make the row: a bare row keeps the text and stays bare. Growing the table can
// move the strings, so a reference from column_text must not be kept across this call.
void ExtTreeNode::set_column_text(int column, const std::wstring& text) {
  if (column < 0)
    return;
  if (column >= static_cast<int>(column_texts_.size()))
    column_texts_.resize(column + 1);
  column_texts_[column] = text;
}

// A negative column means the first one. The reference is good only until a later call grows the
// table.
std::vector<Control*>& ExtTreeNode::cells(int column) {
  EnsureMade();
  if (column < 0)
    column = 0;
  if (column >= static_cast<int>(cells_.size()))
    cells_.resize(column + 1);
  return cells_[column];
}

// Walks the columns with x at the left edge of each. With columns 100 and 50 wide and the row at
// 0, a control designed at 5 to 25 in the second column goes to 105 to 125. A flow control after
// it, designed at 4 to 24, goes to 129 to 149.
void ExtTreeNode::LayoutCells() {
  const RECT row = GetBounds();
  if (IsEmpty(row) || IsZero(row))
    return;
  const ColumnHead* head = view_ ? view_->column_head() : nullptr;
  int x = row.left;
  int previous_right = 0;
  for (size_t column = 0; column < cells_.size(); ++column) {
    // A snapshot: placing a control may not change the list, but its
    // bounds handler could.
    const std::vector<Control*> controls = cells_[column];
    for (Control* control : controls) {
      // A hidden control leaves previous_right alone, so flow controls close the gap it would have
      // filled.
      if (!control->IsVisible())
        continue;
      const RECT design = control->skin_position();
      RECT bounds = control->GetBounds();
      if (flow_.count(control)) {
        const int left = previous_right + design.left;
        bounds = RECT{left, design.top, left + (design.right - design.left),
                      design.bottom};
      } else if (!IsEmpty(design)) {
        bounds =
            RECT{design.left + x, design.top, design.right + x, design.bottom};
      }
      control->SetBounds(&bounds);
      // Read back from the control, since one with an empty design keeps its own bounds. The value
      // carries over into the next column, so a flow control that opens a cell follows the last
      // control placed before it.
      previous_right = control->GetBounds().right;
    }
    if (head && column < head->columns().size())
      x += head->columns()[column].width;
    else
      x += row.right - row.left;
  }
}

bool ExtTreeNode::PaintCell(Canvas*, int, int, const RECT&) {
  return false;
}

// static
void ExtTreeNode::VisitNode(ExtTreeNode* node, const Visitor& visitor) {
  if (!node)
    return;
  // True by default, so a visitor that ignores the flag sees the whole subtree, each parent before
  // its children.
  bool descend = true;
  visitor(node, &descend);
  if (!descend)
    return;
  // A snapshot: a visitor may not change the tree, but stay safe if it does.
  const std::vector<ExtTreeNode*> children = node->children_;
  for (ExtTreeNode* child : children)
    VisitNode(child, visitor);
}

}  // namespace velk_ui
