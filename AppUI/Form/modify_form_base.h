// What the four account change dialogs share: a body panel named after the
// dialog that holds every control, captions aligned right beside their
// boxes, boxes without a cut-and-paste menu, the password mode, and the
// close protocol (accepted input closes with 1, the panel's cancel and
// close with 2). They only collect and check input; their launcher reads
// it back on 1 and sends it. UI thread only.

#ifndef APPUI_FORM_MODIFY_FORM_BASE_H_
#define APPUI_FORM_MODIFY_FORM_BASE_H_

#include <string>

#include "ui_framework/core/windows/form.h"

class CommonFormPanelBase;

namespace velk_ui {
class EditBox;
class Label;
}  // namespace velk_ui

class ModifyFormBase : public velk_ui::Form {
 public:
  // Right alignment of the captions.
  static constexpr int kCaptionAlignment = 2;

  // |name|: the dialog's element name; the panel's is it with "Panel".
  ModifyFormBase(const char* name, const char* panel_name);
  ~ModifyFormBase() override;

  void OnWindowCreated() override;
  // The panel's OK handler.
  virtual void OnOk() = 0;

  CommonFormPanelBase* panel() const { return panel_; }
  std::wstring GetMessage() const;

 protected:
  velk_ui::Label* AddCaptionLabel(const char* name, const wchar_t* text);
  velk_ui::EditBox* AddTextBox(const char* name, bool password);
  void SetTitle(const wchar_t* title);
  void SetMessage(const wchar_t* text);
  // Posts WM_CLOSE with |code|, when the window exists.
  void CloseWith(int code);

 private:
  // Owned by the form as its only child.
  CommonFormPanelBase* panel_ = nullptr;
};

#endif  // APPUI_FORM_MODIFY_FORM_BASE_H_
