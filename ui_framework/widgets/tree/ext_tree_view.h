// The list and tree control of the framework: rows made by a node factory,
// shown in display order (roots in order, each expanded node followed by
// its children, hidden rows and their subtrees skipped), scrolled by an
// attached scroll bar, split into the columns of an attached column head,
// selected by clicks, keys and a rubber band, and taking part in drag and
// drop in both directions. Owners bind handlers to hear what happens; a
// flat list is a tree of roots only. Only the rows inside the view are laid
// out and painted, found through an index of the rows' tops, so a scroll
// costs the rows in view, not the rows above them. UI thread only.

#ifndef UI_FRAMEWORK_WIDGETS_TREE_EXT_TREE_VIEW_H_
#define UI_FRAMEWORK_WIDGETS_TREE_EXT_TREE_VIEW_H_

#include <stdint.h>

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "ui_framework/core/drawing/text_drawing.h"
#include "ui_framework/widgets/list/list_container.h"
#include "ui_framework/widgets/tree/tree_row_index.h"

namespace velk_ui {

class Bitmap;
class ColumnHead;
class ExtTreeNode;
class ExtTreeNodeFactory;
class OleDataObject;
class ScrollBarControl;
class TableModel;

class ExtTreeView : public ListContainer {
 public:
  // Parts of a row under a point, as the hit-test handler answers them.
  enum Part {
    kPartNone = -1,
    kPartCheckBox = -2,
    kPartExpander = -3,
    kPartUnset = -4,
    kPartIgnore = -5,
  };
  // What the mouse is doing.
  enum MouseMode {
    kModeNone = 0,
    kModeRubberBand = 1,
    kModeDragPending = 2,
    kModeDragDetected = 3,
  };
  // Where a drop lands relative to its target row.
  enum DropPosition { kDropNone = 0, kDropAbove = 1, kDropBelow = 2 };
  static constexpr int kAutoScrollMs = 50;

  // Node added (index), removed (index; null and 0 after RemoveAllNodes),
  // top node changed (index) and node expanded (index).
  typedef std::function<void(ExtTreeView*, ExtTreeNode*, int index)>
      NodeHandler;
  typedef std::function<void(ExtTreeView*)> ViewHandler;
  // May a drag start from |node| (press point x, y), or a drop land on it.
  typedef std::function<
      void(ExtTreeView*, ExtTreeNode*, int x, int y, bool* accept)>
      DragOverHandler;
  // The part of |node|'s row under (x, y).
  typedef std::function<
      int(ExtTreeView*, ExtTreeNode*, int index, const RECT& row, int x, int y)>
      HitTestHandler;
  // Paints a whole row instead of the view; answers the paint's result.
  typedef std::function<bool(ExtTreeView*,
                             Canvas*,
                             ExtTreeNode*,
                             int index,
                             const RectF& row,
                             bool hot)>
      RowPainter;
  // May change |hot|; true claims the row (the handler painted it).
  typedef std::function<bool(ExtTreeView*,
                             Canvas*,
                             ExtTreeNode*,
                             int index,
                             const RectF& row,
                             bool* hot)>
      RowPrePaint;
  // Fills the data of a drag of the selected rows (files, set data).
  typedef std::function<void(ExtTreeView*, OleDataObject*)> BeginDragHandler;
  // Rows of this process dropped: |source| is the control the drag
  // carried; the handler may set |effect|.
  typedef std::function<void(ExtTreeView*,
                             ExtTreeNode* target,
                             Control* source,
                             DWORD* effect,
                             int position)>
      DropControlHandler;
  // Files or URLs dropped.
  typedef std::function<void(ExtTreeView*,
                             ExtTreeNode* target,
                             const std::vector<std::wstring>& items,
                             DWORD* effect,
                             int position)>
      DropDataHandler;
  typedef std::function<void(ExtTreeView*, int x, int y)> PointHandler;
  typedef std::function<void(ExtTreeNode*)> HoverHandler;
  typedef std::function<void(ExtTreeView*, int key)> KeyDownHandler;
  // Fills bare rows (texts, cell controls) the first time they are needed,
  // in display order, each row once. A long list adds bare rows and lets
  // the view ask for the few near the view.
  typedef std::function<void(ExtTreeView*, const std::vector<ExtTreeNode*>&)>
      RowMaker;

