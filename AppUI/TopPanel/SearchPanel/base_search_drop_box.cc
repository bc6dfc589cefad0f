/*
 * Shows the keywords of a table model as rows in a pop-up and turns clicks on them into callbacks.
 * SetModel stores the model and AttachModel hands it to the list; painting, selecting and clicking
 * then look up a row's keyword by its index in column 0 of the stored model. Changes of the list
 * come back through OnListChanged to the owner's handler. The window declines activation and
 * returns the focus, so typing can go on elsewhere while RunPopupLoop runs.
 */
#include "AppUI/TopPanel/SearchPanel/base_search_drop_box.h"

#include <math.h>

#include <algorithm>

#include "AppControl/list/modeled_list.h"
#include "base/message_loop.h"
#include "ui_framework/core/base/ui_messages.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/skin/skin_item.h"
#include "ui_framework/widgets/list/column_head.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_node_factory.h"

namespace {

const UINT kDropBoxColumnFormat = DT_CENTER | DT_VCENTER | DT_NOPREFIX;
const int kDropBoxColumnMinWidth = 10;

// Rounds each edge by itself, halves away from zero, so two rows that share an edge at 30.5 both
// put it at 31 and leave neither gap nor overlap.
RECT DropBoxRowRect(const velk_ui::RectF& rect) {
  return RECT{static_cast<LONG>(lround(rect.left)),
              static_cast<LONG>(lround(rect.top)),
              static_cast<LONG>(lround(rect.right)),
              static_cast<LONG>(lround(rect.bottom))};
}

}  // namespace

// The list gets the factory's plain address; moving the unique_ptr into SetList leaves the factory
// where it is, so that address stays good.
BaseSearchDropBox::BaseSearchDropBox() {
  auto factory = std::make_unique<velk_ui::DefaultExtTreeNodeFactory>();
  auto list = std::make_unique<ModeledList>(factory.get());
  SetList(MakeColumnHead(nullptr), std::move(factory), std::move(list));
}

BaseSearchDropBox::~BaseSearchDropBox() {
  // Cleared before the window is destroyed, so nothing that happens during the teardown calls back
  // into the owner.
  list_changed_handler_ = nullptr;
  click_handler_ = nullptr;
  select_handler_ = nullptr;
  if (GetHwnd())
    DestroyWindow(GetHwnd());
  // The list leaves the model while whole; it and its rows go before the
  // factory, declared before it.
  TakeListOut();
}

// static
std::unique_ptr<velk_ui::ColumnHead> BaseSearchDropBox::MakeColumnHead(
    const char* element_name) {
  auto head = std::make_unique<velk_ui::ColumnHead>();
  if (element_name)
    head->set_element_name(element_name);
  head->InsertColumn(-1, kIconColumnWidth, L"图标", kDropBoxColumnMinWidth, 0,
                     kDropBoxColumnFormat);
  head->InsertColumn(-1, -1, L"关键字", kDropBoxColumnMinWidth, 0,
                     kDropBoxColumnFormat);
  return head;
}

// Only detaches the list and the head; both stay held until SetList replaces them or the box is
// destroyed. On the first call, from the constructor, both are null and nothing happens.
void BaseSearchDropBox::TakeListOut() {
  if (list_) {
    // Leaving the model empties the list: nobody is to hear of that (an
    // owner told while the box goes would act on a box that is gone).
    list_->SetChangedHandler(nullptr);
    list_->SetModel(nullptr);
    RemoveChild(list_.get());
  }
  if (head_)
    RemoveChild(head_.get());
}

void BaseSearchDropBox::SetList(
    std::unique_ptr<velk_ui::ColumnHead> head,
    std::unique_ptr<velk_ui::ExtTreeNodeFactory> factory,
    std::unique_ptr<ModeledList> list) {
  TakeListOut();
  // The old list goes before the factory that made its rows.
  list_ = std::move(list);
  factory_ = std::move(factory);
  // The old head goes last: the old list, which pointed to it through SetColumnHead, is already
  // gone by now.
  head_ = std::move(head);
  head_->SetVisible(false);
  head_->set_position_from_skin(false);
  list_->set_position_from_skin(false);
  list_->SetColumnHead(head_.get());
  list_->SetDefaultRowHeight(kRowHeight);
  list_->set_no_focus(true);
  list_->SetRowPainter([this](velk_ui::ExtTreeView* view,
                              velk_ui::Canvas* canvas,
                              velk_ui::ExtTreeNode* node, int row,
                              const velk_ui::RectF& rect, bool hot) {
    return PaintRow(view, canvas, node, row, rect, hot);
  });
  list_->SetClickHandler([this](velk_ui::ExtTreeView* view, int x, int y) {
    OnListClick(view, POINT{x, y});
  });
  // Bound anew for each list, since TakeListOut cleared only the old one's handler. The new list
  // gets no model here; AttachModel has to be called again to fill it.
  list_->SetChangedHandler([this] { OnListChanged(); });
  AddHeldChild(list_.get());
  AddHeldChild(head_.get());
  LayoutList();
}

