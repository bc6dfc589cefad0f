#include "AppUI/TopPanel/SearchPanel/base_search_drop_box.h"

#include "base/message_loop.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/drawing/text_drawing.h"
#include "ui_framework/core/skin/skin_item.h"
#include "ui_framework/core/windows/ui_messages.h"

BaseSearchDropBox::BaseSearchDropBox() = default;

BaseSearchDropBox::~BaseSearchDropBox() {
  if (attached_model_)
    attached_model_->RemoveObserver(&rows_observer_);
  if (GetHwnd())
    DestroyWindow(GetHwnd());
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

bool BaseSearchDropBox::AcceptsText(const std::wstring& text) {
  return true;
}

void BaseSearchDropBox::OnListChanged() {
  Invalidate(nullptr);
  if (list_changed_handler_)
    list_changed_handler_();
}

void BaseSearchDropBox::SelectRow(int row) {
  if (!model_ || row < 0 || row >= model_->GetCount())
    return;
  chosen_row_ = row;
  const std::wstring keyword = model_->GetItemText(row, 0);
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
    case WM_SETFOCUS:
      // The keyboard stays with the window that had it (the search box's).
      if (wparam)
        ::SetFocus(reinterpret_cast<HWND>(wparam));
      return true;
    case WM_MOUSEMOVE:
      SetHotRow(RowAt(GET_Y_LPARAM(lparam)));
      break;
    case WM_MOUSELEAVE:
      SetHotRow(-1);
      break;
    case WM_LBUTTONUP:
      if (IsOverRowControl(POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}))
        break;
      OnRowClicked(RowAt(GET_Y_LPARAM(lparam)));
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
    const int x = frame->width() / 2;
    const int y = frame->height() / 2;
    canvas->DrawBitmapNine(*frame, RECT{x, y, x + 1, y + 1}, GetLocalRect());
  }
  const int rows = RowCount();
  for (int row = 0; row < rows; ++row) {
    const RECT rect = {0, row * kRowHeight, GetWidth(), (row + 1) * kRowHeight};
    PaintRow(canvas, row, rect, row == hot_row_);
  }
}

void BaseSearchDropBox::PaintRow(velk_ui::Canvas* canvas,
                                 int row,
                                 const RECT& rect,
                                 bool hot) {
  canvas->FillRect(rect, hot ? hot_row_color_ : row_color_);
  const std::wstring keyword =
      attached_model_ ? attached_model_->GetItemText(row, 0) : std::wstring();
  if (keyword.empty())
    return;
  const velk_ui::RectF text = {
      static_cast<float>(rect.left + kTextIndent), static_cast<float>(rect.top),
      static_cast<float>(rect.right), static_cast<float>(rect.bottom)};
  velk_ui::DrawText(canvas, text, keyword,
                    DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX | DT_VCENTER,
                    hot ? hot_text_color_ : text_color_);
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
    if (const uint32_t* color = item->GetColor(look.name))
      *look.color = *color;
  }
}

void BaseSearchDropBox::SetHotRow(int row) {
  if (row == hot_row_)
    return;
  hot_row_ = row;
  OnHotRowChanged(row);
  Invalidate(nullptr);
}

int BaseSearchDropBox::RowAt(int y) const {
  if (y < 0)
    return -1;
  const int row = y / kRowHeight;
  return row < RowCount() ? row : -1;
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
  std::unique_ptr<MessageLoop::ScopedNestableTaskAllower> allow;
  if (loop)
    allow = std::make_unique<MessageLoop::ScopedNestableTaskAllower>(loop);
  SetHotRow(-1);
  return WindowContainer::RunPopupLoop(context, bounds, raise);
}

void BaseSearchDropBox::PreCreateWindow(WNDCLASSW* window_class,
                                        DWORD* style,
                                        DWORD* ex_style) {
  WindowContainer::PreCreateWindow(window_class, style, ex_style);
  *ex_style |= kExtendedStyle;
}

void BaseSearchDropBox::SetModel(std::shared_ptr<ListModel> model) {
  model_ = std::move(model);
}

void BaseSearchDropBox::AttachModel() {
  if (attached_model_)
    attached_model_->RemoveObserver(&rows_observer_);
  attached_model_ = model_;
  if (attached_model_)
    attached_model_->AddObserver(&rows_observer_);
  SetHotRow(-1);
  Invalidate(nullptr);
  OnListChanged();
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

int BaseSearchDropBox::RowCount() const {
  return attached_model_ ? attached_model_->GetCount() : 0;
}

void BaseSearchDropBox::OnRowClicked(int row) {
  if (row < 0 || row >= RowCount() || !model_ || !click_handler_)
    return;
  if (GetHwnd())
    PostMessageW(GetHwnd(), UIM_APPDEACTIVATED, 0, 0);
  SetVisible(false);
  chosen_row_ = row;
  const std::wstring keyword = model_->GetItemText(row, 0);
  click_handler_(this, keyword, kSearchPlain);
}

void BaseSearchDropBox::FitHeight(const RECT& rect,
                                  int extra,
                                  bool without_rows) {
  RECT bounds = rect;
  const int rows = RowCount();
  if (rows > 0 || without_rows)
    bounds.bottom = bounds.top + rows * kRowHeight + extra;
  SetBounds(&bounds);
}
