/*
 * Keeps a tree of rows, scrolls it and places the rows in view. Root entries may be null, standing
 * for bare rows that are made when first needed, and a key list runs parallel to the roots.
 * Changes to the tree mark the row index as outdated; Rows rebuilds it on the next question about
 * tops, hits or the total height. Scrolling and layout meet in UpdateVisibleRows, which makes the
 * rows near the view and gives the visible ones their bounds. While the update lock is held,
 * repaints are dropped and scroll bar work is noted, to be done by the outermost EndUpdate.
 */
#include "ui_framework/widgets/tree/ext_tree_view.h"

#include <algorithm>
#include <memory>

#include "ui_framework/core/animation/timer_service.h"
#include "ui_framework/core/skin/skin_item.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/widgets/list/column_head.h"
#include "ui_framework/widgets/scroll/scroll_bar_control.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_node_factory.h"

namespace velk_ui {

namespace {

const UINT kDefaultColumnFormat =
    DT_CENTER | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;

}  // namespace

ExtTreeView::ExtTreeView(ExtTreeNodeFactory* factory) : factory_(factory) {
  set_focus_on_click(true);
  // A view without a column head still has one column, so its text needs a format from the start.
  column_table_.push_back(ColumnFormat{0, kDefaultColumnFormat});
}

// The scroll bar and the head can outlive the view, and their handlers capture it, so both are
// cleared and unlinked first.
ExtTreeView::~ExtTreeView() {
  StopAutoScroll();
  if (scroll_bar_) {
    scroll_bar_->SetScrollHandler(nullptr);
    Unlink(this, scroll_bar_);
  }
  if (column_head_) {
    column_head_->SetLayoutChangedHandler(nullptr);
    Unlink(this, column_head_);
  }
  // The rows go with the container's children; nothing may call back into
  // a view that is going.
  node_hover_ = nullptr;
  node_leave_ = nullptr;
  columns_laid_out_ = nullptr;
}

const char* ExtTreeView::GetTypeName() const {
  return "TreeView";
}

// Dropped, not queued, under the lock: EndUpdate invalidates the whole view anyway.
void ExtTreeView::Repaint() {
  if (update_lock_ <= 0)
    Invalidate(nullptr);
}

// A null parent stands for the root list, the one whose entries may be null.
std::vector<ExtTreeNode*>& ExtTreeView::Siblings(ExtTreeNode* parent) {
  return parent ? parent->children_ : roots_;
}

const std::vector<ExtTreeNode*>& ExtTreeView::Siblings(
    ExtTreeNode* parent) const {
  return parent ? parent->children_ : roots_;
}

// Restores the rule that index_ equals the row's place in its list, which sibling walks and
// removal by node rely on. Null entries have no index to set.
void ExtTreeView::Renumber(ExtTreeNode* parent, int from) {
  std::vector<ExtTreeNode*>& list = Siblings(parent);
  for (size_t i = std::max(from, 0); i < list.size(); ++i) {
    if (list[i])
      list[i]->index_ = static_cast<int>(i);
  }
}

// Nodes ---------------------------------------------------------------------

ExtTreeNode* ExtTreeView::AppendNode(ExtTreeNode* parent) {
  std::vector<ExtTreeNode*>& list = Siblings(parent);
  ExtTreeNode* node = AddChild(factory_->CreateNode(
      parent, default_row_height_, static_cast<int>(list.size()), this));
  // The factory may refuse a row; the lists are touched only after this check, so a refusal leaves
  // the tree as it was.
  if (!node)
    return nullptr;
  list.push_back(node);
  // Each root has a key at the same place in root_keys_, so every change to one list is made to
  // the other as well.
  if (!parent)
    root_keys_.push_back(0);
  NodeAdded(node);
  return node;
}

ExtTreeNode* ExtTreeView::InsertNode(ExtTreeNode* parent, int index) {
  const std::vector<ExtTreeNode*>& list = Siblings(parent);
  if (index < 0 || index >= static_cast<int>(list.size()))
    return AppendNode(parent);
  // A bare entry has no node to insert before, so it is made first.
  return InsertNodeBefore(list[index] ? list[index] : MakeRoot(index));
}

ExtTreeNode* ExtTreeView::InsertNodeBefore(ExtTreeNode* before) {
  if (!before)
    return nullptr;
  ExtTreeNode* parent = before->parent_;
  const int index = before->index_;
  ExtTreeNode* node =
      AddChild(factory_->CreateNode(parent, default_row_height_, index, this));
  if (!node)
    return nullptr;
  std::vector<ExtTreeNode*>& list = Siblings(parent);
  list.insert(list.begin() + index, node);
  if (!parent)
    root_keys_.insert(root_keys_.begin() + index, 0);
  // The new row has its index already; the rows behind it moved up by one. Inserting at 2 turns
  // the old row 2 into row 3.
  Renumber(parent, index);
  NodeAdded(node);
  return node;
}

void ExtTreeView::NodeAdded(ExtTreeNode* node) {
  // A root appended to a list measured already joins the index without a
  // walk: a list filling row by row stays linear.
  const bool last_root = !node->parent_ && !roots_.empty() &&
                         roots_.back() == node && node->visible_;
  if (last_root && !row_index_.dirty())
    row_index_.Append(node);
  else
    row_index_.Invalidate();
  if (node_added)
    node_added(this, node, node->index_);
  RowsAdded();
}

void ExtTreeView::RowsAdded() {
  if (auto_update_) {
    UpdateScrollBar();
    Repaint();
  }
  // A batch under the lock lays its rows out once, at its end.
  if (update_lock_ > 0)
    layout_pending_ = true;
  else
    UpdateVisibleRows();
}

void ExtTreeView::RemoveNode(ExtTreeNode* node) {
  if (node)
    RemoveNodeAtEx(node->parent_, node->index_, true, true);
}

void ExtTreeView::RemoveNodeAt(ExtTreeNode* parent, int index) {
  RemoveNodeAtEx(parent, index, true, true);
}

void ExtTreeView::NodeLeave() {
  ExtTreeNode* hover = hover_node_;
  // Cleared before the handler runs, so a handler that scrolls or removes rows and so comes back
  // here does not report the same leave twice.
  hover_node_ = nullptr;
  if (hover && node_leave_)
    node_leave_(hover);
}

// Drops the view's plain pointers to a row about to be destroyed. The hovered row is not among
// them, because NodeLeave has to clear it and tell the handler.
void ExtTreeView::ForgetNode(ExtTreeNode* node) {
  ExtTreeNode** references[] = {&top_node_,     &current_node_,  &hot_node_,
                                &pressed_node_, &last_hit_node_, &band_anchor_};
  for (ExtTreeNode** reference : references) {
    if (*reference == node)
      *reference = nullptr;
  }
  for (std::vector<ExtTreeNode*>* list :
       {&base_selection_, &range_selection_}) {
    list->erase(std::remove(list->begin(), list->end(), node), list->end());
  }
}

void ExtTreeView::RemoveSubtree(ExtTreeNode* node) {
  // From the last child backwards, so nothing shifts and the remaining indexes stay right without
  // renumbering.
  while (!node->children_.empty())
    RemoveNodeAtEx(node, static_cast<int>(node->children_.size()) - 1, false,
                   false);
}

void ExtTreeView::RemoveNodeAtEx(ExtTreeNode* parent,
                                 int index,
                                 bool renumber,
                                 bool update) {
  std::vector<ExtTreeNode*>& list = Siblings(parent);
  if (index < 0 || index >= static_cast<int>(list.size()))
    return;
  ExtTreeNode* node = list[index];
  if (node) {
    RemoveMadeNode(parent, index, node);
  } else {
    // A bare row: nothing to forget or delete.
    list.erase(list.begin() + index);
    // Null entries occur among the roots, so the key goes without asking for the parent.
    root_keys_.erase(root_keys_.begin() + index);
    row_index_.Invalidate();
  }
  // A caller that passes false must be removing the last entry or renumber afterwards.
  if (renumber)
    Renumber(parent, index);
  if (update) {
    UpdateScrollBar();
    Repaint();
    UpdateVisibleRows();
  }
}

void ExtTreeView::RemoveMadeNode(ExtTreeNode* parent,
                                 int index,
                                 ExtTreeNode* node) {
  std::vector<ExtTreeNode*>& list = Siblings(parent);
  // Holds back repaints and scroll bar updates while the tree is half changed; the EndUpdate at
  // the end is its pair.
  ++update_lock_;
  row_index_.Invalidate();
  // Children go first, so the removal handler hears of the deepest rows before their parents, and
  // each row is childless by the time it is reported.
  RemoveSubtree(node);
  // The row is still alive and still in its list here, so the handler may read it.
  if (node_removed)
    node_removed(this, node, index);
  if (node == hover_node_)
    NodeLeave();
  ForgetNode(node);
  // Let go by the view, the row is ours to hand back to its factory.
  RemoveChild(node);
  // From here on the pointer serves only as a value to compare and must not be followed.
  factory_->DeleteNode(std::unique_ptr<ExtTreeNode>(node));
  // The handlers may have changed the list; find the node's place again
  // (where it was, unless they did).
  auto found = index < static_cast<int>(list.size()) && list[index] == node
                   ? list.begin() + index
                   : std::find(list.begin(), list.end(), node);
  if (found != list.end()) {
    // Erased before the list entry, because erasing that entry ends the use of the iterator the
    // position is taken from.
    if (!parent)
      root_keys_.erase(root_keys_.begin() + (found - list.begin()));
    list.erase(found);
  }
  lazy_nodes_.erase(node);
  // Needed a second time: a handler that asked for a row position has rebuilt the index with the
  // removed row still in it.
  row_index_.Invalidate();
  EndUpdate();
}

void ExtTreeView::RemoveAllNodes() {
  if (roots_.empty())
    return;
  // Must come while the hovered row still exists, as the handler receives it.
  NodeLeave();
  ++update_lock_;
  // The rows leave the view's children in one pass and the selection
  // lists at once: row by row, each removal searched lists as long as the
  // rows, and a library's list took minutes to empty.
  base_selection_.clear();
  range_selection_.clear();
  DetachChildren([this](Control* child) {
    // Rows of every depth are direct children of the view, so one pass detaches the whole tree;
    // other controls in the view stay.
    auto* node = dynamic_cast<ExtTreeNode*>(child);
    return node && node->view_ == this;
  });
  while (!roots_.empty())
    RemoveNodeAtEx(nullptr, static_cast<int>(roots_.size()) - 1, false, false);
  // After the calls for the single rows, a null node tells the handler that the list has been
  // emptied.
  if (node_removed)
    node_removed(this, nullptr, 0);
  // Set back once more because the handlers above could have stored something in these again.
  top_node_ = current_node_ = hot_node_ = pressed_node_ = nullptr;
  last_hit_node_ = band_anchor_ = hover_node_ = nullptr;
  base_selection_.clear();
  range_selection_.clear();
  root_keys_.clear();
  lazy_nodes_.clear();
  EndUpdate();
  // An empty list must not keep an offset or a scroll bar of rows that are
  // gone.
  SetScrollOffset(0);
  // Called on its own because SetScrollOffset returns early, without touching the bar, when the
  // offset was 0 already.
  UpdateScrollBar();
}

// Swaps two neighboring blocks of roots. With index 1, count_a 2 and count_b 1, the roots A B C D
// become A D B C. No node is made or destroyed, so pointers to rows stay good; a range that does
// not fit is ignored.
void ExtTreeView::MoveRootNodes(int index, int count_a, int count_b) {
  if (index < 0 || count_a <= 0 || count_b <= 0 ||
      index + count_a + count_b > static_cast<int>(roots_.size()))
    return;
  std::rotate(roots_.begin() + index, roots_.begin() + index + count_a,
              roots_.begin() + index + count_a + count_b);
  std::rotate(root_keys_.begin() + index, root_keys_.begin() + index + count_a,
              root_keys_.begin() + index + count_a + count_b);
  Renumber(nullptr, index);
  row_index_.Invalidate();
  Repaint();
}

ExtTreeNode* ExtTreeView::GetChildNode(ExtTreeNode* parent, int index) const {
  const std::vector<ExtTreeNode*>& list = Siblings(parent);
  if (index < 0 || index >= static_cast<int>(list.size()))
    return nullptr;
  return list[index] ? list[index] : MakeRoot(index);
}

// Never makes a row, so null means either a bad index or a row that is still bare.
ExtTreeNode* ExtTreeView::GetMadeChildNode(ExtTreeNode* parent,
                                           int index) const {
  const std::vector<ExtTreeNode*>& list = Siblings(parent);
  if (index < 0 || index >= static_cast<int>(list.size()))
    return nullptr;
  return list[index];
}

int ExtTreeView::GetChildCount(ExtTreeNode* parent) const {
  return static_cast<int>(Siblings(parent).size());
}

void ExtTreeView::SetNodeText(int column,
                              ExtTreeNode* node,
                              const std::wstring& text) {
  if (!node)
    return;
  node->set_column_text(column, text);
  if (auto_update_)
    Repaint();
}

// Applies to rows added later; those already made keep the height they were given.
void ExtTreeView::SetDefaultRowHeight(int height) {
  if (height > 0)
    default_row_height_ = height;
}

void ExtTreeView::SetNodeExpanded(bool expand, ExtTreeNode* node) {
  if (!node || node->expanded_ == expand)
    return;
  node->expanded_ = expand;
  if (!node->children_.empty())
    row_index_.Invalidate();
  // Setting the same offset again clamps it to the new content height. In a view 100 high at
  // offset 300, a collapse from 500 to 250 pulls the offset to 150, and SetScrollOffset does all
  // the updating. Only when the offset holds is that work done here.
  if (!node->children_.empty() && !SetScrollOffset(scroll_offset_)) {
    if (auto_update_) {
      UpdateScrollBar();
      Repaint();
    }
    UpdateVisibleRows();
  }
  if (node_expanded_)
    node_expanded_(this, node, node->index_);
}

void ExtTreeView::EndUpdate() {
  // A call without a matching lock does nothing. The scroll bar comes first because updating it
  // can pull in the offset that the row layout then uses.
  if (update_lock_ > 0 && --update_lock_ == 0) {
    if (scroll_bar_pending_)
      UpdateScrollBar();
    if (layout_pending_) {
      layout_pending_ = false;
      UpdateVisibleRows();
    }
    Invalidate(nullptr);
  }
}

// Columns and scroll bar ----------------------------------------------------

void ExtTreeView::SetColumnHead(ColumnHead* head) {
  if (head == column_head_)
    return;
  if (column_head_) {
    column_head_->SetLayoutChangedHandler(nullptr);
    Unlink(this, column_head_);
  }
  // The text offsets and formats are copied from the head's columns here; the widths are read from
  // the head when rows are laid out.
  column_table_.clear();
  column_head_ = head;
  if (head) {
    Link(this, head);
    for (const ColumnHead::Column& column : head->columns())
      column_table_.push_back(
          ColumnFormat{column.text_offset, column.text_format});
    head->SetLayoutChangedHandler([this] {
      UpdateVisibleRows();
      if (columns_laid_out_)
        columns_laid_out_(this);
    });
  }
  Invalidate(nullptr);
}

void ExtTreeView::SetScrollBar(ScrollBarControl* bar) {
  if (bar == scroll_bar_)
    return;
  if (scroll_bar_) {
    scroll_bar_->SetScrollHandler(nullptr);
    Unlink(this, scroll_bar_);
  }
  scroll_bar_ = bar;
  if (bar) {
    Link(this, bar);
    bar->SetScrollHandler(
        [this](ScrollBarControl* from) { OnScrollBarScrolled(from); });
  }
  // Gives the new bar its range and position at once instead of at the next scroll.
  UpdateScrollBar();
}

void ExtTreeView::OnScrollBarScrolled(ScrollBarControl* bar) {
  // Setting the offset writes back to the bar. Should the bar report that same position again,
  // SetScrollOffset finds no change and the exchange ends.
  if (bar && bar == scroll_bar_)
    SetScrollOffset(bar->scroll_info().position);
}

void ExtTreeView::OnLinkedControlDestroyed(Control* control) {
  // The partner is in its destructor: forgotten, never called.
  if (control && control == scroll_bar_) {
    scroll_bar_ = nullptr;
  } else if (control && control == column_head_) {
    column_head_ = nullptr;
  }
  ListContainer::OnLinkedControlDestroyed(control);
}

// Scrolling and geometry ----------------------------------------------------

const TreeRowIndex& ExtTreeView::Rows() const {
  // The rebuild is put off until somebody asks, so a run of changes costs one walk over the tree,
  // not one for each change.
  if (row_index_.dirty())
    row_index_.Rebuild(*this);
  return row_index_;
}

int ExtTreeView::GetContentHeight() const {
  return Rows().total_height();
}

int ExtTreeView::ClampOffset(int offset) const {
  // Negative when the rows are shorter than the view, which the last line turns into 0. With
  // content 500 and height 200, an offset of 450 becomes 300.
  const int most = GetContentHeight() - GetHeight();
  if (offset > most)
    offset = most;
  return offset < 0 ? 0 : offset;
}

bool ExtTreeView::SetScrollOffset(int offset) {
  // Rows move under a resting mouse, so the hover ends first, even if the offset turns out to be
  // unchanged.
  NodeLeave();
  offset = ClampOffset(offset);
  if (offset == scroll_offset_)
    return false;
  scroll_offset_ = offset;
  UpdateScrollBar();
  Repaint();
  UpdateVisibleRows();
  if (scrolled_)
    scrolled_(this);
  return true;
}

void ExtTreeView::UpdateScrollBar() {
  if (!scroll_bar_)
    return;
  // A batch under the lock measures once, at its end.
  if (update_lock_ > 0) {
    scroll_bar_pending_ = true;
    return;
  }
  scroll_bar_pending_ = false;
  const int content = GetContentHeight();
  const int most = std::max(0, content - GetHeight());
  // Corrected directly, not through SetScrollOffset, so the scrolled handler is not called for it.
  scroll_offset_ = std::max(0, std::min(scroll_offset_, most));
  ScrollInfo info;
  info.mask = ScrollInfo::kRange | ScrollInfo::kPage | ScrollInfo::kPosition;
  info.minimum = 0;
  info.maximum = content;
  // A view without height reports the whole content as its page, which keeps the bar hidden by the
  // test below.
  info.page = GetHeight() ? GetHeight() : content;
  info.position = scroll_offset_;
  scroll_bar_->SetScrollInfo(info);
  scroll_bar_->SetVisible(info.page < content);
}

// The top is measured from the start of the content, not of the view. A row that the index does
// not hold gives -1.
int ExtTreeView::RowTop(ExtTreeNode* target) const {
  const TreeRowIndex& rows = Rows();
  const int position = rows.PositionOf(target);
  return position < 0 ? -1 : rows.top(position);
}

void ExtTreeView::EnsureNodeVisible(ExtTreeNode* node) {
  if (!node)
    return;
  const int top = RowTop(node);
  if (top < 0)
    return;
  const int bottom = top + node->row_height_;
  // In a view 100 high at offset 0, a row from 90 to 110 scrolls to offset 10. A row ending
  // exactly at the lower edge also comes here, but the offset works out the same and nothing
  // moves.
  if (bottom >= scroll_offset_ + GetHeight())
    SetScrollOffset(bottom - GetHeight());
  else if (top < scroll_offset_)
    SetScrollOffset(top);
}

bool ExtTreeView::IsNodeVisible(ExtTreeNode* node) const {
  if (!node)
    return false;
  const int top = RowTop(node);
  // A row that shows even one pixel counts as visible.
  return top >= 0 && top + node->row_height_ > scroll_offset_ &&
         top < scroll_offset_ + GetHeight();
}

bool ExtTreeView::AutoScroll(int y) {
  const int height = GetHeight();
  int delta = 0;
  // The step grows with the distance outside the view. In a view 200 high, y = 5 scrolls by -9, y
  // = -5 by -14, y = 195 by 9 and y = 210 by 19. The result is false once the end is reached, so a
  // caller can tell that nothing moved.
  if (y <= 8)
    delta = y <= 0 ? y - 9 : -9;
  else if (y >= height - 8)
    delta = std::max(y, height) - height + 9;
  return delta && SetScrollOffset(scroll_offset_ + delta);
}

// A bare root counts as visible, so it is made and returned.
ExtTreeNode* ExtTreeView::FirstRow() const {
  for (size_t i = 0; i < roots_.size(); ++i) {
    if (!roots_[i])
      return MakeRoot(static_cast<int>(i));
    if (roots_[i]->visible_)
      return roots_[i];
  }
  return nullptr;
}

ExtTreeNode* ExtTreeView::NextVisibleNode(ExtTreeNode* node) const {
  if (!node)
    return nullptr;
  // Order on screen: first a visible child of an expanded row, then the next visible sibling, then
  // the next sibling of each ancestor in turn.
  if (node->expanded_) {
    for (ExtTreeNode* child : node->children_) {
      if (child->visible_)
        return child;
    }
  }
  for (ExtTreeNode* at = node; at; at = at->parent_) {
    const std::vector<ExtTreeNode*>& list = Siblings(at->parent_);
    for (size_t i = at->index_ + 1; i < list.size(); ++i) {
      if (!list[i])
        return MakeRoot(static_cast<int>(i));
      if (list[i]->visible_)
        return list[i];
    }
  }
  return nullptr;
}

ExtTreeNode* ExtTreeView::LastRow() const {
  ExtTreeNode* last = nullptr;
  for (int i = static_cast<int>(roots_.size()) - 1; i >= 0 && !last; --i) {
    if (!roots_[i])
      last = MakeRoot(i);
    else if (roots_[i]->visible_)
      last = roots_[i];
  }
  // Down through expanded last children.
  while (last && last->expanded_) {
    ExtTreeNode* child = nullptr;
    for (auto it = last->children_.rbegin();
         it != last->children_.rend() && !child; ++it) {
      if ((*it)->visible_)
        child = *it;
    }
    if (!child)
      break;
    last = child;
  }
  return last;
}

// The reverse of NextVisibleNode. Null starts from the end, so a backward walk can begin without a
// row.
ExtTreeNode* ExtTreeView::PrevVisibleNode(ExtTreeNode* node) const {
  if (!node)
    return LastRow();
  const std::vector<ExtTreeNode*>& list = Siblings(node->parent_);
  for (int i = node->index_ - 1; i >= 0; --i) {
    ExtTreeNode* sibling = list[i] ? list[i] : MakeRoot(i);
    if (!sibling->visible_)
      continue;
    while (sibling->expanded_) {
      ExtTreeNode* child = nullptr;
      for (auto it = sibling->children_.rbegin();
           it != sibling->children_.rend() && !child; ++it) {
        if ((*it)->visible_)
          child = *it;
      }
      if (!child)
        break;
      sibling = child;
    }
    return sibling;
  }
  // With no visible sibling before it, the row above is the parent, or null for the first root.
  return node->parent_;
}

int ExtTreeView::FirstVisiblePosition(int* top) const {
  const TreeRowIndex& rows = Rows();
  // With rows 20 high and an offset of 25, this is position 1 and top becomes -5, as the row
  // begins above the view. If no row is there, top is where the content ends, measured from the
  // view's top.
  const int position = rows.PositionAt(std::max(scroll_offset_, 0));
  *top = (position < 0 ? rows.total_height() : rows.top(position)) -
         scroll_offset_;
  return position;
}

ExtTreeNode* ExtTreeView::FindFirstVisibleNode(int* top) const {
  int y = 0;
  const int position = FirstVisiblePosition(&y);
  if (top)
    *top = y;
  return position < 0 ? nullptr : Rows().row(position);
}

ExtTreeNode* ExtTreeView::HitTestRow(int y,
                                     bool clamp,
                                     RECT* row,
                                     int* index) const {
  const int height = GetHeight();
  // Clamping serves a point outside the view by moving it to the nearest edge; without it such a
  // point hits nothing.
  if (clamp)
    y = std::max(0, std::min(y, height - 1));
  else if (y < 0 || y >= height)
    return nullptr;
  const TreeRowIndex& rows = Rows();
  int position = rows.PositionAt(y + scroll_offset_);
  // Below the last row a clamped point takes the last row, when it shows.
  if (position < 0 && clamp && rows.size() > 0 &&
      rows.total_height() > scroll_offset_ && y + scroll_offset_ >= 0)
    position = rows.size() - 1;
  if (position < 0)
    return nullptr;
  ExtTreeNode* found = rows.row(position);
  const int top = rows.top(position) - scroll_offset_;
  if (row)
    *row = RECT{0, top, GetWidth(), top + found->row_height_};
  if (index)
    *index = found->index_;
  return found;
}

ExtTreeNode* ExtTreeView::HitTestPart(int x,
                                      int y,
                                      int* part,
                                      RECT* row,
                                      int* index) {
  // What the caller gets when no row is hit: an empty rectangle, index -1 and kPartNone.
  RECT rect = {0, 0, 0, 0};
  int at = -1;
  ExtTreeNode* node = HitTestRow(y, false, &rect, &at);
  int answer = kPartNone;
  if (node && hit_test_)
    answer = hit_test_(this, node, at, rect, x, y);
  if (part)
    *part = answer;
  if (row)
    *row = rect;
  if (index)
    *index = at;
  return node;
}

Control* ExtTreeView::HitTest(int x,
                              int y,
                              bool include_disabled,
                              bool skip_all_transparent) {
  const TreeRowIndex& rows = Rows();
  const int position = rows.PositionAt(y + scroll_offset_);
  if (position < 0)
    return nullptr;
  // Only rows at least partly in view answer.
  const int top = rows.top(position) - scroll_offset_;
  ExtTreeNode* node = rows.row(position);
  // The index covers the whole content, so a point outside the view can still find a row there and
  // has to be turned away.
  if (top >= GetHeight() || top + node->row_height_ <= 0)
    return nullptr;
  // The row expects a point relative to itself, taken from the bounds that UpdateVisibleRows gave
  // it.
  return node->HitTest(x - node->GetLeft(), y - node->GetTop(),
                       include_disabled, skip_all_transparent);
}

void ExtTreeView::UpdateVisibleRows() {
  // Comes first, since the layout below works on nodes and a bare row has none.
  MakeRowsNearView(true);
  int y = 0;
  const int first_position = FirstVisiblePosition(&y);
  ExtTreeNode* first =
      first_position < 0 ? nullptr : Rows().row(first_position);
  if (first != top_node_) {
    top_node_ = first;
    if (top_node_changed_)
      top_node_changed_(this, first, first ? first->index_ : -1);
  }
  const int width = GetWidth();
  const int height = GetHeight();
  // The handler or a row's bounds handler may change the rows: ask the
  // index again each step.
  for (int position = first_position;
       position >= 0 && position < Rows().size() && y < height; ++position) {
    ExtTreeNode* node = Rows().row(position);
    // Bounds are relative to the view, so the first row can start above 0, and the loop ends at
    // the first row that would begin below the view.
    RECT bounds = {0, y, width, y + node->row_height_};
    node->SetBounds(&bounds);
    y += node->row_height_;
  }
}

bool ExtTreeView::HandleMessage(UINT message,
                                WPARAM wparam,
                                LPARAM lparam,
                                LRESULT* result) {
  const bool handled =
      ListContainer::HandleMessage(message, wparam, lparam, result);
  if (message == WM_WINDOWPOSCHANGED && lparam) {
    const auto* position = reinterpret_cast<const WINDOWPOS*>(lparam);
    // A plain move changes neither the page nor the highest offset, so only a new size updates the
    // bar.
    if (!(position->flags & SWP_NOSIZE)) {
      UpdateScrollBar();
      Repaint();
    }
  }
  return handled;
}

void ExtTreeView::ApplySkin(bool layout, SkinItem* item) {
  if (item) {
    // Without layout only the colors are read again; the pictures stay as they are.
    if (layout) {
      background_center_ = RECT{0, 0, 0, 0};
      background_ = item->GetPicture("TreeViewBack");
      if (background_) {
        if (const int32_t* c = item->GetRect("TreeViewBackCenter"))
          background_center_ = RECT{c[0], c[1], c[2], c[3]};
      }
      row_normal_ = item->GetPicture("RowNormalBack");
      row_hot_ = item->GetPicture("RowHotBack");
      row_selected_ = item->GetPicture("RowSelectedBack");
    }
    const uint32_t* border = item->GetColor("SelectionBorderColor");
    selection_border_ = border ? *border : 0;
    const uint32_t* fill = item->GetColor("SelectionFillColor");
    selection_fill_ = fill ? *fill : 0;
    // Only the fill takes the skin's tint; the border and font colors are used as given.
    if (SkinManager* manager = SkinManager::global())
      selection_fill_ = manager->TintColor(selection_fill_);
    const uint32_t* font = item->GetColor("FontColor");
    font_color_ = font ? *font : 0xFF000000;
  }
  ListContainer::ApplySkin(layout, item);
}

void ExtTreeView::SetPictures(const Bitmap* background,
                              const RECT* background_center,
                              const Bitmap* row_normal,
                              const Bitmap* row_hot,
                              const Bitmap* row_selected) {
  background_ = background;
  // A null center becomes the zero rectangle, the same value ApplySkin starts from when the skin
  // names none.
  background_center_ =
      background_center ? *background_center : RECT{0, 0, 0, 0};
  row_normal_ = row_normal;
  row_hot_ = row_hot;
  row_selected_ = row_selected;
  Invalidate(nullptr);
}

void ExtTreeView::OnClick(int x, int y) {
  if (click_)
    click_(this, x, y);
}

void ExtTreeView::OnRightClick(int x, int y) {
  if (right_click_)
    right_click_(this, x, y);
}

void ExtTreeView::OnDoubleClick(int x, int y) {
  // The hover ends before the handler runs, so the leave report comes ahead of whatever the double
  // click sets off.
  NodeLeave();
  if (double_click_)
    double_click_(this, x, y);
}

}  // namespace velk_ui
