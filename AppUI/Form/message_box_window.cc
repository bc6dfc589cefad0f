/*
 * Builds a form around one common panel, which holds the message, the caption and the icon, and
 * runs it as a modal question. Show keeps the box on its stack and returns the modal loop's
 * answer; ShowTip calls Show with a fixed caption and type.
 */
#include "AppUI/Form/message_box_window.h"

#include "AppUI/Form/common_form_panel_base.h"
#include "AppUI/Form/main_window_form.h"
#include "ui_framework/core/windows/modal_loop.h"
#include "ui_framework/widgets/image/image.h"
#include "ui_framework/widgets/label/label.h"

MessageBoxWindow::MessageBoxWindow(const std::wstring& message,
                                   const std::wstring& caption,
                                   int type) {
  DisableMaximize();
  auto panel = std::make_unique<CommonFormPanelBase>();
  panel->set_element_name("MessageBoxPanel");
  velk_ui::Label* text = panel->GetMessageLabel();
  text->SetText(message);
  text->set_word_wrap(true);
  text->set_line_spacing(1);
  text->set_keep_punctuation(true);
  text->set_horizontal_alignment(0);
  text->set_text_size(kMessageTextSize);
  text->UpdateTextLayout();
  // The skin lays out one button or two by the form's name.
  if (type == kOk)
    set_element_name("MessageBox_OK");
  else if (type == kOkCancel)
    set_element_name("MessageBox_OKCANCEL");
  // The form takes ownership here; the raw pointer stays for later access.
  panel_ = AddChild(std::move(panel));
  panel_->SetTitle(caption);
  auto icon = std::make_unique<velk_ui::Image>();
  icon->set_element_name("MessageIcon");
  icon_ = panel_->AddChild(std::move(icon));
}

MessageBoxWindow::~MessageBoxWindow() {
  // A box whose creation failed may have no window to destroy.
  if (GetHwnd())
    DestroyWindow(GetHwnd());
}

// static
int MessageBoxWindow::Show(const std::wstring& caption,
                           int type,
                           HWND parent,
                           const std::wstring& message) {
  MessageBoxWindow box(message, caption, type);
  // A box that cannot be created answers the same as Cancel, so callers never take it for consent.
  if (!box.Create(parent))
    return 2;
  return velk_ui::RunModal(&box);
}

// static
int MessageBoxWindow::ShowTip(const std::wstring& message) {
  velk_ui::Form* main = GetMainWindowForm();
  // Without a registered main form the tip is created with no parent.
  return Show(L"提示", kOkCancel, main ? main->GetHwnd() : nullptr, message);
}
