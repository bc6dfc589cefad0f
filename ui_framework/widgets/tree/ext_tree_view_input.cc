// The tree view's selection, mouse and keys: clicks with Shift and Ctrl, the
// rubber band with its auto-scroll, the check box and expander parts, hover
// tracking, the wheel and the arrow and page keys.

#include <stdlib.h>

#include <algorithm>

#include "platform/display.h"
#include "ui_framework/core/animation/timer_service.h"
#include "ui_framework/core/input/key_event.h"
#include "ui_framework/core/input/message_params.h"
#include "ui_framework/core/input/mouse_event.h"
#include "ui_framework/core/input/mouse_key_flags.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace velk_ui {

// Selection -------------------------------------------------------------------

void ExtTreeView::ApplyCheckSelects(ExtTreeNode* node) {
  // Runs one way, from selection to check box. The way back is in OnMouseDown, where a click on
  // the check box sets selected_ from checked_.
  if (check_selects_)
    node->checked_ = node->selected_;
}

void ExtTreeView::NotifySelectionChanged() {
  if (selection_changed_)
    selection_changed_(this);
}

void ExtTreeView::SelectAlone(ExtTreeNode* node) {
  DeselectAllExcept(node, true);
  node->selected_ = true;
  NotifySelectionChanged();
  ApplyCheckSelects(node);
}

void ExtTreeView::SetCurrentNode(ExtTreeNode* node, bool exclusive) {
  // Setting the same node again neither selects it nor scrolls to it nor runs a handler. Callers
  // that need those on the current row do them first or after, as FocusRow does.
  if (node == current_node_)
    return;
  // Runs while current_node_ still holds the old row; current_changed below runs once the new row
  // is in place and selected.
  if (current_changing)
    current_changing(this);
  current_node_ = node;
  if (exclusive)
    DeselectAllExcept(node, true);
  if (node) {
    node->selected_ = true;
    ApplyCheckSelects(node);
    EnsureNodeVisible(node);
    Repaint();
  }
  // Clearing the current node without exclusive leaves the selection as it was, so only the
  // current-node handlers run.
  if (exclusive || node)
    NotifySelectionChanged();
  if (current_changed)
    current_changed(this);
}

void ExtTreeView::SetNodeSelected(ExtTreeNode* node, bool selected) {
  // No node means every root, but not their children. The recursion goes one level deep, since
  // each call it makes has a node.
  if (!node) {
    // Balanced by EndUpdate below; a return added in between would leave the lock raised.
    ++update_lock_;
    // A bare row is never selected: deselecting passes it over, selecting
    // makes its node.
    for (size_t i = 0; i < roots_.size(); ++i) {
      ExtTreeNode* root = roots_[i];
      if (!root && selected)
        root = MakeRoot(static_cast<int>(i));
      if (root)
        SetNodeSelected(root, selected);
    }
    EndUpdate();
    return;
  }
  if (node->selected_ == selected)
    return;
  node->selected_ = selected;
  ApplyCheckSelects(node);
  NotifySelectionChanged();
  Repaint();
}

// Clears selected_ on all nodes but keep, or on all if keep is null. It never selects keep and
// does not notify: callers do both. Without deep, the walk goes only into expanded nodes.
void ExtTreeView::DeselectAllExcept(ExtTreeNode* keep, bool deep) {
  for (ExtTreeNode* root : roots_) {
    ExtTreeNode::VisitNode(root, [keep, deep](ExtTreeNode* node, bool* down) {
      if (node != keep)
        node->selected_ = false;
      *down = node->expanded_ || deep;
    });
  }
  UpdateScrollBar();
  Repaint();
}

void ExtTreeView::SelectRange(ExtTreeNode* from, ExtTreeNode* to, bool toggle) {
  // Each call starts again from the state before the gesture: the last range is undone, then the
  // base selection is put back. With toggle, base {r11} and a range r10 to r12, r11 goes off and
  // only r10 and r12 are recorded. The next call clears those two and selects r11 again, so a band
  // that shrinks gives back what it covered.
  for (ExtTreeNode* node : range_selection_) {
    node->selected_ = false;
    ApplyCheckSelects(node);
  }
  range_selection_.clear();
  for (ExtTreeNode* node : base_selection_) {
    node->selected_ = true;
    ApplyCheckSelects(node);
  }
  if (!from || !to)
    return;
  const TreeRowIndex& rows = Rows();
  int first = rows.PositionOf(from), last = rows.PositionOf(to);
  if (first < 0 || last < 0) {
    Repaint();
    return;
  }
  // The anchor may lie below the other end: with r2 current, Shift+click on r0 gives positions 2
  // and 0, swapped to select r0 to r2.
  if (first > last)
    std::swap(first, last);
  // The range's bare rows get nodes to carry their selection.
  for (int position = first; position <= last; ++position) {
    ExtTreeNode* node = rows.row(position);
    node->selected_ = toggle ? !node->selected_ : true;
    ApplyCheckSelects(node);
    if (node->selected_)
      range_selection_.push_back(node);
  }
  Repaint();
}