  // |factory| is not owned and must outlive the view.
  explicit ExtTreeView(ExtTreeNodeFactory* factory);
  ~ExtTreeView() override;

  // Control and container faces.
  const char* GetTypeName() const override;
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override;
  void OnClick(int x, int y) override;
  void OnRightClick(int x, int y) override;
  void OnDoubleClick(int x, int y) override;
  void Paint(Canvas* canvas) override;
  bool OnMouseDown(const MouseEvent& event) override;
  bool OnMouseMove(const MouseEvent& event) override;
  bool OnMouseUp(const MouseEvent& event) override;
  bool OnMouseWheel(const MouseEvent& event) override;
  bool OnKeyDown(const KeyEvent& event) override;
  void OnMouseLeave() override;
  void ApplySkin(bool layout, SkinItem* item) override;
  void OnLinkedControlDestroyed(Control* control) override;
  Control* HitTest(int x,
                   int y,
                   bool include_disabled,
                   bool skip_all_transparent) override;
  void PaintRows(UINT message,
                 WPARAM wparam,
                 LPARAM lparam,
                 LRESULT* result) override;
  void UpdateVisibleRows() override;

  // Drop target face (ext_tree_view_drag.cc).
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data,
                                      DWORD keys,
                                      POINTL point,
                                      DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys,
                                     POINTL point,
                                     DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data,
                                 DWORD keys,
                                 POINTL point,
                                 DWORD* effect) override;

  // Nodes. Null parents mean the roots.
  virtual ExtTreeNode* AppendNode(ExtTreeNode* parent);
  // An index outside the list appends.
  virtual ExtTreeNode* InsertNode(ExtTreeNode* parent, int index);
  // A new sibling in front of |node|.
  virtual ExtTreeNode* InsertNodeBefore(ExtTreeNode* node);
  // Bare roots of a long flat list at |index| (outside the list: appended),
  // one per key (read back through the node's row_key()). A bare row has
  // no node object until it is needed (near the view, read by position or
  // walked onto); such nodes are released again once far from the view
  // and held by nothing (selection, hover, focus, an owner's control), so
  // a list costs its rows in view. roots() holds null for a bare row.
  void InsertBareRows(int index, const std::vector<long>& keys);
  // Root nodes alive now.
  size_t made_root_count() const;
  virtual void RemoveAllNodes();
  virtual void RemoveNodeAt(ExtTreeNode* parent, int index);
  virtual void RemoveNode(ExtTreeNode* node);
  void RemoveNodeAtEx(ExtTreeNode* parent,
                      int index,
                      bool renumber,
                      bool update);
  // The |count_b| roots after the |count_a| roots at |index| move in front
  // of them.
  void MoveRootNodes(int index, int count_a, int count_b);
  ExtTreeNode* GetChildNode(ExtTreeNode* parent, int index) const;
  // The node at |index| of |parent|'s children only if it exists: null for
  // a bare row (and outside the list), which is left bare.
  ExtTreeNode* GetMadeChildNode(ExtTreeNode* parent, int index) const;
  int GetChildCount(ExtTreeNode* parent) const;
  // The key of root |index| (0 outside the list), without making its node.
  long RootKey(int index) const;
  void SetNodeText(int column, ExtTreeNode* node, const std::wstring& text);
  void SetDefaultRowHeight(int height);
  void SetNodeExpanded(bool expand, ExtTreeNode* node);
  // Raises and lowers the update lock: while it is up, changes neither
  // repaint nor measure the rows for the scroll bar; both happen once when
  // it falls to 0.
  void BeginUpdate() { ++update_lock_; }
  void EndUpdate();
  // The rows changed shape (a row hidden, shown or resized): measured again
  // at the next question.
  void InvalidateRows() { row_index_.Invalidate(); }

  // The model whose texts the roots show: a root's cells are asked of it
  // (row, column) when painted, so the texts are kept once, by the model;
  // a child row shows its own. Not owned; null: every row its own texts.
  void SetTextModel(TableModel* model);
  TableModel* text_model() const { return text_model_; }
  // The text shown in |column| of |node|'s row (-1: a row without a column
  // head). A view whose child rows also stand for model rows answers them
  // itself.
  virtual std::wstring RowText(const ExtTreeNode* node, int column) const;

