/*
 * Adds a drop button to an edit box and offers its input to an owner first. When the button's skin
 * is applied it calls back, and the edit sets its own bounds again because the button's place
 * depends on its picture. UpdateView places the button and GetInsets keeps the text clear of it.
 * The button's check state, set from outside, also chooses the frame picture.
 */
#include "ui_framework/widgets/combobox/combobox_edit.h"

#include "ui_framework/core/input/key_event.h"
#include "ui_framework/core/input/message_params.h"
#include "ui_framework/core/input/mouse_event.h"
#include "ui_framework/core/skin/skin_item.h"

namespace velk_ui {

ComboboxEditButton::ComboboxEditButton(std::function<void()> on_skinned)
    : on_skinned_(std::move(on_skinned)) {}

const char* ComboboxEditButton::GetTypeName() const {
  return "ComboboxEditButton";
}

void ComboboxEditButton::ApplySkin(bool layout, SkinItem* item) {
  CheckBoxButton::ApplySkin(layout, item);
  // The picture's size places the button.
  if (on_skinned_)
    on_skinned_();
}

ComboboxEdit::ComboboxEdit() : EditBox(nullptr) {
  button_ = std::make_unique<ComboboxEditButton>([this] {
    RECT bounds = GetBounds();
    SetBounds(&bounds);
  });
  button_->set_element_name("_0");
  button_->set_tab_stop(false);
  button_->set_position_from_skin(false);
  button_->set_no_focus(true);
  button_->set_focus_on_click(false);
  // Clicks must not change the check state, which Combobox sets when the list is shown and
  // ResetButton clears.
  button_->set_toggle_on_click(false);
  AddHeldChild(button_.get());
}

ComboboxEdit::~ComboboxEdit() {
  // Taken out of the children before button_ deletes it.
  RemoveChild(button_.get());
}

const char* ComboboxEdit::GetTypeName() const {
  return "ComboboxEdit";
}

SIZE ComboboxEdit::ButtonPictureSize() const {
  return button_->GetImageSize();
}

void ComboboxEdit::UpdateView(const RECT* rect) {
  EditBox::UpdateView(rect);
  if (!rect)
    return;
  const SIZE picture = ButtonPictureSize();
  const int w = rect->right - rect->left;
  const int h = rect->bottom - rect->top;
  const int top = (h - picture.cy) / 2;
  // Relative to the edit's own corner: a 16 by 16 picture in a 200 by 28 box gives {183, 6, 199,
  // 22}.
  RECT bounds = {w - picture.cx - 1, top, w - 1, top + picture.cy};
  button_->SetBounds(&bounds);
}

RECT ComboboxEdit::GetInsets() const {
  RECT insets = EditBox::GetInsets();
  // The extra 1 matches the gap UpdateView leaves at the right edge; a wider inset from EditBox
  // stands.
  const int needed = ButtonPictureSize().cx + 1;
  if (insets.right < needed)
    insets.right = needed;
  return insets;
}

const Bitmap* ComboboxEdit::GetStateImage(int state) {
  // State 3 keeps EditBox's picture even while the button is checked.
  if (button_->check_state() == CheckBoxButton::kFull && state != 3)
    return selecting_picture_;
  return EditBox::GetStateImage(state);
}

void ComboboxEdit::ApplySkin(bool layout, SkinItem* item) {
  if (layout && item)
    selecting_picture_ = item->GetPicture("FrameSelecting");
  EditBox::ApplySkin(layout, item);
}

bool ComboboxEdit::HandleMessage(UINT message,
                                 WPARAM wparam,
                                 LPARAM lparam,
                                 LRESULT* result) {
  MSG msg = {Hwnd(), message, wparam, lparam, GetTickCount(), {0, 0}};
  if (message >= WM_KEYDOWN && message <= WM_UNICHAR && key_) {
    // An event the owner takes never reaches EditBox, and result is left unwritten.
    if (key_(KeyEvent(msg)))
      return true;
  } else if (IsMouseMessage(message) && mouse_) {
    if (mouse_(MouseEvent(msg)))
      return true;
  } else if (message == WM_SETCURSOR && read_only()) {
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
    return true;
  }
  return EditBox::HandleMessage(message, wparam, lparam, result);
}

void ComboboxEdit::ResetButton() {
  if (button_->check_state() != CheckBoxButton::kClear) {
    button_->SetCheckState(CheckBoxButton::kClear);
    button_->Invalidate(nullptr);
  }
  // The frame is repainted too, since GetStateImage depends on the check state.
  Invalidate(nullptr);
}

}  // namespace velk_ui
