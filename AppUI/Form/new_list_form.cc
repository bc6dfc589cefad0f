/*
 * Runs the dialog that names a playlist, for creating and renaming alike. The edit box reports
 * Return, filtered characters and overlong text to the form, which shows a message or goes on to
 * confirm. OK and Return both end in OnOK, which trims and checks the name, keeps it and posts the
 * close.
 */
#include "AppUI/Form/new_list_form.h"

#include "AppUI/Form/common_form_panel_base.h"
#include "core/playlist/playlist_manager.h"
#include "ui_framework/widgets/edit/edit_box.h"
#include "ui_framework/widgets/label/label.h"

namespace {

// Spaces (U+0020 only) cut from both ends.
std::wstring TrimSpaces(const std::wstring& text) {
  // For "  Night drive " first is 2 and last is 12, so 11 characters are kept.
  const size_t first = text.find_first_not_of(L' ');
  if (first == std::wstring::npos)
    return std::wstring();
  // Needs no npos test: a character other than a space was found above.
  const size_t last = text.find_last_not_of(L' ');
  return text.substr(first, last - first + 1);
}

}  // namespace

const wchar_t NewListForm::kIllegalChars[] = L"?\\/*<>:\"";
const wchar_t NewListForm::kCreateTitle[] = L"新建歌单";
const wchar_t NewListForm::kRenameTitle[] = L"重命名歌单";
const wchar_t NewListForm::kPlaceholder[] = L"输入新建歌单名称...";
const wchar_t NewListForm::kEmptyMessage[] = L"请输入歌单名称！";
const wchar_t NewListForm::kExistsMessage[] = L"歌单名已存在！";
// Spells out kIllegalChars by hand, so the two must change together; the 20 in the length message
// likewise follows kMaxNameLength.
const wchar_t NewListForm::kIllegalMessage[] =
    L"歌单名称不能包含非法字符：?\\/*<>:\"";
const wchar_t NewListForm::kLengthMessage[] =
    L"歌单名称最大可输入20个字符或等长字符";

NewListForm::NewListForm(const std::wstring& name, bool create)
    : NewListForm(name, create, PlaylistManager::GetInstance()) {}

NewListForm::NewListForm(const std::wstring& name,
                         bool create,
                         PlaylistManager* lists)
    : lists_(lists) {
  set_element_name("NewListForm");
  DisableMaximize();
  auto panel = std::make_unique<CommonFormPanelBase>();
  panel->set_element_name("NewListFormPanel");
  panel->set_no_focus(true);
  panel_ = AddChild(std::move(panel));
  panel_->ok_handler = [this](velk_ui::Control* clicked) { OnOK(clicked); };

  auto name_box = std::make_unique<velk_ui::EditBox>(nullptr);
  name_box->set_element_name("NewListForm_ListName");
  name_box->set_max_length(kMaxNameLength);
  name_box->set_notify_handler(this);
  name_box->set_forbidden_chars(kIllegalChars);
  // An empty name means create mode even when |create| is false.
  if (name.empty() || create) {
    panel_->SetTitle(kCreateTitle);
    if (!name.empty())
      name_box->SetText(name.c_str());
    else
      name_box->set_placeholder(kPlaceholder);
  } else {
    panel_->SetTitle(kRenameTitle);
    name_box->SetText(name.c_str());
    select_name_ = true;
  }
  name_box_ = panel_->AddChild(std::move(name_box));
  name_box_->SetFocus(true);
}

// Takes down a window that still exists when the form object goes.
NewListForm::~NewListForm() {
  if (GetHwnd())
    DestroyWindow(GetHwnd());
}

void NewListForm::OnWindowCreated() {
  Form::OnWindowCreated();
  SetLayered(true);
}

void NewListForm::OnShow() {
  Form::OnShow();
  // The keyboard goes to the name box as the dialog opens (asked for
  // before the window existed, it went nowhere).
  name_box_->SetFocus(true);
  if (select_name_)
    name_box_->SelectAll();
}

// A refusal only sets the message and leaves the dialog open. The duplicate test uses the trimmed
// name, so " Road trip " clashes with "Road trip"; renaming a list to its unchanged name is
// refused too. With null |lists_| that test is skipped.
void NewListForm::OnOK(velk_ui::Control* clicked) {
  const std::wstring name = TrimSpaces(name_box_->GetText());
  if (name.empty()) {
    panel_->SetMessage(kEmptyMessage);
    return;
  }
  // Exact and case-sensitive, over every list, the built-in ones too.
  if (lists_ && lists_->GetPlaylistByListName(name)) {
    panel_->SetMessage(kExistsMessage);
    return;
  }
  // Set only after every check, so a cancelled dialog hands back an empty name.
  accepted_name_ = name;
  if (GetHwnd() && IsWindow(GetHwnd()))
    PostMessageW(GetHwnd(), WM_CLOSE, 1, 0);
}

void NewListForm::OnReturnKey(velk_ui::EditBox* box) {
  OnOK(box);
}

void NewListForm::OnTextFiltered(velk_ui::EditBox* box) {
  panel_->SetMessage(kIllegalMessage);
}

void NewListForm::OnMaxText(velk_ui::EditBox* box) {
  panel_->SetMessage(kLengthMessage);
}