  // Columns and scroll bar; neither is owned.
  void SetColumnHead(ColumnHead* head);
  void SetScrollBar(ScrollBarControl* bar);
  void OnScrollBarScrolled(ScrollBarControl* bar);
  ColumnHead* column_head() const { return column_head_; }
  ScrollBarControl* scroll_bar() const { return scroll_bar_; }

  // Scrolling and geometry.
  int GetContentHeight() const;
  // Clamps; true when the offset changed.
  bool SetScrollOffset(int offset);
  void UpdateScrollBar();
  void EnsureNodeVisible(ExtTreeNode* node);
  bool IsNodeVisible(ExtTreeNode* node) const;
  // Scrolls near the top or bottom edge (rubber band, drag over).
  bool AutoScroll(int y);
  ExtTreeNode* NextVisibleNode(ExtTreeNode* node) const;
  // Null: the last row of the view.
  ExtTreeNode* PrevVisibleNode(ExtTreeNode* node) const;
  ExtTreeNode* FirstRow() const;
  // The first row at least partly inside the view, and its top.
  ExtTreeNode* FindFirstVisibleNode(int* top) const;
  // The rows in display order with their tops, measured when needed.
  const TreeRowIndex& Rows() const;
  // The row at |y| (clamped into the view first with |clamp|); |row| and
  // |index| describe it.
  ExtTreeNode* HitTestRow(int y, bool clamp, RECT* row, int* index) const;
  ExtTreeNode* HitTestPart(int x, int y, int* part, RECT* row, int* index);

  // Selection (ext_tree_view_input.cc).
  void SetCurrentNode(ExtTreeNode* node, bool exclusive);
  // Null: every root (not their children).
  void SetNodeSelected(ExtTreeNode* node, bool selected);
  void DeselectAllExcept(ExtTreeNode* node, bool deep);
  void SelectRange(ExtTreeNode* from, ExtTreeNode* to, bool toggle);
  void GetSelectedNodes(std::vector<ExtTreeNode*>* nodes) const;
  void SaveBaseSelection();
  void SetHoverNode(ExtTreeNode* node);
  // Shows a row's hot look without the mouse (previews).
  void ShowHotRow(ExtTreeNode* node) {
    hot_node_ = node;
    Repaint();
  }

  // Painting steps.
  virtual void PaintBackground(Canvas* canvas);
  virtual bool PaintRow(Canvas* canvas,
                        ExtTreeNode* node,
                        int index,
                        const RectF& row);
  virtual void PaintSelectionRect(Canvas* canvas);
  virtual void PaintRowBackground(Canvas* canvas,
                                  ExtTreeNode* node,
                                  bool hot,
                                  const RectF& row);
  virtual void PaintRowContent(Canvas* canvas,
                               ExtTreeNode* node,
                               int index,
                               const RectF& row);

  // Handlers.
  void SetDragOverHandler(DragOverHandler h) { drag_over_ = std::move(h); }
  void SetSelectionChangedHandler(ViewHandler h) {
    selection_changed_ = std::move(h);
  }
  void SetHitTestHandler(HitTestHandler h) { hit_test_ = std::move(h); }
  void SetRowPainter(RowPainter h) { row_painter_ = std::move(h); }
  void SetDropDataHandler(DropDataHandler h) { drop_data_ = std::move(h); }
  void SetDoubleClickHandler(PointHandler h) { double_click_ = std::move(h); }
  void SetClickHandler(PointHandler h) { click_ = std::move(h); }
  void SetRightClickHandler(PointHandler h) { right_click_ = std::move(h); }
  void SetNodeHoverHandler(HoverHandler h) { node_hover_ = std::move(h); }
  void SetNodeLeaveHandler(HoverHandler h) { node_leave_ = std::move(h); }
  void SetTopNodeChangedHandler(NodeHandler h) {
    top_node_changed_ = std::move(h);
  }
  void SetScrolledHandler(ViewHandler h) { scrolled_ = std::move(h); }
  // After the column head is laid out or a column resized, once the rows
  // stand at their new places.
  void SetColumnsLaidOutHandler(ViewHandler h) {
    columns_laid_out_ = std::move(h);
  }
  void SetKeyDownHandler(KeyDownHandler h) { key_down_ = std::move(h); }
  void SetNodeExpandedHandler(NodeHandler h) { node_expanded_ = std::move(h); }
  void SetRowMaker(RowMaker maker) { row_maker_ = std::move(maker); }
  // Assigned by owners directly.
  NodeHandler node_added;
  NodeHandler node_removed;
  ViewHandler current_changing;
  ViewHandler current_changed;
  RowPrePaint row_pre_paint;
  BeginDragHandler begin_drag;
  DropControlHandler drop_control;
  ViewHandler drag_leave;

