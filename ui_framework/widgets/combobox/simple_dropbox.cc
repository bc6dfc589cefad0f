/*
 * Draws a model's rows itself and turns mouse and key input into a current row, which becomes the
 * choice when it is handed to the delegate. Painting and hit testing share one pixel offset, which
 * follows the scroll bar's position through OnScroll. The maximum size has to be set before the
 * model, because only a whole-model change creates the scroll bar. Changes in the number of rows
 * go to the delegate as height differences.
 */
#include "ui_framework/widgets/combobox/simple_dropbox.h"

#include <algorithm>

#include "platform/display.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/drawing/text_drawing.h"
#include "ui_framework/core/input/key_event.h"
#include "ui_framework/core/input/message_params.h"
#include "ui_framework/core/input/mouse_event.h"
#include "ui_framework/core/skin/skin_item.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/combobox/dropbox_delegate.h"
#include "ui_framework/widgets/scroll/scroll_bar_control.h"

namespace velk_ui {

namespace {

// Controls added after the window exists have missed the skinning done at its creation, so they
// get it here. Without a window handle nothing is done.
void SkinWhenShown(Control* control) {
  WindowContainer* window = control->GetWindowContainer();
  SkinManager* skin = SkinManager::global();
  if (window && window->GetHwnd() && skin)
    skin->ApplySkinToControl(control, true);
}

}  // namespace

SimpleDropbox::SimpleDropbox() {
  // A container passes the mouse to its children by default; the list's
  // rows are its own drawing, so it takes the clicks itself.
  SetMouseTransparent(false);
}

SimpleDropbox::~SimpleDropbox() {
  // The model must still be alive here, unless SetModel(nullptr) was called earlier. Both held
  // children are detached before their owning pointers free them.
  if (model_)
    model_->RemoveObserver(this);
  RemoveScrollBar();
  if (close_button_)
    RemoveChild(close_button_.get());
}

int SimpleDropbox::Count() const {
  return model_ ? model_->RowCount() : 0;
}

int SimpleDropbox::ContentHeight() const {
  return Count() * kRowHeight + kTopMargin;
}

void SimpleDropbox::SetModel(TableModel* model) {
  if (model_)
    model_->RemoveObserver(this);
  model_ = model;
  if (model_)
    model_->AddObserver(this);
  OnModelChanged();
}

void SimpleDropbox::SetMaxSize(const SIZE& size) {
  max_size_ = std::make_unique<SIZE>(size);
}

SIZE SimpleDropbox::GetPreferredSize() {
  int height = ContentHeight();
  if (max_size_ && height > max_size_->cy)
    height = max_size_->cy;
  // The width is a fixed 1; only the height is computed. Ten rows need 203 pixels, or 100 under a
  // maximum of 100.
  return SIZE{1, height};
}

void SimpleDropbox::SetBounds(const RECT* rect) {
  Container::SetBounds(rect);
  if (!scroll_bar_)
    return;
  RECT bar = {GetWidth() - scroll_bar_width_, 0, GetWidth(), GetHeight()};
  scroll_bar_->SetBounds(&bar);
  ScrollInfo info;
  info.mask = ScrollInfo::kRange | ScrollInfo::kPage;
  info.minimum = 0;
  info.maximum = ContentHeight();
  // While the list has no height yet, the page covers the whole content.
  info.page = GetHeight() ? GetHeight() : ContentHeight();
  scroll_bar_->SetScrollInfo(info);
}

void SimpleDropbox::RemoveScrollBar() {
  if (!scroll_bar_)
    return;
  RemoveChild(scroll_bar_.get());
  scroll_bar_.reset();
}

void SimpleDropbox::OnModelChanged() {
  // Under a maximum of 103, five rows (103 pixels) fit without a bar and six (123) get one.
  if (max_size_ && max_size_->cy < ContentHeight()) {
    RemoveScrollBar();
    scroll_bar_ = std::make_unique<ScrollBarControl>();
    scroll_bar_->set_element_name("_0");
    scroll_bar_->set_position_from_skin(false);
    scroll_bar_->set_line_step(kRowHeight);
    scroll_bar_->SetScrollHandler([this](ScrollBarControl*) { OnScroll(); });
    AddHeldChild(scroll_bar_.get());
    SkinWhenShown(scroll_bar_.get());
    offset_ = 0;
    // Setting the same bounds again places the new bar and gives it its range and page.
    RECT bounds = GetBounds();
    SetBounds(&bounds);
  }
  // Zero deltas keep the window's size and only report whether there are rows.
  if (delegate_)
    delegate_->ResizeBy(Count() > 0, 0, 0);
  Invalidate(nullptr);
}

void SimpleDropbox::OnItemsChanged(int, int) {
  Invalidate(nullptr);
}

void SimpleDropbox::OnItemsAdded(int, int count) {
  if (delegate_)
    delegate_->ResizeBy(Count() > 0, 0, count * kRowHeight);
  Invalidate(nullptr);
}

void SimpleDropbox::OnItemsRemoved(int, int count) {
  if (delegate_)
    delegate_->ResizeBy(Count() > 0, 0, -count * kRowHeight);
  Invalidate(nullptr);
}

void SimpleDropbox::OnScroll() {
  offset_ = scroll_bar_->scroll_info().position;
  Invalidate(nullptr);
}

void SimpleDropbox::SelectRow(int row) {
  current_row_ = row;
  if (scroll_bar_) {
    // Scrolls just far enough to show the whole row. With height 100 and offset 0, row 9 ends at
    // 200, so the position becomes 100; going back to row 2 then sets it to 40.
    if (row * kRowHeight + kRowHeight > offset_ + GetHeight())
      scroll_bar_->SetScrollPos(row * kRowHeight + kRowHeight - GetHeight());
    else if (row * kRowHeight < offset_)
      scroll_bar_->SetScrollPos(row * kRowHeight);
  }
  Invalidate(nullptr);
}

void SimpleDropbox::Paint(Canvas* canvas) {
  Container::Paint(canvas);
  if (!model_)
    return;
  const int count = Count();
  // Starts at the first row the offset leaves in view: offset 50 gives row 2 with its top at -7,
  // so its upper part is cut off.
  for (int i = offset_ / kRowHeight; i < count; ++i) {
    const int top = i * kRowHeight + kTopMargin - offset_;
    if (top >= GetHeight())
      break;
    uint32_t color = text_color();
    if (i == current_row_) {
      canvas->FillRect(RECT{0, top, GetWidth(), top + kRowHeight},
                       kCurrentRowColor);
      color = 0xFFFFFFFF;
    }
    DrawTextEx(RECT{4, top, GetWidth(), top + kRowHeight},
               model_->GetText(i, 0), std::wstring(), canvas,
               DT_NOPREFIX | DT_VCENTER, color, nullptr, 12, 0);
  }
}

bool SimpleDropbox::OnMouseDown(const MouseEvent&) {
  return true;
}

bool SimpleDropbox::OnMouseMove(const MouseEvent& event) {
  const int row = (event.y() + offset_) / kRowHeight;
  // This comparison has to come before SelectRow, which overwrites the current row. The button is
  // centred in the row: for row 2, offset 0 and a height of 10, its top is 5 + 40 + 3 = 48.
  if (close_button_ && row != current_row_) {
    const int top = (kRowHeight - close_height_) / 2 + row * kRowHeight +
                    kTopMargin - offset_;
    const int left = GetWidth() - 8 - close_width_;
    RECT bounds = {left, top, left + close_width_, top + close_height_};
    close_button_->SetBounds(&bounds);
    close_button_->SetVisible(true);
  }
  SelectRow(row);
  return true;
}

bool SimpleDropbox::OnMouseUp(const MouseEvent& event) {
  const int x = event.x();
  // A release beyond the left or right edge chooses nothing and leaves the window open.
  if (x >= 0 && x < GetWidth()) {
    SelectRow((event.y() + offset_) / kRowHeight);
    if (delegate_)
      delegate_->SetChosenIndex(current_row_);
    WindowContainer* window = GetWindowContainer();
    // The choice is stored before the close is posted, so it is ready when the message arrives.
    if (window && window->GetHwnd())
      PostMessageW(window->GetHwnd(), WM_CLOSE, 1, 0);
  }
  return true;
}

bool SimpleDropbox::OnMouseWheel(const MouseEvent& event) {
  if (scroll_bar_) {
    // Three lines is the fallback if the system setting can't be read.
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    const int delta = event.wheel_delta();
    // One notch up (120) at three lines moves 60 pixels towards the top. Multiplying before
    // dividing keeps partial notches: 40 still moves 20 pixels.
    scroll_bar_->SetScrollPos(offset_ - delta * static_cast<int>(lines) *
                                            kRowHeight / 120);
  }
  return true;
}

bool SimpleDropbox::OnKeyDown(const KeyEvent& event) {
  const int last = Count() - 1;
  switch (event.key_code()) {
    case VK_UP:
      SelectRow(std::max(0, current_row_ - 1));
      return true;
    case VK_DOWN:
      // With rows present, Down from -1 reaches row 0, and on the last row it stays there.
      SelectRow(std::max(0, std::min(last, current_row_ + 1)));
      return true;
    case VK_RETURN:
      // Unlike a mouse release, Return only records the choice and posts no WM_CLOSE.
      if (delegate_)
        delegate_->SetChosenIndex(current_row_);
      return true;
    default:
      return !mouse_transparent();
  }
}

void SimpleDropbox::OnMouseLeave() {
  Container::OnMouseLeave();
  if (close_button_ && close_button_->IsVisible())
    close_button_->SetVisible(false);
  // Set directly, since SelectRow(-1) could scroll the list. The next move over any row then
  // differs from -1 and shows the close button again.
  current_row_ = -1;
  Invalidate(nullptr);
}

void SimpleDropbox::CreateCloseButton() {
  if (close_button_)
    return;
  close_button_ = std::make_unique<Button>();
  close_button_->set_element_name("_1");
  close_button_->set_position_from_skin(false);
  close_button_->set_no_focus(true);
  close_button_->SetVisible(false);
  // The row is read at the time of the click, so one button serves whichever row is current.
  close_button_->SetClickHandler([this](Control*) {
    if (delegate_)
      delegate_->OnRowClose(current_row_);
  });
  AddHeldChild(close_button_.get());
  SkinWhenShown(close_button_.get());
}

void SimpleDropbox::ApplySkin(bool layout, SkinItem* item) {
  if (layout && item) {
    // Sizes the skin doesn't give keep their earlier values, 10 pixels at first.
    if (const int32_t* size = item->GetSize("CloseButtonSize")) {
      close_width_ = size[0];
      close_height_ = size[1];
    }
    if (const uint32_t* width = item->GetInt("ScrollbarWidth"))
      scroll_bar_width_ = static_cast<int>(*width);
  }
  Container::ApplySkin(layout, item);
}

}  // namespace velk_ui