void BaseSearchDropBox::LayoutList() {
  const int width = std::max(0, GetWidth());
  // A box 95 high leaves 90 for the list, three rows of 30. A box lower than the margin gives a
  // height of 0 instead of a negative one.
  const RECT list = {0, 0, width, std::max(0, GetHeight() - kBottomMargin)};
  list_->SetBounds(&list);
  const RECT head = {0, 0, width, 0};
  head_->SetBounds(&head);
}

void BaseSearchDropBox::OnBoundsChanged(const RECT* old_bounds, bool force) {
  WindowContainer::OnBoundsChanged(old_bounds, force);
  LayoutList();
}

void BaseSearchDropBox::SetDropRect(const RECT& rect) {
  SetBounds(&rect);
}

void BaseSearchDropBox::SetSearchOption(int option) {
  search_option_ = option;
}

int BaseSearchDropBox::GetSearchOption() {
  return search_option_;
}

// Accepts even an empty text; a kind of box that is more selective overrides this.
bool BaseSearchDropBox::AcceptsText(const std::wstring& text) {
  return true;
}

void BaseSearchDropBox::OnListChanged() {
  if (list_changed_handler_)
    list_changed_handler_();
}

// Rows outside 0 to RowCount() - 1 of the model are ignored, as is a call without a model. Unlike
// a click, this leaves the box open.
void BaseSearchDropBox::SelectRow(int row) {
  if (!model_ || row < 0 || row >= model_->RowCount())
    return;
  chosen_row_ = row;
  const std::wstring keyword = model_->GetText(row, 0);
  // Set before the handler runs, so a handler that asks GetSearchOption sees a plain search.
  search_option_ = kSearchPlain;
  if (select_handler_)
    select_handler_(this, keyword);
}

bool BaseSearchDropBox::HandleMessage(UINT message,
                                      WPARAM wparam,
                                      LPARAM lparam,
                                      LRESULT* result) {
  switch (message) {
    case WM_ACTIVATE:
    case WM_MOUSEACTIVATE:
    case WM_NCACTIVATE:
      *result = MA_NOACTIVATE;
      return true;
    // For this message wparam is the window that lost the focus, and may be null; then there is
    // nobody to give it back to.
    case WM_SETFOCUS:
      // The keyboard stays with the window that had it (the search box's).
      if (wparam)
        ::SetFocus(reinterpret_cast<HWND>(wparam));
      return true;
    case WM_KEYDOWN:
      // The search box passes its arrows on; no row highlight follows them.
      if (wparam == VK_DOWN || wparam == VK_UP)
        return true;
      break;
  }
  return WindowContainer::HandleMessage(message, wparam, lparam, result);
}

void BaseSearchDropBox::Paint(velk_ui::Canvas* canvas) {
  if (const velk_ui::Bitmap* frame = frame_picture()) {
    // The one-pixel centre is the part that stretches: a 21 by 11 picture gives {10, 5, 11, 6},
    // and the borders around it keep their thickness.
    const int x = frame->width() / 2;
    const int y = frame->height() / 2;
    canvas->DrawBitmapNine(*frame, RECT{x, y, x + 1, y + 1}, GetLocalRect());
  }
}

bool BaseSearchDropBox::PaintRow(velk_ui::ExtTreeView*,
                                 velk_ui::Canvas* canvas,
                                 velk_ui::ExtTreeNode* node,
                                 int row,
                                 const velk_ui::RectF& rect,
                                 bool hot) {
  if (!node)
    return true;
  const bool lit = hot || node->selected();
  // Filled before the keyword is looked up, so a row with no text, or a box with no model, still
  // gets its background.
  canvas->FillRect(DropBoxRowRect(rect), lit ? hot_row_color_ : row_color_);
  const std::wstring keyword =
      model_ ? model_->GetText(row, 0) : std::wstring();
  if (keyword.empty())
    return true;
  velk_ui::RectF text = rect;
  text.left += kTextIndent;
  velk_ui::DrawText(canvas, text, keyword,
                    DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX | DT_VCENTER,
                    lit ? hot_text_color_ : text_color_);
  return true;
}