  // State.
  const std::vector<ExtTreeNode*>& roots() const { return roots_; }
  int scroll_offset() const { return scroll_offset_; }
  int update_lock() const { return update_lock_; }
  int default_row_height() const { return default_row_height_; }
  bool auto_update() const { return auto_update_; }
  void set_auto_update(bool update) { auto_update_ = update; }
  ExtTreeNode* top_node() const { return top_node_; }
  ExtTreeNode* hover_node() const { return hover_node_; }
  ExtTreeNode* hot_node() const { return hot_node_; }
  ExtTreeNode* current_node() const { return current_node_; }
  ExtTreeNode* last_hit_node() const { return last_hit_node_; }
  int mouse_mode() const { return mouse_mode_; }
  int drop_position() const { return drop_position_; }
  bool multi_select() const { return multi_select_; }
  void set_multi_select(bool multi) { multi_select_ = multi; }
  bool check_selects() const { return check_selects_; }
  void set_check_selects(bool check) { check_selects_ = check; }
  bool drag_drop_enabled() const { return drag_drop_enabled_; }
  void set_drag_drop_enabled(bool enabled) { drag_drop_enabled_ = enabled; }
  void set_expand_on_drag_hover(bool expand) { expand_on_drag_hover_ = expand; }
  void set_track_drop_position(bool track) { track_drop_position_ = track; }
  void set_show_drop_line(bool show) { show_drop_line_ = show; }
  uint32_t font_color() const { return font_color_; }
  void set_font_color(uint32_t color) { font_color_ = color; }
  uint32_t selection_fill_color() const { return selection_fill_; }
  uint32_t selection_border_color() const { return selection_border_; }
  void SetPictures(const Bitmap* background,
                   const RECT* background_center,
                   const Bitmap* row_normal,
                   const Bitmap* row_hot,
                   const Bitmap* row_selected);

 protected:
  // Repaints unless the update lock is raised.
  void Repaint();

 private:
  friend class ExtTreeNode;
  friend class TreeRowIndex;

  struct ColumnFormat {
    int text_offset;
    UINT text_format;
  };

  std::vector<ExtTreeNode*>& Siblings(ExtTreeNode* parent);
  const std::vector<ExtTreeNode*>& Siblings(ExtTreeNode* parent) const;
  void Renumber(ExtTreeNode* parent, int from);
  // After a node joined: the handler, the scroll bar, the rows.
  void NodeAdded(ExtTreeNode* node);
  // After rows joined: the scroll bar and the rows near the view (once, at
  // the end of a batch under the update lock).
  void RowsAdded();
  // Clears every reference the view holds to |node|.
  void ForgetNode(ExtTreeNode* node);
  void RemoveSubtree(ExtTreeNode* node);
  // Takes out |node|, a made node at |index| of |parent|'s children, with
  // its subtree; leaves renumbering and the view to the caller.
  void RemoveMadeNode(ExtTreeNode* parent, int index, ExtTreeNode* node);
  int ClampOffset(int offset) const;
  // The node's top in content coordinates; -1 when it is no row.
  int RowTop(ExtTreeNode* node) const;
  ExtTreeNode* LastRow() const;
  // The node of bare root |index| (the rows keep their shape).
  ExtTreeNode* MakeRoot(int index) const;
  bool MayRelease(const ExtTreeNode* node) const;
  // Releases made bare roots outside rows [first, end) nothing holds.
  void ReleaseFarRows(int first, int end);
  // Hands rows just flagged as made to the row maker.
  void MakeRows(const std::vector<ExtTreeNode*>& nodes);
  // Makes the bare rows in view and a page above and below it; with
  // |release|, lets made bare roots further away go.
  void MakeRowsNearView(bool release);
  // The position in Rows() of the first row at least partly in view (-1:
  // none) and its top in view coordinates.
  int FirstVisiblePosition(int* top) const;
  void ApplyCheckSelects(ExtTreeNode* node);
  void SelectAlone(ExtTreeNode* node);
  void NotifySelectionChanged();
  void NodeLeave();