void ExtTreeView::GetSelectedNodes(std::vector<ExtTreeNode*>* nodes) const {
  for (ExtTreeNode* root : roots_) {
    ExtTreeNode::VisitNode(root, [nodes](ExtTreeNode* node, bool*) {
      if (node->selected_)
        nodes->push_back(node);
    });
  }
}

void ExtTreeView::SaveBaseSelection() {
  base_selection_.clear();
  const TreeRowIndex& rows = Rows();
  for (int position = 0; position < rows.size(); ++position) {
    // Uses peek, not row as SelectRange does, so that looking for selected rows makes no nodes for
    // bare ones.
    ExtTreeNode* node = rows.peek(position);
    if (node && node->selected_)
      base_selection_.push_back(node);
  }
}

void ExtTreeView::SetHoverNode(ExtTreeNode* node) {
  // The old row is left before the new one is entered. hover_node_ moves on here only with a hover
  // handler set and a node given, so it is no general record of the row under the pointer;
  // hot_node_ and last_hit_node_ are updated apart from it.
  if (node_leave_)
    NodeLeave();
  if (node_hover_ && node) {
    hover_node_ = node;
    node_hover_(node);
  }
}

// Mouse -----------------------------------------------------------------------

bool ExtTreeView::OnMouseDown(const MouseEvent& event) {
  const int x = event.x();
  const int y = event.y();
  press_point_ = POINT{x, y};
  press_offset_ = scroll_offset_;
  int part = kPartNone;
  int index = -1;
  ExtTreeNode* node = HitTestPart(x, y, &part, nullptr, &index);
  pressed_node_ = last_hit_node_ = node;
  pressed_part_ = last_hit_part_ = part;
  last_hit_index_ = index;
  // Must be read before the press selects the row. By default DetectDrag allows a drag only from a
  // row that was selected already; with multi-select on, dragging from any other row draws a
  // rubber band.
  pressed_was_selected_ = node && node->selected_;
  if (node != hover_node_)
    SetHoverNode(node);
  // A left press on empty space changes no selection yet; the release in OnMouseUp clears it if
  // the pointer has stayed put.
  if (!event.IsLeftButton() || !node)
    return true;
  if (part == kPartExpander) {
    SetNodeExpanded(!node->expanded_, node);
    return true;
  }
  if (part == kPartCheckBox) {
    // Neither the current row nor the other rows' selection changes, and OnMouseUp skips its
    // deselecting for this part, so several boxes can be ticked one after another.
    node->checked_ = !node->checked_;
    if (check_selects_) {
      node->selected_ = node->checked_;
      NotifySelectionChanged();
    }
    UpdateScrollBar();
    Repaint();
    return true;
  }
  const bool shift = event.IsShiftDown();
  if (multi_select_ && (shift || event.IsControlDown())) {
    // The current row is the fixed end of the range and stays current, so a second Shift+click
    // turns around it: from r2, r5 selects r2 to r5, then r0 selects r0 to r2. Ctrl alone does
    // nothing here; OnMouseUp toggles the row.
    if (shift && current_node_) {
      ++update_lock_;
      DeselectAllExcept(nullptr, true);
      SelectRange(current_node_, node, false);
      EndUpdate();
      NotifySelectionChanged();
    }
    return true;
  }
  // A press on a selected row keeps the others until the release, so that
  // the whole selection can be dragged.
  if (!node->selected_)
    SelectAlone(node);
  SetCurrentNode(node, false);
  return true;
}