void BaseSearchDropBox::ApplySkin(bool layout, velk_ui::SkinItem* item) {
  WindowContainer::ApplySkin(layout, item);
  if (!item)
    return;
  struct Look {
    const char* name;
    uint32_t* color;
  };
  const Look looks[] = {{"RowColor", &row_color_},
                        {"HotRowColor", &hot_row_color_},
                        {"RowTextColor", &text_color_},
                        {"HotRowTextColor", &hot_text_color_}};
  for (const Look& look : looks) {
    // A colour the skin does not name keeps its current value, at first the default from the
    // header.
    if (const uint32_t* color = item->GetColor(look.name))
      *look.color = *color;
  }
}

void BaseSearchDropBox::OnWindowCreated() {
  WindowContainer::OnWindowCreated();
  SetLayered(true);
}

int BaseSearchDropBox::RunPopupLoop(velk_ui::Control* context,
                                    const RECT* bounds,
                                    bool raise) {
  // Answers and timers go on while the box is open, also when a task
  // opened it.
  MessageLoop* loop = MessageLoop::current();
  // Declared outside the if so that it lives until the pop-up loop below has returned; within the
  // if it would end before the loop began. It stays null on a thread without a message loop.
  std::unique_ptr<MessageLoop::ScopedNestableTaskAllower> allow;
  if (loop)
    allow = std::make_unique<MessageLoop::ScopedNestableTaskAllower>(loop);
  // No row stays lit from the last time the box was open.
  list_->OnMouseLeave();
  list_->DeselectAllExcept(nullptr, true);
  return WindowContainer::RunPopupLoop(context, bounds, raise);
}

void BaseSearchDropBox::PreCreateWindow(WNDCLASSW* window_class,
                                        DWORD* style,
                                        DWORD* ex_style) {
  WindowContainer::PreCreateWindow(window_class, style, ex_style);
  *ex_style |= kExtendedStyle;
}

// Stores the model only. Call AttachModel afterwards, since the list keeps its old rows until then
// while keywords are already read from the new model.
void BaseSearchDropBox::SetModel(std::shared_ptr<velk_ui::TableModel> model) {
  model_ = std::move(model);
}

void BaseSearchDropBox::AttachModel() {
  list_->SetModel(model_);
}

void BaseSearchDropBox::SetClickKeyWordHandler(ClickHandler handler) {
  click_handler_ = std::move(handler);
}

void BaseSearchDropBox::SetSelectKeyWordHandler(SelectHandler handler) {
  select_handler_ = std::move(handler);
}

void BaseSearchDropBox::SetListChangedHandler(ListChangedHandler handler) {
  list_changed_handler_ = std::move(handler);
}

// Counts the list's rows, not the model's, so it is 0 until AttachModel has filled the list.
int BaseSearchDropBox::RowCount() const {
  return static_cast<int>(list_->roots().size());
}

int BaseSearchDropBox::hot_row() const {
  velk_ui::ExtTreeNode* hot = list_->hot_node();
  return hot ? hot->index() : -1;
}

// A click that hits no row, or comes without a model or a click handler, returns before anything
// changes, so the box stays open.
void BaseSearchDropBox::OnListClick(velk_ui::ExtTreeView* view, POINT point) {
  int row = -1;
  velk_ui::ExtTreeNode* node =
      view ? view->HitTestRow(point.y, false, nullptr, &row) : nullptr;
  if (!node || row < 0 || !model_ || !click_handler_)
    return;
  // Posted, not sent: the message that ends the loop waits in the queue while the rest of this
  // method runs.
  if (GetHwnd())
    PostMessageW(GetHwnd(), UIM_APPDEACTIVATED, 0, 0);
  SetVisible(false);
  chosen_row_ = row;
  // A copy of its own, so the keyword stays valid even if the handler changes the model.
  const std::wstring keyword = model_->GetText(row, 0);
  click_handler_(this, keyword, kSearchPlain);
}

// With |rect| starting at 100, three rows and |extra| 5, the bottom lands at 100 + 3 * 30 + 5 =
// 195. An empty list keeps the height of |rect|, unless |without_rows| is set, when the box
// shrinks to |extra|.
void BaseSearchDropBox::FitHeight(const RECT& rect,
                                  int extra,
                                  bool without_rows) {
  RECT bounds = rect;
  const int rows = RowCount();
  if (rows > 0 || without_rows)
    bounds.bottom = bounds.top + rows * kRowHeight + extra;
  SetBounds(&bounds);
}
