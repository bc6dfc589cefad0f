/*
 * Builds a popup around a single label and fits it to the label's text. The constructor adds the
 * label before the window exists; PreCreateWindow and OnWindowCreated then fix the styles and make
 * the window layered. SetToastText changes the label alone, so UpdateLayout has to follow it to
 * resize, place and show the window.
 */
#include "AppUI/Form/toast_box.h"

#include "AppUI/Form/main_window_form.h"
#include "ui_framework/widgets/label/label.h"

ToastBox::ToastBox() {
  set_element_name("ToastBoxForm");
  DisableMaximize();
  auto label = std::make_unique<velk_ui::Label>(nullptr);
  label->set_element_name("ToastTextLabel");
  label->set_horizontal_alignment(1);
  label->SetMouseTransparent(true);
  label_ = AddChild(std::move(label));
}

ToastBox::~ToastBox() {
  if (GetHwnd())
    DestroyWindow(GetHwnd());
}

void ToastBox::ApplySkin(bool layout, velk_ui::SkinItem* item) {
  WindowContainer::ApplySkin(layout, item);
}

void ToastBox::PreCreateWindow(WNDCLASSW* window_class,
                               DWORD* style,
                               DWORD* ex_style) {
  // The base goes first: its style is then replaced outright, while its extended bits are kept and
  // added to.
  Form::PreCreateWindow(window_class, style, ex_style);
  *style = kStyle;
  *ex_style |= kExtendedStyle;
}

void ToastBox::OnWindowCreated() {
  Form::OnWindowCreated();
  SetLayered(true);
}

void ToastBox::SetToastText(const std::wstring& text) {
  label_->SetText(text);
}

void ToastBox::UpdateLayout() {
  velk_ui::Form* main = GetMainWindowForm();
  RECT main_rect = {};
  if (!main || !main->GetHwnd() || !GetWindowRect(main->GetHwnd(), &main_rect))
    return;
  label_->UpdateTextLayout();
  const int width = label_->text_width() + kExtraWidth;
  const int height = label_->GetTextHeight() + kExtraHeight;
  const int main_width = main_rect.right - main_rect.left;
  // A 200 px text gives width 260; over a main window from x 100 to 1100, left is 100 + (1000 -
  // 260) / 2 = 470.
  const int left = main_rect.left + (main_width - width) / 2;
  const int top = main_rect.bottom - kBottomGap - height;
  SetFocusedControl(nullptr);
  const RECT bounds = {left, top, left + width, top + height};
  SetBounds(&bounds);
  const RECT local = {0, 0, width, height};
  label_->SetBounds(&local);
  SetVisible(true);
}