bool ExtTreeView::OnMouseMove(const MouseEvent& event) {
  const int x = event.x();
  const int y = event.y();
  int part = kPartNone;
  int index = -1;
  ExtTreeNode* node = HitTestPart(x, y, &part, nullptr, &index);
  if (part == kPartIgnore)
    return true;
  ExtTreeNode* const was_hot = hot_node_;
  hot_node_ = multi_select_ && mouse_mode_ == kModeRubberBand ? nullptr : node;
  bool hit_again = false;
  if (event.IsLeftButtonDown()) {
    const int mode = mouse_mode_;
    MouseMoveWithLeftButton(event);
    // A drag that ran may have moved or let go of the row under the
    // pointer, and a posted release ends the press: the row is looked up
    // again.
    hit_again = mouse_mode_ == kModeDragPending ||
                (mode == kModeNone && mouse_mode_ != kModeRubberBand);
  } else if (node != last_hit_node_ || part != last_hit_part_) {
    // Reached with the left button up only, so hover does not follow the pointer during a press. A
    // change of part within one row also counts, and runs the leave and hover handlers again for
    // the same node.
    Repaint();
    SetHoverNode(node);
  }
  if (hot_node_ != was_hot)
    Repaint();
  mouse_point_ = POINT{x, y};
  if (hit_again)
    node = HitTestPart(x, y, &part, nullptr, &index);
  // Stored last because the rubber band compares the row it finds with the previous last_hit_node_
  // to tell whether the range has to be redone.
  last_hit_node_ = node;
  last_hit_part_ = part;
  last_hit_index_ = index;
  return true;
}

void ExtTreeView::MouseMoveWithLeftButton(const MouseEvent& event) {
  const int x = event.x();
  const int y = event.y();
  if (mouse_mode_ == kModeRubberBand) {
    // Scrolls before the hit test, so that the row found is the one at the edge after the scroll.
    // The clamp keeps a pointer outside the view on its nearest row: y 297 in a view 288 high
    // becomes 287.
    AutoScroll(y);
    const int clamped = std::max(0, std::min(y, GetHeight() - 1));
    ExtTreeNode* at = HitTestRow(clamped, false, nullptr, nullptr);
    if (at && at != last_hit_node_) {
      SelectRange(band_anchor_, at, event.IsControlDown());
      NotifySelectionChanged();
    }
    mouse_point_ = POINT{x, y};
    Repaint();
    return;
  }
  if (mouse_mode_ == kModeDragPending) {
    RunDrag();
    return;
  }
  // OnMouseUp leaves press_point_ at -1, so a button still held from a press elsewhere starts
  // nothing. Once the mode is kModeDragDetected, further moves do nothing until the release.
  if (mouse_mode_ == kModeNone && press_point_.x >= 0) {
    DetectDrag(event);
    // The move that passed the drag distance starts the drag: the display
    // merges a run of quick moves into one, and the release may be the
    // next thing to come.
    if (mouse_mode_ == kModeDragPending)
      RunDrag();
  }
}

void ExtTreeView::DetectDrag(const MouseEvent& event) {
  WindowContainer* window = GetWindowContainer();
  if (!window || !window->GetHwnd())
    return;
  // The drag distance counts from where the button went down: moves the
  // display merged into the one that brought us here have carried the
  // pointer past it already, and none may follow.
  POINT origin = press_point_;
  if (origin.x < 0 || !ClientToScreen(&origin))
    GetCursorPos(&origin);
  // DragDetect tracks the mouse itself until the pointer leaves the drag rectangle, the button is
  // released or Esc is pressed. It can thus take the release that OnMouseUp needs, which
  // PostPendingMouseUp makes up for.
  if (DragDetect(window->GetHwnd(), origin)) {
    if (!mouse_transparent_)
      window->SetCaptureControl(this);
    mouse_mode_ = kModeDragDetected;
    // What is dragged is what was pressed: the move here may already be far
    // from it, past the last row or over another window.
    ExtTreeNode* node = pressed_node_;
    const int part = pressed_part_;
    if (node && part != kPartCheckBox && part != kPartExpander) {
      // Only the default: a drag_over_ handler may change the answer either way.
      bool allow = pressed_was_selected_ && drag_drop_enabled_;
      if (drag_over_)
        drag_over_(this, node, press_point_.x, press_point_.y, &allow);
      if (allow)
        mouse_mode_ = kModeDragPending;
    }
    if (mouse_mode_ != kModeDragPending && !event.IsShiftDown() &&
        multi_select_ && (node || !pressed_was_selected_)) {
      // A band begun below the rows is anchored at the last one: with five rows, dragging from the
      // empty space up to r2 selects r2 to r4.
      band_anchor_ = node ? node : LastRow();
      mouse_mode_ = kModeRubberBand;
      // The Ctrl press has left the selection untouched, so what is saved is the selection from
      // before the gesture. Without Ctrl the base stays empty and the band replaces the selection.
      if (event.IsControlDown())
        SaveBaseSelection();
      StartAutoScroll();
    }
  }
  if (mouse_mode_ != kModeRubberBand && mouse_mode_ != kModeDragPending)
    PostPendingMouseUp();
}

