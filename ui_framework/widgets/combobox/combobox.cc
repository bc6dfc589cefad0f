/*
 * Joins an edit part, a model and a drop-down list that runs its own message loop. The functions
 * set on the edit in the constructor lead button, key and mouse events to ShowDropDown, which does
 * not return until the list has closed. Meanwhile model_ is null, model_while_open_ holds the
 * model and filter_ feeds the list; afterwards the model is attached again and the button reset.
 * Text changes arrive through OnTextChanged, which may complete them from whichever of the two
 * pointers is set.
 */
#include "ui_framework/widgets/combobox/combobox.h"

#include "ui_framework/core/input/event_flags.h"
#include "ui_framework/core/input/key_event.h"
#include "ui_framework/core/input/mouse_event.h"
#include "ui_framework/core/skin/skin_item.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/combobox/combobox_edit.h"
#include "ui_framework/widgets/combobox/dropbox_wnd.h"
#include "ui_framework/widgets/combobox/model_with_filter.h"
#include "ui_framework/widgets/combobox/simple_dropbox.h"

namespace velk_ui {

Combobox::Combobox() : edit_(std::make_unique<ComboboxEdit>()) {
  edit_->set_element_name("_0");
  edit_->set_position_from_skin(false);
  AddHeldChild(edit_.get());
  edit_->button()->SetClickHandler([this](Control*) { OnButtonClick(); });
  edit_->set_key_function(
      [this](const KeyEvent& event) { return OnEditKey(event); });
  edit_->set_mouse_function(
      [this](const MouseEvent& event) { return OnEditMouse(event); });
  edit_->SetFocusHandler(
      [this](Control*, bool gained) { OnEditFocus(gained); });
  edit_->set_notify_handler(this);
}

Combobox::~Combobox() {
  // Observing ends first so that no notice arrives during teardown. The window goes before the
  // filter its list shows, and the edit leaves the container before it is deleted.
  if (model_)
    model_->RemoveObserver(this);
  drop_window_.reset();
  filter_.reset();
  RemoveChild(edit_.get());
  edit_.reset();
}

const char* Combobox::GetTypeName() const {
  return "Combobox";
}

void Combobox::SetText(const wchar_t* text) {
  edit_->SetText(text);
}

std::wstring Combobox::GetText() {
  return edit_->GetText();
}

void Combobox::SetBounds(const RECT* rect) {
  Container::SetBounds(rect);
  RECT local = GetLocalRect();
  edit_->SetBounds(&local);
}

void Combobox::SetEnabled(bool enabled) {
  Container::SetEnabled(enabled);
  edit_->SetEnabled(enabled);
}

void Combobox::ApplySkin(bool layout, SkinItem* item) {
  if (layout && item) {
    drop_background_ = item->GetPicture("DropboxWndBackground");
    // Dropped first, so a skin without the rectangle does not keep the last one's.
    drop_center_.reset();
    if (const int32_t* center = item->GetRect("DropboxWndCenterRect")) {
      drop_center_ = std::make_unique<RECT>(
          RECT{center[0], center[1], center[2], center[3]});
    }
  }
  Container::ApplySkin(layout, item);
}

void Combobox::SetModel(TableModel* model) {
  if (model == model_)
    return;
  if (model_)
    model_->RemoveObserver(this);
  model_ = model;
  if (model_)
    model_->AddObserver(this);
  OnModelChanged();
}

void Combobox::UpdateButton() {
  edit_->button()->SetEnabled(model_ && model_->RowCount() > 0);
}

void Combobox::OnModelChanged() {
  UpdateButton();
}

void Combobox::OnItemsChanged(int, int) {
  UpdateButton();
}

void Combobox::OnItemsAdded(int, int) {
  UpdateButton();
}

void Combobox::OnItemsRemoved(int, int) {
  UpdateButton();
}

void Combobox::SetSelectedIndex(int index) {
  // The index is kept even when no row matches: with two items, 5 is stored and the text stays,
  // while a negative index clears the text.
  selected_index_ = index;
  if (!model_)
    return;
  if (index < 0)
    edit_->SetText(L"");
  else if (index < model_->RowCount())
    edit_->SetText(model_->GetText(index, 0).c_str());
}

void Combobox::SetReadOnly() {
  edit_->set_read_only(true);
  edit_->set_no_selection(true);
  // Text services already running learn of the new flag through this call, so the flag is set
  // before it.
  if (ITextServices* services = edit_->text_services())
    services->OnTxPropertyBitsChange(TXTBIT_READONLY, TXTBIT_READONLY);
}

void Combobox::SetEmailPlaceholder() {
  edit_->set_placeholder(L"请输入您的邮箱");
}

void Combobox::OnButtonClick() {
  ShowDropDown();
}

bool Combobox::OnEditKey(const KeyEvent& event) {
  const UINT message = event.message().message;
  const int key = event.key_code();
  // With the list closed, Up and Down are consumed and the key press opens it. With it open, they
  // and Return go to the list, because the focus stays in the edit; other keys are left to the
  // edit box.
  if (key == VK_UP || key == VK_DOWN) {
    if (!drop_window_) {
      if (message == WM_KEYDOWN)
        ShowDropDown();
      return true;
    }
  } else if (key != VK_RETURN || !drop_window_) {
    return false;
  }
  drop_window_->ForwardToBox(message, event.message().wParam,
                             event.message().lParam);
  return true;
}

bool Combobox::OnEditMouse(const MouseEvent& event) {
  if (event.type() == kEventMouseReleased &&
      event.message().message == WM_LBUTTONUP && model_ &&
      model_->RowCount() > 0 && edit_->read_only() && !drop_window_) {
    ShowDropDown();
  }
  // The edit box still handles the event, even when it opened the list.
  return false;
}

void Combobox::OnEditFocus(bool gained) {
  // Posted rather than closed here: ShowDropDown is still inside the window's loop and deletes the
  // window itself once the loop ends.
  if (!gained && drop_window_ && drop_window_->GetHwnd())
    PostMessageW(drop_window_->GetHwnd(), WM_CLOSE, 0, 0);
}

void Combobox::ShowDropDown() {
  // Unsigned subtraction survives the tick counter's wrap: closed at 0xFFFFFFF0 and asked at 0x10
  // gives 32, so the list stays shut. The flag is needed because the initial time is not a real
  // close.
  if (closed_once_ && GetTickCount() - last_close_time_ < kReopenDelayMs)
    return;
  // An empty list is not shown, whatever asked for it.
  if (!model_ || model_->RowCount() == 0 || drop_window_)
    return;
  WindowContainer* window = GetWindowContainer();
  auto* list = new SimpleDropbox();
  if (max_list_size_)
    list->SetMaxSize(*max_list_size_);
  drop_window_ = std::make_unique<DropboxWnd>(
      list, window ? window->GetHwnd() : nullptr, this);
  if (close_buttons_)
    list->CreateCloseButton();
  drop_window_->SetFrame(drop_background_, drop_center_.get());
  drop_window_->set_shown_function([this](DropboxWnd*, bool shown) {
    if (shown)
      edit_->button()->SetCheckState(CheckBoxButton::kFull);
  });
  drop_window_->SetChosenIndex(selected_index_);
  drop_window_->set_row_close_function(row_close_);
  list->set_delegate(drop_window_.get());
  list->set_current_row(drop_window_->GetChosenIndex());

  // The list shows a filter of the model, which stays detached meanwhile.
  TableModel* kept = model_;
  // Detaching also disables the drop button, as UpdateButton finds no model.
  SetModel(nullptr);
  model_while_open_ = kept;
  filter_ = std::make_unique<ModelWithFilter>(kept);
  list->SetModel(filter_.get());

  POINT top_left = {0, 0};
  ClientToScreen(&top_left);
  const int height = list->GetPreferredSize().cy;
  // A box 200 by 28 at (100, 50) with a list 63 high gives {100, 78, 304, 147}.
  RECT bounds = {top_left.x, top_left.y + GetHeight(),
                 top_left.x + GetWidth() + 4,
                 top_left.y + GetHeight() + height + 6};
  edit_->SetFocus(true);
  const int result = drop_window_->RunPopupLoop(edit_.get(), &bounds, true);

  // Zero means closed without a choice; text and index then stay as they were.
  if (result != 0) {
    const int row = drop_window_->GetChosenIndex();
    const std::wstring text = filter_->GetText(row, 0);
    if (!text.empty())
      edit_->SetText(text.c_str());
    if (row >= 0) {
      selected_index_ = filter_->SourceIndex(row);
      // Runs before the model is attached again, so model() is null inside the function.
      if (selected_)
        selected_(this, row);
    }
  }
  // The window goes before the filter that its list reads; only then is the model attached, which
  // also enables the button again.
  drop_window_.reset();
  filter_.reset();
  model_while_open_ = nullptr;
  SetModel(kept);
  edit_->ResetButton();
  last_close_time_ = GetTickCount();
  closed_once_ = true;
}

void Combobox::OnTextChanged(EditBox*) {
  const std::wstring typed = edit_->GetText();
  // Text the person deleted back to is not completed again.
  const bool deleted = !previous_text_.empty() &&
                       previous_text_.compare(0, typed.size(), typed) == 0;
  if (auto_complete_ && !deleted) {
    TableModel* source = model_while_open_ ? model_while_open_ : model_;
    const int count = source ? source->RowCount() : 0;
    std::wstring best;
    bool found = false;
    for (int i = 0; i < count; ++i) {
      std::wstring item = source->GetText(i, 0);
      // The shortest item starting with the typed text wins, the earlier one on a tie: "ab" among
      // "abcd", "abc" and "b" gives "abc" with the "c" selected, so further typing replaces it.
      if (item.compare(0, typed.size(), typed) == 0 &&
          (!found || item.size() < best.size())) {
        best = item;
        found = true;
      }
    }
    if (found) {
      edit_->SetText(best.c_str());
      edit_->SelectFrom(static_cast<int>(typed.size()));
    }
  }
  // The typed part is kept, not the completed text. Were "abc" kept after typing "a", the next
  // "ab" would be a prefix of it and count as a deletion.
  previous_text_ = typed;
  if (text_changed_)
    text_changed_(this);
}

}  // namespace velk_ui