  // ext_tree_view_input.cc
  void MouseMoveWithLeftButton(const MouseEvent& event);
  void DetectDrag(const MouseEvent& event);
  void PostPendingMouseUp();
  void StartAutoScroll();
  void StopAutoScroll();
  void OnAutoScrollTimer();
  bool MoveByKey(int key);
  ExtTreeNode* PageTarget(int key) const;
  void FocusRow(ExtTreeNode* node);

  // ext_tree_view_drag.cc
  void RunDrag();
  bool DropControlFormat(IDataObject* data,
                         ExtTreeNode* target,
                         DWORD* effect,
                         bool* stop);

  ExtTreeNodeFactory* factory_;
  TableModel* text_model_ = nullptr;
  // Null for a bare root; its node is made on demand, also from const
  // questions (the rows do not change).
  mutable std::vector<ExtTreeNode*> roots_;
  // Each root's key while it is bare.
  std::vector<long> root_keys_;
  mutable std::unordered_set<ExtTreeNode*> lazy_nodes_;
  int scroll_offset_ = 0;
  int update_lock_ = 0;
  int default_row_height_ = 18;
  bool auto_update_ = true;
  ScrollBarControl* scroll_bar_ = nullptr;
  ColumnHead* column_head_ = nullptr;
  std::vector<ColumnFormat> column_table_;
  ExtTreeNode* top_node_ = nullptr;
  ExtTreeNode* hover_node_ = nullptr;
  ExtTreeNode* hot_node_ = nullptr;
  ExtTreeNode* last_hit_node_ = nullptr;
  int last_hit_part_ = kPartUnset;
  int last_hit_index_ = -1;
  const Bitmap* background_ = nullptr;
  const Bitmap* row_normal_ = nullptr;
  const Bitmap* row_hot_ = nullptr;
  const Bitmap* row_selected_ = nullptr;
  RECT background_center_ = {0, 0, 0, 0};
  uint32_t selection_border_ = 0;
  uint32_t selection_fill_ = 0;
  uint32_t font_color_ = 0xFF000000;

  DragOverHandler drag_over_;
  ViewHandler selection_changed_;
  HitTestHandler hit_test_;
  RowPainter row_painter_;
  DropDataHandler drop_data_;
  PointHandler double_click_;
  PointHandler click_;
  PointHandler right_click_;
  HoverHandler node_hover_;
  HoverHandler node_leave_;
  NodeHandler top_node_changed_;
  ViewHandler scrolled_;
  ViewHandler columns_laid_out_;
  KeyDownHandler key_down_;
  NodeHandler node_expanded_;
  RowMaker row_maker_;

  // Selection, mouse and drag state.
  bool multi_select_ = false;
  bool check_selects_ = false;
  ExtTreeNode* current_node_ = nullptr;
  ExtTreeNode* pressed_node_ = nullptr;
  int pressed_part_ = kPartUnset;
  bool pressed_was_selected_ = false;
  POINT press_point_ = {-1, -1};
  int press_offset_ = 0;
  POINT mouse_point_ = {0, 0};
  int mouse_mode_ = kModeNone;
  ExtTreeNode* band_anchor_ = nullptr;
  std::vector<ExtTreeNode*> base_selection_;
  std::vector<ExtTreeNode*> range_selection_;
  void* auto_scroll_timer_ = nullptr;
  bool drag_drop_enabled_ = false;
  bool expand_on_drag_hover_ = true;
  bool track_drop_position_ = false;
  bool show_drop_line_ = false;
  int drop_position_ = kDropNone;
  // The drag over the last hit row was refused by the drag-over handler.
  bool refused_ = false;
  // The scroll bar waits for the update lock to fall.
  bool scroll_bar_pending_ = false;
  // The rows in view wait for the update lock to fall to be laid out.
  bool layout_pending_ = false;
  mutable TreeRowIndex row_index_;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_TREE_EXT_TREE_VIEW_H_