void ExtTreeView::PostPendingMouseUp() {
  const int flags = GetMouseKeyFlags();
  // The button is still down, so the real release is yet to come.
  if (flags & MK_LBUTTON)
    return;
  WindowContainer* window = GetWindowContainer();
  if (!window || !window->GetHwnd())
    return;
  POINT cursor = {0, 0};
  GetCursorPos(&cursor);
  ::ScreenToClient(window->GetHwnd(), &cursor);
  // Posted rather than called, so the move being handled finishes first. The message goes to the
  // window, hence the point in the window's client coordinates, not the view's.
  PostMessageW(window->GetHwnd(), WM_LBUTTONUP, flags,
               PackPoint(cursor.x, cursor.y));
}

void ExtTreeView::StartAutoScroll() {
  auto_scroll_timer_ = TimerService::Instance()->SetTimer(
      this, kAutoScrollMs, [this](void*) { OnAutoScrollTimer(); });
}

void ExtTreeView::StopAutoScroll() {
  if (auto_scroll_timer_ && TimerService::Current())
    TimerService::Current()->KillTimer(&auto_scroll_timer_);
  auto_scroll_timer_ = nullptr;
}

void ExtTreeView::OnAutoScrollTimer() {
  const int flags = GetMouseKeyFlags();
  if (!(flags & MK_LBUTTON) || mouse_mode_ != kModeRubberBand) {
    StopAutoScroll();
    return;
  }
  // A resting mouse sends no moves, so one is made from the cursor's position. It goes through
  // OnMouseMove to the rubber band code, which scrolls and extends the range.
  POINT cursor = {0, 0};
  GetCursorPos(&cursor);
  ScreenToClient(&cursor);
  OnMouseMove(MouseEvent(WM_MOUSEMOVE, flags, PackPoint(cursor.x, cursor.y)));
}

bool ExtTreeView::OnMouseUp(const MouseEvent& event) {
  const int x = event.x();
  const int y = event.y();
  int part = kPartNone;
  int index = -1;
  ExtTreeNode* node = HitTestPart(x, y, &part, nullptr, &index);
  if (node != pressed_node_)
    SetHoverNode(node);
  const bool shift = event.IsShiftDown();
  const bool ctrl = event.IsControlDown();
  if (event.IsLeftButton() && node == pressed_node_ && part == pressed_part_ &&
      abs(x - press_point_.x) < GetSystemMetrics(SM_CXDRAG) &&
      abs(y - press_point_.y) < GetSystemMetrics(SM_CYDRAG)) {
    bool deselected = false;
    if (!shift && !ctrl &&
        !(node && (part == kPartCheckBox || part == kPartExpander))) {
      // Completes a press on one of several selected rows: with r0, r2 and r8 selected, a plain
      // click on r8 leaves r8 alone. The node itself was selected by the press at the latest.
      DeselectAllExcept(node, true);
      deselected = true;
    }
    if (multi_select_ && ctrl && node) {
      node->selected_ = !node->selected_;
      ApplyCheckSelects(node);
      NotifySelectionChanged();
    } else if (deselected) {
      NotifySelectionChanged();
    }
  }
  // DetectDrag refills the base only under Ctrl, so one left over would come back selected in the
  // next plain band.
  base_selection_.clear();
  range_selection_.clear();
  mouse_point_ = POINT{x, y};
  last_hit_node_ = node;
  last_hit_part_ = part;
  last_hit_index_ = index;
  mouse_mode_ = kModeNone;
  press_point_ = POINT{-1, -1};
  pressed_node_ = nullptr;
  UpdateScrollBar();
  Repaint();
  StopAutoScroll();
  WindowContainer* window = GetWindowContainer();
  if (!mouse_transparent_ && window && window->capture_control() == this)
    window->SetCaptureControl(nullptr);
  return true;
}

void ExtTreeView::OnMouseLeave() {
  POINT cursor = {0, 0};
  GetCursorPos(&cursor);
  ScreenToClient(&cursor);
  // hot_node_ is kept if the cursor is in fact still inside the view; the right and bottom edges
  // count as outside.
  const RECT local = GetLocalRect();
  if (cursor.x < local.left || cursor.x >= local.right ||
      cursor.y < local.top || cursor.y >= local.bottom)
    hot_node_ = nullptr;
  NodeLeave();
  if (last_hit_node_) {
    last_hit_node_ = nullptr;
    mouse_point_ = POINT{-1, -1};
    last_hit_part_ = kPartNone;
    last_hit_index_ = -1;
  }
  Repaint();
}

