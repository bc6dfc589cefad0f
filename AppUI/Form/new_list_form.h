// The dialog in which the listener names a new playlist or renames one: it
// refuses an empty name, a name a list already has, and strips characters
// a list name cannot hold as they are typed. It hands the accepted name
// back and changes no list itself. UI thread only.

#ifndef APPUI_FORM_NEW_LIST_FORM_H_
#define APPUI_FORM_NEW_LIST_FORM_H_

#include <functional>
#include <string>

#include "ui_framework/core/windows/form.h"
#include "ui_framework/widgets/edit/tx_notify_handler.h"

class CommonFormPanelBase;
class PlaylistManager;

namespace velk_ui {
class EditBox;
}

class NewListForm : public velk_ui::Form, public velk_ui::TxNotifyHandler {
 public:
  static constexpr int kMaxNameLength = 20;
  // What a list name cannot hold, in the order the message lists them.
  static const wchar_t kIllegalChars[];
  static const wchar_t kCreateTitle[];
  static const wchar_t kRenameTitle[];
  static const wchar_t kPlaceholder[];
  static const wchar_t kEmptyMessage[];
  static const wchar_t kExistsMessage[];
  static const wchar_t kIllegalMessage[];
  static const wchar_t kLengthMessage[];

  // Names are checked against the program's playlists.
  NewListForm(const std::wstring& name, bool create);
  NewListForm(const std::wstring& name, bool create, PlaylistManager* lists);
  ~NewListForm() override;

  void OnWindowCreated() override;
  void OnShow() override;

  // The confirm step: OK and Return.
  virtual void OnOK(velk_ui::Control* clicked);
  // Empty unless the dialog closed with a name that passed.
  std::wstring GetListName() const { return accepted_name_; }

  // velk_ui::TxNotifyHandler:
  void OnReturnKey(velk_ui::EditBox* box) override;
  void OnTextFiltered(velk_ui::EditBox* box) override;
  void OnMaxText(velk_ui::EditBox* box) override;

  CommonFormPanelBase* panel() const { return panel_; }
  velk_ui::EditBox* name_box() const { return name_box_; }

 private:
  PlaylistManager* const lists_;
  // Owned by the form (the panel) and the panel (the box) as children.
  CommonFormPanelBase* panel_ = nullptr;
  velk_ui::EditBox* name_box_ = nullptr;
  std::wstring accepted_name_;
  // Rename mode: the name is selected as the dialog opens.
  bool select_name_ = false;
};

#endif  // APPUI_FORM_NEW_LIST_FORM_H_
