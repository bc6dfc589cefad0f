// One folder row of the download settings page: its title, the folder in
// a read-only box and a button that asks for another folder.

#ifndef APPUI_FORM_CONFIGFORM_DIRECTORY_PANEL_H_
#define APPUI_FORM_CONFIGFORM_DIRECTORY_PANEL_H_

#include <functional>
#include <string>

#include "ui_framework/core/controls/container.h"

namespace velk_ui {
class Button;
class EditBox;
class Label;
}  // namespace velk_ui

class DirectoryPanel : public velk_ui::Container {
 public:
  // Answers whether the chosen folder was taken (it differed).
  typedef std::function<bool(DirectoryPanel*, const std::wstring& folder)>
      Handler;

  DirectoryPanel(const std::wstring& title, Handler chosen);
  ~DirectoryPanel() override;

  void SetFolder(const std::wstring& folder);
  std::wstring GetFolder() const;
  void OnChangeClicked();

  velk_ui::EditBox* edit() const { return edit_; }
  velk_ui::Button* change_button() const { return change_; }

 private:
  Handler chosen_;
  // Children of the row, which owns them.
  velk_ui::Label* title_ = nullptr;
  velk_ui::EditBox* edit_ = nullptr;
  velk_ui::Button* change_ = nullptr;
};

#endif  // APPUI_FORM_CONFIGFORM_DIRECTORY_PANEL_H_