bool ExtTreeView::OnMouseWheel(const MouseEvent& event) {
  const int delta = event.wheel_delta();
  // Stays in force if the system setting cannot be read.
  UINT lines = 3;
  SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  // "One screen per notch" is the setting's all-ones value.
  const long step = lines == 0xFFFFFFFFu
                        ? GetHeight()
                        : static_cast<long>(default_row_height_) * lines;
  // Turning the wheel towards the user gives a negative delta and scrolls down: -120 with three
  // lines of 18 pixels adds 54. Multiplying before dividing keeps part notches: a delta of 60
  // moves 27 pixels.
  SetScrollOffset(scroll_offset_ -
                  static_cast<int>(delta * step / WHEEL_DELTA));
  POINT cursor = {0, 0};
  GetCursorPos(&cursor);
  ScreenToClient(&cursor);
  // The rows have moved under a resting pointer, so the hot row is looked up again; a rubber band
  // in progress is extended by the same call.
  OnMouseMove(MouseEvent(WM_MOUSEMOVE, GetMouseKeyFlags(),
                         PackPoint(cursor.x, cursor.y)));
  return true;
}

// Keys ------------------------------------------------------------------------

void ExtTreeView::FocusRow(ExtTreeNode* node) {
  // MoveByKey passes null when there is no row to go to, such as Down on the last row; the current
  // row then stays.
  if (!node)
    return;
  if (!node->selected_)
    SelectAlone(node);
  SetCurrentNode(node, false);
  // Also when it was current already but scrolled away.
  EnsureNodeVisible(node);
}

ExtTreeNode* ExtTreeView::PageTarget(int key) const {
  if (key == VK_HOME)
    return FirstRow();
  if (key == VK_END)
    return LastRow();
  ExtTreeNode* from = current_node_;
  if (!from) {
    std::vector<ExtTreeNode*> selected;
    GetSelectedNodes(&selected);
    from = selected.empty() ? FirstRow() : selected.front();
  }
  if (!from)
    return nullptr;
  // A page is the rows that fit the view, less the one kept in sight.
  int budget = GetHeight() - from->row_height_;
  ExtTreeNode* target = from;
  for (;;) {
    ExtTreeNode* step =
        key == VK_NEXT ? NextVisibleNode(target) : PrevVisibleNode(target);
    if (!step || budget < step->row_height_)
      break;
    budget -= step->row_height_;
    target = step;
  }
  return target;
}

bool ExtTreeView::MoveByKey(int key) {
  ExtTreeNode* target = nullptr;
  if (key == VK_DOWN || key == VK_UP) {
    // The arrows start from the first selected node, not from current_node_ as the page keys do;
    // with nothing selected they go to the first row.
    std::vector<ExtTreeNode*> selected;
    GetSelectedNodes(&selected);
    if (selected.empty())
      target = FirstRow();
    else if (key == VK_DOWN)
      target = NextVisibleNode(selected.front());
    else
      target = PrevVisibleNode(selected.front());
  } else {
    target = PageTarget(key);
  }
  FocusRow(target);
  return target != nullptr;
}

bool ExtTreeView::OnKeyDown(const KeyEvent& event) {
  const int key = event.key_code();
  // The high bit of GetKeyState means the key is down; the low bit is a toggle state and must be
  // masked off.
  const bool ctrl = ((GetKeyState(VK_LCONTROL) | GetKeyState(VK_RCONTROL) |
                      GetKeyState(VK_CONTROL)) &
                     0x8000) != 0;
  if (key == VK_DOWN || key == VK_UP) {
    MoveByKey(key);
  } else if (key == 'A' && ctrl) {
    // GetChildNode makes the node of a bare root, so every root ends up with one. Children are not
    // selected.
    for (size_t i = 0; i < roots_.size(); ++i)
      SetNodeSelected(GetChildNode(nullptr, static_cast<int>(i)), true);
  } else if ((key >= 0x08 && key <= 0x25) || key == 0x27 ||
             (key >= 0x29 && key <= 0x2F)) {
    // A handler takes the page keys over entirely. Up and Down never get here, as the first branch
    // has moved the row already.
    if (key_down_) {
      key_down_(this, key);
    } else if (key == VK_PRIOR || key == VK_NEXT || key == VK_HOME ||
               key == VK_END) {
      // Nobody handles the page keys: they move the current row as a
      // person expects of any list.
      MoveByKey(key);
    }
  }
  return !mouse_transparent_;
}

}  // namespace velk_ui
